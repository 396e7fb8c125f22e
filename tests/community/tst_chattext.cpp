// The chat's text rules apart from any window: the member table, face codes, message lines,
// online-list entries and message fonts.
#include "community/ChatText.h"
#include "community/HashTable.h"

#include <QTest>

using namespace Qt::StringLiterals;
using ChatText::Piece;

// Needed so QTest can keep lists of pieces in its data rows; without it the addColumn call for
// QList<Piece> in contentPieces_data would not compile.
Q_DECLARE_METATYPE(QList<Piece>)

class TestChatText : public QObject
{
    Q_OBJECT

private slots:
    void hashTableKeepsEveryKey();
    void hashBucketRule();
    void faceCodesBothWays();
    // Each _data slot adds rows that QTest feeds one at a time into the slot of the same name,
    // which reads them with QFETCH and QTEST.
    void contentPieces_data();
    void contentPieces();
    void onlineEntry_data();
    void onlineEntry();
    void talkFont_data();
    void talkFont();
    void ownFontTravelsBack();
};

void TestChatText::hashTableKeepsEveryKey()
{
    THashTable table(256);
    // The names include a case variant of "li" and an empty key, so each must be stored apart from
    // the others.
    const QStringList names = {u"li"_s, u"li ming"_s, u"LI"_s, u"王芳"_s, u""_s};
    for (const QString& name : names)
        table.Put(name, name + u"!"_s);
    for (const QString& name : names)
        QCOMPARE(table.Get(name), name + u"!"_s);
    QVERIFY(!table.Contains(u"Li"_s)); // case-sensitive
    // A key put twice is found newest first and removed one at a time.
    table.Put(u"li"_s, u"second"_s);
    QCOMPARE(table.Get(u"li"_s), u"second"_s);
    table.Remove(u"li"_s);
    QCOMPARE(table.Get(u"li"_s), u"li!"_s);
    // The second Remove takes out the older entry too, which leaves no "li" at all.
    table.Remove(u"li"_s);
    QVERIFY(!table.Contains(u"li"_s));
    // Removing one key leaves the other keys in the table as they were.
    QCOMPARE(table.Get(u"li ming"_s), u"li ming!"_s);
    table.Clear();
    QVERIFY(!table.Contains(u"王芳"_s));
}

void TestChatText::hashBucketRule()
{
    // h = rotl(h, 2) xor byte: "ab" = (0x61 << 2) ^ 0x62 = 0x1E6.
    QCOMPARE(THashTable::HashOf("ab"), 0x1E6u);
    // The rotation carries the top bits round to the bottom.
    QCOMPARE(THashTable::HashOf(QByteArray(17, '\xFF')) & 0x3u, 0x3u);
    THashTable table(256);
    // The bucket is the hash modulo the table size: 0x1E6 is 486, and 486 % 256 is 230.
    QCOMPARE(table.BucketOf(u"ab"_s), int(0x1E6 % 256));
}

void TestChatText::faceCodesBothWays()
{
    // A face's index is the position of its character in this string, after ':'. For example ":~"
    // is face 0, ":)" is face 10 and ":;" is face 17.
    const QString codes = u"~!@#$%^&*()_+{}[];"_s;
    for (int face = 0; face < ChatText::FaceCount; ++face) {
        QCOMPARE(ChatText::FaceCode(face), u":"_s + codes.at(face));
        QCOMPARE(ChatText::FaceIndex(codes.at(face)), face);
        QVERIFY(ChatText::IsFaceChar(codes.at(face)));
    }
    // Faces outside the range come back as ":;", the last code.
    QCOMPARE(ChatText::FaceCode(-1), u":;"_s);
    QCOMPARE(ChatText::FaceCode(99), u":;"_s);
    // An unknown character also maps to 17, yet IsFaceChar is false for it. So FaceIndex alone
    // does not tell a face from plain text.
    QCOMPARE(ChatText::FaceIndex(u'a'), 17);
    QVERIFY(!ChatText::IsFaceChar(u'a'));
    QVERIFY(!ChatText::IsFaceChar(u':'));
}

void TestChatText::contentPieces_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<Piece>>("pieces");
    // Text pieces carry -1 as their face. Face pieces carry empty text and the face index. Even an
    // empty line gives one empty text piece.
    QTest::newRow("plain") << u"你好"_s << QList<Piece>{{u"你好"_s, -1}};
    QTest::newRow("empty") << QString() << QList<Piece>{{QString(), -1}};
    QTest::newRow("face at end") << u"b:)"_s << QList<Piece>{{u"b"_s, -1}, {QString(), 10}};
    QTest::newRow("face only") << u":~"_s << QList<Piece>{{QString(), 0}};
    QTest::newRow("two faces") << u"a:):;c"_s
                               << QList<Piece>{
                                      {u"a"_s, -1}, {QString(), 10}, {QString(), 17}, {u"c"_s, -1}};
    // The first ":" is no code, so the rest of the line is text.
    QTest::newRow("colon ends faces") << u"see: :)"_s << QList<Piece>{{u"see: :)"_s, -1}};
    // A trailing ':' with nothing after it is no code and stays in the text piece.
    QTest::newRow("colon last") << u"a:)b:"_s
                                << QList<Piece>{{u"a"_s, -1}, {QString(), 10}, {u"b:"_s, -1}};
    // Markup is kept as literal text and not read as formatting.
    QTest::newRow("markup is text") << u"<b>:)"_s << QList<Piece>{{u"<b>"_s, -1}, {QString(), 10}};
}

void TestChatText::contentPieces()
{
    QFETCH(QString, line);
    QFETCH(QList<Piece>, pieces);
    QCOMPARE(ChatText::ContentPieces(line), pieces);
}

void TestChatText::onlineEntry_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("avatar");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("region");
    // The value is user|avatar|nickname|region. An avatar that is missing, not a number, or
    // outside 0 to 19 becomes 0, and missing fields become empty.
    QTest::newRow("full") << u"li|3|Li|Shenzhen"_s << u"li"_s << 3 << u"Li"_s << u"Shenzhen"_s;
    QTest::newRow("empty avatar") << u"li||Li|深圳"_s << u"li"_s << 0 << u"Li"_s << u"深圳"_s;
    QTest::newRow("avatar 99") << u"li|99|Li|深圳"_s << u"li"_s << 0 << u"Li"_s << u"深圳"_s;
    QTest::newRow("avatar abc") << u"li|abc|Li|深圳"_s << u"li"_s << 0 << u"Li"_s << u"深圳"_s;
    QTest::newRow("avatar -1") << u"li|-1|Li|深圳"_s << u"li"_s << 0 << u"Li"_s << u"深圳"_s;
    QTest::newRow("last avatar") << u"li|19|Li|深圳"_s << u"li"_s << 19 << u"Li"_s << u"深圳"_s;
    QTest::newRow("short") << u"li"_s << u"li"_s << 0 << QString() << QString();
}

void TestChatText::onlineEntry()
{
    QFETCH(QString, value);
    const ChatText::OnlineEntry entry = ChatText::ParseOnlineEntry(value);
    QTEST(entry.userName, "user");
    QTEST(entry.avatar, "avatar");
    QTEST(entry.nickname, "nickname");
    QTEST(entry.region, "region");
}

void TestChatText::talkFont_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("points");
    QTest::addColumn<QColor>("shown");
    QTest::addColumn<QString>("styleShown");
    // Colour is a decimal number with red in the low byte: 255 is red and 16711680 (0xFF0000) is
    // blue.
    QTest::newRow("as sent") << u"12"_s << u"255"_s << u"1010"_s << 12 << QColor(Qt::red)
                             << u"1010"_s;
    QTest::newRow("blue") << u"9"_s << u"16711680"_s << u"0000"_s << 9 << QColor(Qt::blue)
                          << u"0000"_s;
    // A size that is not a number, is missing, or is too large falls back to 9 points.
    QTest::newRow("size abc") << u"abc"_s << u"0"_s << u"0000"_s << 9 << QColor(Qt::black)
                              << u"0000"_s;
    QTest::newRow("size missing") << QString() << u"0"_s << u"0000"_s << 9 << QColor(Qt::black)
                                  << u"0000"_s;
    QTest::newRow("size huge") << u"5000"_s << u"0"_s << u"0000"_s << 9 << QColor(Qt::black)
                               << u"0000"_s;
    // A colour that is not a number, or is negative, shows as black.
    QTest::newRow("colour red") << u"10"_s << u"red"_s << u"0100"_s << 10 << QColor(Qt::black)
                                << u"0100"_s;
    QTest::newRow("system colour")
        << u"10"_s << u"-16777208"_s << u"0001"_s << 10 << QColor(Qt::black) << u"0001"_s;
    // Style is four flag digits, padded with '0' on the right, so "1" becomes "1000" and empty
    // becomes "0000".
    QTest::newRow("style empty") << u"10"_s << u"0"_s << QString() << 10 << QColor(Qt::black)
                                 << u"0000"_s;
    QTest::newRow("style short") << u"10"_s << u"0"_s << u"1"_s << 10 << QColor(Qt::black)
                                 << u"1000"_s;
}

void TestChatText::talkFont()
{
    QFETCH(QString, size);
    QFETCH(QString, colour);
    QFETCH(QString, style);
    // Only size, colour and style are parsed here; the family is passed straight through.
    const ChatText::TalkFont font = ChatText::ReadTalkFont(u"宋体"_s, size, colour, style);
    QTEST(font.font.pointSize(), "points");
    QTEST(font.colour, "shown");
    QTEST(ChatText::StyleText(font.font), "styleShown");
}

void TestChatText::ownFontTravelsBack()
{
    // What the sender writes is read back as the same font on the other side.
    QFont font(u"黑体"_s, 14);
    font.setItalic(true);
    font.setUnderline(true);
    const QColor colour(0x12, 0x34, 0x56);
    const ChatText::TalkFont back =
        ChatText::ReadTalkFont(font.family(), QString::number(font.pointSize()),
                               ChatText::ColourValue(colour), ChatText::StyleText(font));
    // The bytes 0x12, 0x34 and 0x56 are written in reverse order: 0x563412 is 5649426.
    QCOMPARE(ChatText::ColourValue(colour), QString::number(0x563412));
    QCOMPARE(back.colour, colour);
    QCOMPARE(back.font.pointSize(), 14);
    QCOMPARE(back.font.families().value(0), u"黑体"_s);
    // Italic plus underline reads back as "0110", so the second digit is italic and the third is
    // underline.
    QCOMPARE(ChatText::StyleText(back.font), u"0110"_s);
}

QTEST_MAIN(TestChatText)
#include "tst_chattext.moc"
