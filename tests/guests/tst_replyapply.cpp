// Guests' online replies landing in the guest list: each answer's row, the allowance, hand edits
// made after a reply, parties deleted meanwhile, and applying the same replies twice.
#include "GuestFixture.h"
#include "guests/Catering.h"
#include "guests/Invitations.h"
#include "guests/ReplyApply.h"
#include "guests/ReplyFetch.h"
#include "store/Statement.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using Invitation::Answer;
using Invitation::Reply;

namespace {

// Fixed UTC moment every test reply is answered at; the page view is put 60 seconds earlier
// (09:59:00Z), and hand edits are placed 60 seconds on either side of it.
const QDateTime kReplied = QDateTime(QDate(2026, 12, 1), QTime(10, 0), QTimeZone::utc());

QString token(int n)
{
    // Pads the decimal number to 32 characters with 'a' on the left, so every token has the same
    // length and different n give different tokens; token(1) is the one fillParty stores on row 1.
    return u"%1"_s.arg(n, 32, 10, QLatin1Char('a'));
}

// Builds a reply from guest 1 carrying token(1); an Answer::None reply stands for a page opened
// without answering, so it gets no reply time and a change count of 0.
Reply reply(qint64 seq, const QString& party, Answer answer, int people = 0,
            const QString& diet = {}, const QStringList& companions = {})
{
    Reply r;
    r.seq = seq;
    r.token = token(1);
    r.guestId = 1;
    r.party = party;
    r.answer = answer;
    r.people = people;
    r.companions = companions;
    r.diet = diet;
    r.wishes = u"百年好合"_s;
    r.viewed = kReplied.addSecs(-60);
    if (answer != Answer::None)
        r.replied = kReplied;
    r.changes = answer == Answer::None ? 0 : 1;
    return r;
}

Invitation::RepliesBatch batchOf(std::vector<Reply> replies)
{
    Invitation::RepliesBatch batch;
    // The mark is the last reply's seq, or 0 for an empty list, so callers must list replies in
    // rising seq order.
    batch.mark = replies.empty() ? 0 : replies.back().seq;
    batch.replies = std::move(replies);
    batch.linkBase = u"https://hunli.example/i/"_s;
    return batch;
}

} // namespace

// Each slot builds its own GuestFixture, so no database state carries over between tests or data
// rows.
class TestReplyApply : public QObject
{
    Q_OBJECT

private:
    // 王芳 (ID 1, the token) with her spouse and child as rows of their own (IDs 2 and 3), and an
    // unrelated guest (ID 4).
    void fillParty(GuestFixture& fixture, int inviteSeats)
    {
        // Before any reply, the expectations read every one of these four rows as COME 2, PEOPLE
        // 0.
        fixture.addGuest(u"王芳"_s, 1, 5, 2);
        fixture.addGuest(u"王芳的爱人"_s, 1, 5, 2);
        fixture.addGuest(u"王芳的小孩"_s, 1, 5, 2);
        fixture.addGuest(u"李明"_s, 2, 3, 2);
        // Only 王芳's row gets the token and the seat allowance; the companion rows and 李明 are found
        // through her party, not through a token of their own.
        Statement(fixture.db(),
                  u"UPDATE GUEST SET INVITE_TOKEN = ?, INVITE_SEATS = ? WHERE ID = 1"_s)
            .bind(token(1))
            .bind(inviteSeats)
            .exec();
    }

    // One "COME/PEOPLE" pair per row in ID order, joined by spaces, e.g. "1/1 1/0 3/0 2/0" for 王芳,
    // 爱人, 小孩 and 李明.
    QString comeAndPeople(GuestFixture& fixture)
    {
        Statement s(fixture.db(), u"SELECT COME, PEOPLE FROM GUEST ORDER BY ID"_s);
        s.exec();
        QStringList rows;
        while (s.next())
            rows.append(s.text(0) + u'/' + s.text(1));
        return rows.join(u' ');
    }

    // The reply fields stored on the head row, joined by '|' so tests can compare them whole or
    // drop leading fields with section().
    QString headReply(GuestFixture& fixture)
    {
        Statement s(fixture.db(), u"SELECT DIET, WISHES, REPLY_ANSWER, REPLY_TIME, REPLY_SEQ "
                                  u"FROM GUEST WHERE ID = 1"_s);
        s.exec();
        s.next();
        return QStringList{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)}.join(u'|');
    }

private slots:
    // COME/PEOPLE per row (王芳, 爱人, 小孩, 李明) after one reply, and the line listed.
    void answerLandsOnTheParty_data()
    {
        // In the expected rows, COME 1 is coming, 3 is not coming and 2 is what undecided leaves
        // (the same as untouched). The head's PEOPLE is the number of people left after each
        // companion row marked coming takes one: 5 people with the spouse named gives 1/4 and 1/0.
        // Unnamed people fill the listed rows in ID order, and a nonzero allowance caps the count:
        // 9 people against 2 seats gives head and spouse coming with head PEOPLE 1, while the
        // listed line still quotes the guest's 9.
        QTest::addColumn<int>("inviteSeats");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("people");
        QTest::addColumn<QStringList>("companions");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("line");

        QTest::newRow("coming with both named")
            << 0 << int(Answer::Coming) << 3 << QStringList{u"王芳的爱人"_s, u"王芳的小孩"_s}
            << u"1/1 1/0 1/0 2/0"_s << u"王芳 出席 3 人，素食"_s;
        QTest::newRow("coming with the spouse only")
            << 0 << int(Answer::Coming) << 2 << QStringList{u"王芳的爱人"_s} << u"1/1 1/0 3/0 2/0"_s
            << u"王芳 出席 2 人，素食"_s;
        QTest::newRow("coming with nobody named fills the listed rows first")
            << 0 << int(Answer::Coming) << 2 << QStringList{} << u"1/1 1/0 3/0 2/0"_s
            << u"王芳 出席 2 人，素食"_s;
        QTest::newRow("coming with more than the listed people")
            << 5 << int(Answer::Coming) << 5 << QStringList{u"王芳的爱人"_s} << u"1/4 1/0 3/0 2/0"_s
            << u"王芳 出席 5 人，素食"_s;
        QTest::newRow("people beyond the allowance are cut to it")
            << 2 << int(Answer::Coming) << 9 << QStringList{} << u"1/1 1/0 3/0 2/0"_s
            << u"王芳 出席 9 人，素食"_s;
        QTest::newRow("not coming") << 0 << int(Answer::NotComing) << 0 << QStringList{}
                                    << u"3/0 3/0 3/0 2/0"_s << u"王芳 不出席"_s;
        QTest::newRow("undecided") << 0 << int(Answer::Undecided) << 0 << QStringList{}
                                   << u"2/0 2/0 2/0 2/0"_s << u"王芳 还不确定，素食"_s;
    }

    void answerLandsOnTheParty()
    {
        QFETCH(int, inviteSeats);
        QFETCH(int, answer);
        QFETCH(int, people);
        QFETCH(QStringList, companions);
        QFETCH(QString, rows);
        QFETCH(QString, line);
        GuestFixture fixture;
        fillParty(fixture, inviteSeats);

        const ReplyApply::Outcome outcome = ReplyApply::Apply(
            fixture.db(),
            batchOf({reply(7, u"王芳"_s, Answer(answer), people, u"素食"_s, companions)}));

        QCOMPARE(comeAndPeople(fixture), rows);
        QCOMPARE(outcome.replies.size(), 1);
        QCOMPARE(outcome.replies[0].text, line);
        QCOMPARE(outcome.replies[0].guestId, 1);
        // REPLY_ANSWER holds the answer as the same integer the data row passes, the reply time is
        // stored as ISO UTC text, and REPLY_SEQ is the reply's seq.
        QCOMPARE(headReply(fixture), u"素食|百年好合|%1|2026-12-01T10:00:00Z|7"_s.arg(answer));
        // Applying a batch also stores its mark and link base, which ReadMark and ReadLinkBase
        // return afterwards.
        QCOMPARE(ReplyApply::ReadMark(fixture.db()), 7);
        QCOMPARE(ReplyApply::ReadLinkBase(fixture.db()), u"https://hunli.example/i/"_s);
    }

    // The couple changed the row after the guest answered: their attendance stays, the reply is
    // recorded and listed as such. A hand edit before the reply gives way.
    void laterHandEditIsKept_data()
    {
        // Positive means the hand edit came after the guest replied, negative before.
        QTest::addColumn<int>("editSeconds"); // the edit's time against the reply's
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("line");
        QTest::newRow("edited after")
            << 60 << u"2/0 1/0 3/0 2/0"_s << u"王芳 出席 2 人（保留了您后来的修改）"_s;
        QTest::newRow("edited before") << -60 << u"1/1 1/0 3/0 2/0"_s << u"王芳 出席 2 人"_s;
    }

    void laterHandEditIsKept()
    {
        QFETCH(int, editSeconds);
        QFETCH(QString, rows);
        QFETCH(QString, line);
        GuestFixture fixture;
        fillParty(fixture, 0);
        // Records a hand edit on row 1 only, so the spouse's row is still updated by the reply
        // even when 王芳's own attendance is kept.
        ReplyApply::MarkEdited(fixture.db(), 1, kReplied.addSecs(editSeconds));

        const auto outcome = ReplyApply::Apply(
            fixture.db(), batchOf({reply(3, u"王芳"_s, Answer::Coming, 2, {}, {u"王芳的爱人"_s})}));

        QCOMPARE(comeAndPeople(fixture), rows);
        QCOMPARE(outcome.replies.value(0).text, line);
        // Field 0 (DIET) is dropped because this reply has no diet; the remaining fields show the
        // reply is stored even when the attendance it carried is not applied.
        QCOMPARE(headReply(fixture).section(u'|', 1), u"百年好合|1|2026-12-01T10:00:00Z|3"_s);
    }

    // A party deleted meanwhile, or whose row now holds someone else, is listed and changes
    // nothing; a withdrawn token still finds its unchanged row by ID.
    void replyFindsItsParty_data()
    {
        QTest::addColumn<QString>("replyToken");
        QTest::addColumn<qint64>("guestId");
        QTest::addColumn<QString>("party");
        QTest::addColumn<bool>("orphan");
        // The token wins over a wrong guest ID (99). A token that matches nothing falls back to
        // the ID, which counts only while that row still holds the reply's party name: ID 4 now
        // holds 李明, so the reply for 赵敏 is an orphan.
        QTest::newRow("by token") << token(1) << qint64(99) << u"王芳"_s << false;
        QTest::newRow("withdrawn token, same row") << token(2) << qint64(1) << u"王芳"_s << false;
        QTest::newRow("deleted party") << token(3) << qint64(42) << u"赵敏"_s << true;
        QTest::newRow("row reused by another name") << token(4) << qint64(4) << u"赵敏"_s << true;
    }

    void replyFindsItsParty()
    {
        QFETCH(QString, replyToken);
        QFETCH(qint64, guestId);
        QFETCH(QString, party);
        QFETCH(bool, orphan);
        GuestFixture fixture;
        fillParty(fixture, 0);
        Reply r = reply(5, party, Answer::NotComing);
        r.token = replyToken;
        r.guestId = guestId;

        const auto outcome = ReplyApply::Apply(fixture.db(), batchOf({r}));

        QCOMPARE(outcome.replies.size(), 1);
        QCOMPARE(outcome.replies[0].orphan, orphan);
        // A found party answering "not coming" turns all three of its rows to 3/0 while 李明 stays
        // 2/0; an orphan leaves every row untouched.
        QCOMPARE(comeAndPeople(fixture), orphan ? u"2/0 2/0 2/0 2/0"_s : u"3/0 3/0 3/0 2/0"_s);
        if (orphan)
            QCOMPARE(outcome.replies[0].text, party + u" 不出席（该客人已从名单删除）"_s);
        // The mark moves on to the batch's last seq even when its only reply changed nothing.
        QCOMPARE(ReplyApply::ReadMark(fixture.db()), 5);
    }

    // The same replies fetched again (a second fetch, or the partner's rows arriving first)
    // change nothing and list nothing; a later state of the same party replaces the earlier.
    void repliesApplyOnce()
    {
        GuestFixture fixture;
        fillParty(fixture, 0);
        const auto batch = batchOf(
            {reply(1, u"王芳"_s, Answer::None), reply(2, u"王芳"_s, Answer::Coming, 1, u"清真"_s)});
        const auto first = ReplyApply::Apply(fixture.db(), batch);
        QCOMPARE(first.replies.size(), 1);
        const QString after = comeAndPeople(fixture) + headReply(fixture);

        // With the stored state in PARAM cleared, only what the guest rows themselves hold, such
        // as REPLY_SEQ, can show that these replies were already applied.
        Statement(fixture.db(), u"DELETE FROM PARAM"_s).exec(); // a machine that never fetched
        const auto again = ReplyApply::Apply(fixture.db(), batch);
        QVERIFY(again.replies.isEmpty());
        QCOMPARE(comeAndPeople(fixture) + headReply(fixture), after);

        ReplyApply::Apply(fixture.db(), batchOf({reply(9, u"王芳"_s, Answer::NotComing)}));
        // The seq 9 answer turns every party row to COME 3, while the head's PEOPLE of 1 from the
        // earlier "coming" reply stays as it was.
        QCOMPARE(comeAndPeople(fixture), u"3/1 3/0 3/0 2/0"_s);
    }

    // A page opened without an answer is counted once and leaves attendance alone.
    void firstViewIsRecorded()
    {
        GuestFixture fixture;
        fillParty(fixture, 0);
        const auto outcome =
            ReplyApply::Apply(fixture.db(), batchOf({reply(4, u"王芳"_s, Answer::None)}));
        QCOMPARE(outcome.viewed, 1);
        QVERIFY(outcome.replies.isEmpty());
        QCOMPARE(ReplyApply::StatusText(outcome), u"没有新回复"_s);
        QCOMPARE(comeAndPeople(fixture), u"2/0 2/0 2/0 2/0"_s);
        Statement s(fixture.db(), u"SELECT REPLY_VIEWED, REPLY_SEQ FROM GUEST WHERE ID = 1"_s);
        s.exec();
        QVERIFY(s.next());
        // The view time is the reply's viewed value, kReplied minus 60 seconds, and the seq is
        // stored even though no answer came.
        QCOMPARE(s.text(0), u"2026-12-01T09:59:00Z"_s);
        QCOMPARE(s.integer(1), 4);
    }

    // The mark never goes back, and a refused batch writes nothing.
    void markOnlyRises()
    {
        GuestFixture fixture;
        fillParty(fixture, 0);
        ReplyApply::Apply(fixture.db(), batchOf({reply(8, u"王芳"_s, Answer::Undecided)}));
        Invitation::RepliesBatch empty;
        // An empty batch whose mark of 3 is below the stored 8: the outcome reports the stored
        // mark instead of lowering it.
        empty.mark = 3;
        QCOMPARE(ReplyApply::Apply(fixture.db(), empty).mark, 8);
        QCOMPARE(ReplyApply::ReadMark(fixture.db()), 8);
    }

    // The fetch asks from the stored mark, again while the portal says more wait, and stops
    // on a portal that says "more" without moving on.
    void fetchFollowsTheMark()
    {
        GuestFixture fixture;
        fillParty(fixture, 0);
        QStringList asked;
        // The first page has one reply and says more wait; the second moves the mark to nothing
        // new but still says more, which must end the loop instead of asking a third time.
        auto first = batchOf({reply(4, u"王芳"_s, Answer::Coming, 1)});
        first.more = true;
        auto stuck = batchOf({});
        stuck.mark = 4;
        stuck.more = true;
        QList<Invitation::RepliesBatch> answers = {first, stuck};
        const auto outcome =
            ReplyFetch::FetchAndApply(fixture.db(), u"c1"_s, [&](const QString& url) {
                asked.append(url.section(u'?', 1));
                return QString::fromUtf8(Invitation::WriteReplies(answers.takeFirst()));
            });
        QCOMPARE(asked,
                 (QStringList{u"version=2.00&cid=c1&after=0"_s, u"version=2.00&cid=c1&after=4"_s}));
        QCOMPARE(outcome.replies.size(), 1);
        QCOMPARE(ReplyApply::StatusText(outcome), u"收到 1 条新回复"_s);
        // A response that is not a replies document makes the fetch throw, and the stored mark
        // stays at 4 from the earlier fetch.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ReplyFetch::FetchAndApply(
                                                         fixture.db(), u"c1"_s, [](const QString&) {
                                                             return u"<html>"_s;
                                                         }));
        QCOMPARE(ReplyApply::ReadMark(fixture.db()), 4);
    }

    // The column 回复: the answer first, then what became of the link.
    void replyColumn_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("people");
        QTest::addColumn<QString>("viewed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("text");
        const QString time = u"2026-12-01T10:00:00Z"_s;
        // An answer outranks the link's state, and being viewed outranks being sent; the answer
        // codes here are 1 coming, 2 not coming and 3 undecided, as the expected texts show.
        QTest::newRow("nothing") << 0 << 0 << QString() << QString() << u"未发送"_s;
        QTest::newRow("sent") << 0 << 0 << QString() << time << u"已发送"_s;
        QTest::newRow("viewed") << 0 << 0 << time << time << u"已查看"_s;
        QTest::newRow("coming") << 1 << 3 << time << time << u"出席 3 人"_s;
        QTest::newRow("not coming") << 2 << 0 << time << QString() << u"不出席"_s;
        QTest::newRow("undecided") << 3 << 0 << time << QString() << u"待定"_s;
    }

    void replyColumn()
    {
        QFETCH(int, answer);
        QFETCH(int, people);
        QFETCH(QString, viewed);
        QFETCH(QString, sent);
        QFETCH(QString, text);
        // The fourth field is set for every row, yet the assertion below expects an empty time
        // exactly when neither viewed nor sent is set.
        const Invitations::ReplyState state{answer, people, viewed, u"2026-12-02T10:00:00Z"_s,
                                            sent};
        QCOMPARE(Invitations::ReplyStateText(state), text);
        QCOMPARE(Invitations::ReplyStateTime(state).isEmpty(), viewed.isEmpty() && sent.isEmpty());
    }

    // 生成全部链接 gives parties a token and leaves companions and existing tokens alone; a
    // renewed token withdraws the old link and the party counts as not sent again; the export
    // lists parties with a link.
    void partyLinks()
    {
        GuestFixture fixture;
        fillParty(fixture, 0);
        // Companion rows 2 and 3 get no token, and 王芳 already has one, so only 李明 is counted; a
        // second call finds nothing left to do.
        QCOMPARE(Invitations::MakeAllTokens(fixture.db()), 1); // 李明; 王芳 had hers
        QCOMPARE(Invitations::MakeAllTokens(fixture.db()), 0);
        const QString base = u"https://hunli.example/i/"_s;
        auto parties = Invitations::Parties(fixture.db(), base);
        QCOMPARE(parties.size(), 2);
        QCOMPARE(parties[1].name, u"王芳"_s);
        QCOMPARE(parties[1].link, base + token(1));
        // 李明's freshly generated token, taken from the end of his link, must pass the token format
        // check.
        QVERIFY(Invitation::IsWellFormedToken(parties[0].link.mid(base.size())));

        Invitations::MarkSent(fixture.db(), {1}, kReplied);
        const QString renewed = Invitations::RenewToken(fixture.db(), 1);
        QVERIFY(renewed != token(1));
        parties = Invitations::Parties(fixture.db(), base);
        QCOMPARE(parties[1].link, base + renewed);
        // Renewing 王芳's token cleared the sent time recorded just before, so no row counts as
        // sent.
        QCOMPARE(fixture.count(u"GUEST WHERE INVITE_SENT <> ''"_s), 0);

        const SpreadsheetTable table = Invitations::LinksTable(parties);
        // A header row plus one row per party; the link is the third column.
        QCOMPARE(table.rows.size(), 3);
        QCOMPARE(table.rows[0], (QVariantList{u"姓名"_s, u"电话"_s, u"链接"_s}));
        QCOMPARE(table.rows[2].value(2).toString(), base + renewed);
        const QString chat = Invitations::ChatText(u"王芳"_s, parties[1].link);
        QVERIFY(chat.startsWith(u"王芳，"_s));
        QVERIFY(chat.endsWith(parties[1].link));
    }

    // The hotel's count: coming guests' diets per table and in all; the undecided and those
    // not coming are not catered for.
    void dietsPerTable()
    {
        GuestFixture fixture;
        const QSqlDatabase db = fixture.db();
        // DESK and GUEST rows are inserted directly, without fillParty, so only these eight guests
        // and two tables exist.
        Statement(db, u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (3, '3 桌', 0, 0), "
                      u"(5, '5 桌', 0, 0)"_s)
            .exec();
        Statement insert(
            db, u"INSERT INTO GUEST (ID, NAME, COME, DESK, DIET) VALUES (?, ?, ?, ?, ?)"_s);
        const struct
        {
            int come, desk;
            QString diet;
        } rows[] = {{1, 5, u"清真"_s}, {1, 3, u"素食"_s}, {1, 3, u" 清真 "_s}, {1, 3, u"清真"_s},
                    {2, 3, u"素食"_s}, {3, 3, u"素食"_s}, {1, 3, QString()},   {1, 0, u"不吃辣"_s}};
        int id = 0;
        for (const auto& row : rows) {
            ++id;
            insert.bind(id)
                .bind(u"客"_s + QString::number(id))
                .bind(row.come)
                .bind(row.desk)
                .bind(row.diet)
                .exec();
        }
        const auto tables = Catering::ByTable(db);
        QStringList lines;
        for (const auto& table : tables)
            lines.append(Catering::TableLine(table));
        // Table 3 counts IDs 2, 3 and 4 (素食 1, 清真 2); ID 5 (COME 2) and ID 6 (COME 3) are left out
        // and ID 7 has no diet.
        QCOMPARE(lines, (QStringList{u"未安排：不吃辣 1"_s, u"3 桌：素食 1，清真 2"_s,
                                     u"5 桌：清真 1"_s}));
        // The totals add the tables together, so 清真 is 1 on table 5 plus 2 on table 3.
        QCOMPARE(Catering::InAll(tables), (QList<std::pair<QString, int>>{
                                              {u"不吃辣"_s, 1}, {u"素食"_s, 1}, {u"清真"_s, 3}}));
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestReplyApply)
#include "tst_replyapply.moc"
