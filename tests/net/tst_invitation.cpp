// The invitation's shared pieces: tokens and the list of replies the portal hands the program.
#include "protocol/Invitation.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using Invitation::RepliesBatch;
using Invitation::Reply;

class TestInvitation : public QObject
{
    Q_OBJECT

private slots:
    // Each of the 200 tokens must be 32 characters and well formed, and a set size of 200 proves
    // that no token repeated.
    void tokensAreLongRandomAndWellFormed()
    {
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString token = Invitation::NewToken();
            QCOMPARE(token.size(), 32);
            QVERIFY(Invitation::IsWellFormedToken(token));
            seen.insert(token);
        }
        QCOMPARE(seen.size(), 200);
    }

    // Lengths 22 and 32 pass, while 3 and 65 fail; hyphen and underscore are allowed, but a slash,
    // a leading "..", or a non-ASCII character makes a token fail.
    void tokenShape_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("32 hex") << u"0123456789abcdef0123456789abcdef"_s << true;
        QTest::newRow("22 url-safe") << u"AbC-_0123456789abcdefg"_s << true;
        QTest::newRow("too short") << u"abc"_s << false;
        QTest::newRow("too long") << QString(65, u'a') << false;
        QTest::newRow("slash") << u"0123456789abcdef0123456789abcde/"_s << false;
        QTest::newRow("dot dot") << u"..23456789abcdef0123456789abcdef"_s << false;
        QTest::newRow("non-ASCII") << u"0123456789abcdef0123456789abcde中"_s << false;
    }
    void tokenShape()
    {
        QFETCH(QString, token);
        QFETCH(bool, wellFormed);
        QCOMPARE(Invitation::IsWellFormedToken(token), wellFormed);
    }

    // Writes a batch and reads it back; the fields carry XML special characters, quotes, an emoji,
    // a newline and full-width punctuation to show the text survives whole.
    void repliesTravelWhole()
    {
        RepliesBatch batch;
        batch.mark = 7;
        batch.more = true;
        batch.linkBase = u"https://wedding.example.cn/i/"_s;
        Reply coming;
        coming.seq = 6;
        coming.token = u"0123456789abcdef0123456789abcdef"_s;
        coming.guestId = 12;
        coming.party = u"王芳"_s;
        coming.answer = Invitation::Answer::Coming;
        coming.people = 3;
        coming.companions = {u"王芳的爱人"_s, u"王芳的小孩"_s};
        coming.diet = u"素食；过敏：花生 <&> \"'"_s;
        coming.wishes = u"百年好合 🎉\n永结同心"_s;
        coming.viewed = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
        coming.replied = QDateTime(QDate(2026, 12, 2), QTime(9, 30, 5), Qt::UTC);
        coming.changes = 2;
        Reply onlyViewed;
        onlyViewed.seq = 7;
        onlyViewed.token = u"fedcba9876543210fedcba9876543210"_s;
        onlyViewed.guestId = 40;
        onlyViewed.party = u"李雷"_s;
        onlyViewed.viewed = coming.viewed;
        batch.replies = {coming, onlyViewed};

        RepliesBatch read;
        QString error;
        // On failure the reader's error text is printed.
        QVERIFY2(Invitation::ReadReplies(Invitation::WriteReplies(batch), &read, &error),
                 qPrintable(error));
        QCOMPARE(read.mark, 7);
        QVERIFY(read.more);
        QCOMPARE(read.linkBase, u"https://wedding.example.cn/i/"_s);
        QCOMPARE(read.replies.size(), size_t(2));
        QCOMPARE(read.replies[0], coming);
        QCOMPARE(read.replies[1], onlyViewed);
        // A reply that was only viewed must read back with no reply time, not with some default
        // time.
        QVERIFY(!read.replies[1].replied.isValid());
    }

    // Unknown elements, including one with a child, are skipped, and the known fields still read;
    // the answer value 2 reads as NotComing.
    void repliesFromALaterPortalSkipWhatTheyDoNotKnow()
    {
        const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                "<replies version=\"2\" mark=\"3\" more=\"0\"><note>x</note>"
                                "<reply seq=\"3\"><token>t</token><photo><a/></photo>"
                                "<answer>2</answer></reply></replies>";
        RepliesBatch read;
        QString error;
        QVERIFY2(Invitation::ReadReplies(text, &read, &error), qPrintable(error));
        QCOMPARE(read.replies.size(), size_t(1));
        QCOMPARE(read.replies[0].answer, Invitation::Answer::NotComing);
    }

    // Each row is refused: empty input, a different root, no mark, a reply without seq, an answer
    // of 9, and a document cut short.
    void badRepliesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("another root") << QByteArray("<syn version=\"2.00\"></syn>");
        QTest::newRow("no mark") << QByteArray("<replies></replies>");
        QTest::newRow("reply without number")
            << QByteArray("<replies mark=\"1\"><reply><answer>1</answer></reply></replies>");
        QTest::newRow("answer out of range")
            << QByteArray("<replies mark=\"1\"><reply seq=\"1\"><answer>9</answer></reply>"
                          "</replies>");
        QTest::newRow("cut short") << QByteArray("<replies mark=\"1\"><reply seq=\"1\">");
    }
    // A refusal must also fill the error text.
    void badRepliesAreRefused()
    {
        QFETCH(QByteArray, text);
        RepliesBatch read;
        QString error;
        QVERIFY(!Invitation::ReadReplies(text, &read, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestInvitation)
#include "tst_invitation.moc"
