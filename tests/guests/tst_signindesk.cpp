// The sign-in desk of the wedding day without its window: finding parties, signing them in with
// their envelopes in one transaction, corrections kept, and a desk killed while it writes.
#include "GuestFixture.h"
#include "guests/CashLedger.h"
#include "guests/SignInDesk.h"
#include "guests/SignInMatch.h"
#include "store/Connection.h"
#include "store/Schema.h"
#include "store/SqlError.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlRecord>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// The list most cases work on: two parties with companions, namesakes, telephones.
struct DeskFixture : GuestFixture
{
    // Fills the list in two steps: three DESK rows (0, 3 and 4, where desk 4 has an empty name),
    // then six guests. Each guest has a side, relation, attendance, telephone, 人数 and desk. 张伟的爱人
    // shares 张伟's side, relation and desk 3 with a 人数 of 0. The cases below take this row as 张伟's
    // companion, folded into his party rather than listed as one of its own.
    DeskFixture()
    {
        exec(u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (0, '90', 416, 32), "
             u"(3, '同学桌', 30, 180), (4, '', 360, 180)"_s);
        // By the counts asserted later, each party is expected at max(人数, 1) plus one per
        // companion row. 张伟 is 2 + 1 = 3, 张三 (人数 0) is 1, 李四 is 3 and 曾小贤 is 1, giving 8. 王芳 has
        // attendance 3 and is left out of the expected count but still appears in parties() and in
        // matches.
        zhangWei = addPerson(u"张伟"_s, 1, 3, 1, u"138 0013 5678"_s, 2, 3);
        addPerson(u"张伟的爱人"_s, 1, 3, 1, u""_s, 0, 3);
        zhangSan = addPerson(u"张三"_s, 2, 5, 1, u"13900001234"_s, 0, 4);
        liSi = addPerson(u"李四"_s, 2, 2, 2, u""_s, 3, 0);
        wangFang = addPerson(u"王芳"_s, 1, 4, 3, u"+86 137-0000-9999"_s, 0, 0);
        zengXiao = addPerson(u"曾小贤"_s, 2, 5, 1, u""_s, 1, 0);
    }

    // addGuest only takes the name, side, relation, attendance and telephone, so a second UPDATE
    // sets PEOPLE and DESK on the row it returns. Both statements run on the fixture's own
    // connection.
    qint64 addPerson(const QString& name, int flag, int relation, int come, const QString& tel,
                     int people, qint64 desk)
    {
        const qint64 id = addGuest(name, flag, relation, come, tel);
        Statement(db(), u"UPDATE GUEST SET PEOPLE = ?, DESK = ? WHERE ID = ?"_s)
            .bind(people)
            .bind(desk)
            .bind(id)
            .exec();
        return id;
    }

    void exec(const QString& sql) { Statement(db(), sql).exec(); }

    // Turns positions into names by indexing a fresh parties() list, so it reflects whatever is in
    // the database now. Every position must be below that list's size. The lookups below rely on
    // parties() giving the same order on every call, since match positions come from an index
    // built on another call.
    QStringList partyNames(const QList<int>& positions) const
    {
        const QList<SignInParty> all = SignInDesk(db()).parties();
        QStringList names;
        for (int position : positions)
            names << all.at(position).name;
        return names;
    }

    // Guest ids of the named parties, zero until the constructor's inserts fill them in.
    qint64 zhangWei = 0;
    qint64 zhangSan = 0;
    qint64 liSi = 0;
    qint64 wangFang = 0;
    qint64 zengXiao = 0;
};

// Every clock in these cases reads on one fixed day, so only the time of day varies between
// readings. A string not in hh:mm:ss form gives an invalid QDateTime.
QDateTime at(const QString& time)
{
    return QDateTime::fromString(u"2026-12-20 "_s + time, u"yyyy-MM-dd hh:mm:ss"_s);
}

// Parses the amount text into Money and leaves the giver empty by default. As the first
// transaction case shows, an empty giver books the envelope under the party's own name.
Envelope envelope(const QString& amount, const QString& giver = QString())
{
    return {giver, *Money::parse(amount)};
}

// The child that signs parties in until it is killed.
constexpr auto kChildDatabase = "VELAMO_SIGNIN_CHILD_DATABASE";

// Runs in the child process on its own connection named "child", signing the listed parties in
// round after round until the parent kills it. The loop has no exit, so the function never
// returns. Round r signs in party r mod n with 1 + r mod 3 people and an envelope of 100 + r yuan.
// With five parties, round 4 gives the fifth party, 2 people and 104 yuan. The amounts rise by
// exactly one per sign-in, so a lost envelope shows up as a gap.
int runChild(const QString& file)
{
    const QSqlDatabase db = OpenConnection(file, u"child"_s);
    SignInDesk desk(db);
    QList<qint64> parties;
    for (const SignInParty& party : desk.parties())
        parties << party.id;
    for (qint64 round = 0;; ++round) {
        const qint64 party = parties.at(round % parties.size());
        desk.signIn(party, 1 + int(round % 3), envelope(QString::number(100 + round)));
    }
}

} // namespace

// Each private slot is one test case; matching runs once per row of matching_data.
class TestSignInDesk : public QObject
{
    Q_OBJECT

private slots:
    void matching_data();
    void matching();
    void partiesGatherCompanionsTablesAndCounts();
    void signInAndEnvelopeInOneTransaction();
    void failedEnvelopeLeavesNoSignIn();
    void walkInAddedUnseatedAndCounted();
    void correctionsAreKeptWithTheirTimes();
    void secondSignInKeepsTheArrivalTime();
    void rowsOfOneSecondKeepTheirOrder();
    void tokenAndDietaryReadWhereTheListHasThem();
    void killedWhileSigningInLeavesWholeSignIns();
    void olderAccountFilesGainTheDeskTables();
};

// Each row pairs a query with the party names match is expected to return, in the order it returns
// them.
void TestSignInDesk::matching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("parties");

    QTest::newRow("part of a name") << u"伟"_s << QStringList{u"张伟"_s};
    QTest::newRow("surname, several parties") << u"张"_s << QStringList{u"张三"_s, u"张伟"_s};
    QTest::newRow("companion finds his party") << u"爱人"_s << QStringList{u"张伟"_s};
    QTest::newRow("pinyin initials") << u"zw"_s << QStringList{u"张伟"_s};
    QTest::newRow("initials in upper case") << u"ZS"_s << QStringList{u"张三"_s};
    QTest::newRow("start of the pinyin") << u"zhangw"_s << QStringList{u"张伟"_s};
    QTest::newRow("surname read as a name") << u"zxx"_s << QStringList{u"曾小贤"_s};
    QTest::newRow("one initial, several")
        << u"z"_s << QStringList{u"曾小贤"_s, u"张三"_s, u"张伟"_s};
    // Only the last four digits of a telephone match, after separators such as spaces, '+' and '-'
    // are skipped. 王芳 is found even though she is not coming.
    QTest::newRow("last four digits") << u"5678"_s << QStringList{u"张伟"_s};
    QTest::newRow("digits of a formatted number") << u"9999"_s << QStringList{u"王芳"_s};
    // Three digits or an inner run of digits finds nobody, even where the same digits end or sit
    // inside 张伟's number.
    QTest::newRow("three digits are too few") << u"678"_s << QStringList{};
    QTest::newRow("digits in the middle") << u"0013"_s << QStringList{};
    // The token after /i/ in a scanned link selects the party whose INVITE_TOKEN it is; matching()
    // gives 张三 that token.
    QTest::newRow("scanned link") << u"https://wedding.example/i/Tk-Zs_42"_s
                                  << QStringList{u"张三"_s};
    QTest::newRow("scanned link of no party") << u"http://x/i/nobody"_s << QStringList{};
    QTest::newRow("no match") << u"赵"_s << QStringList{};
    QTest::newRow("blank") << u"  "_s << QStringList{};
}

// The fixture sets no invite token, so 张三 gets one before the index is built. The index reads
// parties() once, so the token must be in the database first. Match positions are turned back into
// names through the fixture's own parties() call.
void TestSignInDesk::matching()
{
    QFETCH(QString, query);
    QFETCH(QStringList, parties);
    DeskFixture f;
    Statement(f.db(), u"UPDATE GUEST SET INVITE_TOKEN = 'Tk-Zs_42' WHERE ID = ?"_s)
        .bind(f.zhangSan)
        .exec();
    const SignInIndex index(SignInDesk(f.db()).parties());
    QCOMPARE(f.partyNames(index.match(query)), parties);
}

// The six guest rows become five parties because the companion row folds into 张伟's party. The
// table text then takes three forms: number and name, number alone for desk 4 with its empty name,
// and unseated for desk 0.
void TestSignInDesk::partiesGatherCompanionsTablesAndCounts()
{
    DeskFixture f;
    const QList<SignInParty> parties = SignInDesk(f.db()).parties();
    QCOMPARE(parties.size(), 5);
    // Parties are looked up by name so the case does not depend on the order parties() returns.
    const SignInParty& zhang = parties.at(f.partyNames({0, 1, 2, 3, 4}).indexOf(u"张伟"_s));
    QCOMPARE(zhang.companions, QStringList{u"张伟的爱人"_s});
    // 人数 2 and a companion row of its own.
    QCOMPARE(zhang.expected, 3);
    QCOMPARE(zhang.tableText(), u"第 3 桌 · 同学桌"_s);
    const SignInParty& san = parties.at(f.partyNames({0, 1, 2, 3, 4}).indexOf(u"张三"_s));
    QCOMPARE(san.tableText(), u"第 4 桌"_s);
    const SignInParty& li = parties.at(f.partyNames({0, 1, 2, 3, 4}).indexOf(u"李四"_s));
    QCOMPARE(li.tableText(), u"未安排座位"_s);

    // 王芳 cannot come: she is listed, not expected.
    const SignInCounts counts = SignInDesk(f.db()).counts();
    // The 8 expected people are split by side as 3 for the groom (张伟's party) and 5 for the bride
    // (1 + 3 + 1).
    QCOMPARE(counts.expectedPeople, 3 + 1 + 3 + 1);
    QCOMPARE(counts.arrivedText(), u"已到 0 / 8 人"_s);
    QCOMPARE(counts.sidesText(), u"新郎方 0 / 3 人 · 新娘方 0 / 5 人"_s);
}

// The injected clock makes the ARRIVED text exact. Without it the stored time would be whatever
// moment the test ran.
void TestSignInDesk::signInAndEnvelopeInOneTransaction()
{
    DeskFixture f;
    SignInDesk desk(f.db(), [] { return at(u"11:02:07"_s); });
    const SignInResult result = desk.signIn(f.zhangWei, 2, envelope(u"888"_s));

    Statement signIn(f.db(), u"SELECT GUEST_ID, PEOPLE, ARRIVED, WALK_IN FROM SIGNIN"_s);
    signIn.exec();
    QVERIFY(signIn.next());
    QCOMPARE(signIn.integer(0), f.zhangWei);
    QCOMPARE(signIn.integer(1), 2);
    QCOMPARE(signIn.text(2), u"2026-12-20 11:02:07"_s);
    QCOMPARE(signIn.integer(3), 0);
    QVERIFY(!signIn.next());

    // The ledger row is the ledger's own: the party's name, side and relation.
    const auto gift = CashLedger(f.db()).row(result.cashId);
    QVERIFY(gift);
    QCOMPARE(gift->fields.name, u"张伟"_s);
    QCOMPARE(gift->fields.flag, 1);
    QCOMPARE(gift->fields.relation, 3);
    QCOMPARE(gift->fields.amount, Money::fromYuan(888));
    QCOMPARE(CashLedger(f.db()).total(), Money::fromYuan(888));

    const SignInCounts counts = desk.counts();
    QCOMPARE(counts.arrivedText(), u"已到 2 / 8 人"_s);
    QCOMPARE(counts.envelopes, 1);
    QCOMPARE(counts.envelopeText(), u"红包 1 个，共 888.00 元"_s);

    // A giver typed in keeps his own name.
    desk.addEnvelope(f.zhangWei, envelope(u"200"_s, u" 张伟的同事 "_s));
    QCOMPARE(CashLedger(f.db()).countOtherGifts(u"张伟的同事"_s, std::nullopt), 1);
    QCOMPARE(desk.counts().envelopeTotal, Money::fromYuan(1088));
}

// A giver of 51 characters is more than the ledger column accepts, so the insert throws SqlError.
// All three tables being empty afterwards shows the SIGNIN row is rolled back with the envelope.
void TestSignInDesk::failedEnvelopeLeavesNoSignIn()
{
    // The ledger refuses a giver's name past its column: the sign-in goes with it.
    DeskFixture f;
    SignInDesk desk(f.db());
    QVERIFY_THROWS_EXCEPTION(SqlError,
                             desk.signIn(f.zhangSan, 1, envelope(u"500"_s, QString(51, u'长'))));
    QCOMPARE(f.count(u"SIGNIN"_s), 0);
    QCOMPARE(f.count(u"CASH"_s), 0);
    QCOMPARE(f.count(u"CASH_LOG"_s), 0);
    // A walk-in goes with his envelope too: no guest row is left behind.
    const int guests = f.count(u"GUEST"_s);
    QVERIFY_THROWS_EXCEPTION(
        SqlError, desk.signInWalkIn({u"路人甲"_s, 2, 1}, envelope(u"500"_s, QString(51, u'长'))));
    QCOMPARE(f.count(u"GUEST"_s), guests);
    QCOMPARE(f.count(u"SIGNIN"_s), 0);
}

// The walk-in is stored trimmed as a guest on the bride's side, marked as coming with 2 people and
// desk 0. He adds 2 to the arrived people and to the bride's side, but nothing to the expected 8.
void TestSignInDesk::walkInAddedUnseatedAndCounted()
{
    DeskFixture f;
    SignInDesk desk(f.db());
    const SignInResult result = desk.signInWalkIn({u" 赵六 "_s, 2, 2}, envelope(u"600"_s));
    const auto guest = GuestStore(f.db()).row(result.partyId);
    QVERIFY(guest);
    QCOMPARE(guest->name, u"赵六"_s);
    QCOMPARE(guest->side, GuestSide::Bride);
    QCOMPARE(guest->come, Attendance::Coming);
    QCOMPARE(guest->people, 2);
    QCOMPARE(guest->desk, 0);
    // Far above the list's own ids, so another desk's walk-in never shares his id.
    QVERIFY(result.partyId > (qint64(1) << 40));

    const SignInCounts counts = desk.counts();
    QCOMPARE(counts.walkIns, 1);
    // Arrived, not expected.
    QCOMPARE(counts.arrivedText(), u"已到 2 / 8 人"_s);
    QCOMPARE(counts.sidesText(), u"新郎方 0 / 3 人 · 新娘方 2 / 5 人"_s);
    // A blank name throws, and the SIGNIN count staying at 1 shows nothing of the failed walk-in
    // was written.
    QVERIFY_THROWS_EXCEPTION(SqlError, desk.signInWalkIn({u"  "_s, 1, 1}));
    QCOMPARE(f.count(u"SIGNIN"_s), 1);
}

// The clock is captured by reference, so each assignment to it sets the time of the next desk
// call.
void TestSignInDesk::correctionsAreKeptWithTheirTimes()
{
    DeskFixture f;
    QDateTime clock = at(u"10:00:00"_s);
    SignInDesk desk(f.db(), [&] { return clock; });
    const qint64 cashId = desk.signIn(f.liSi, 3, envelope(u"500"_s)).cashId;
    clock = at(u"10:04:30"_s);
    // Corrections replace the CASH amount but append a CASH_LOG entry each time. The entries
    // therefore read Booked 500, then Corrected 5000, then Corrected 600, and the ledger total is
    // 600.
    desk.correctEnvelope(cashId, Money::fromYuan(5000));
    clock = at(u"10:05:00"_s);
    desk.correctEnvelope(cashId, Money::fromYuan(600));

    // The ledger holds the last amount; every amount typed stays with its time.
    QCOMPARE(CashLedger(f.db()).row(cashId)->fields.amount, Money::fromYuan(600));
    QCOMPARE(CashLedger(f.db()).total(), Money::fromYuan(600));
    const QList<EnvelopeEntry> entries = desk.envelopeEntries();
    QCOMPARE(entries.size(), 3);
    const QList<std::tuple<EnvelopeEntry::Kind, qint64, QString>> expected = {
        {EnvelopeEntry::Booked, 500, u"10:00:00"_s},
        {EnvelopeEntry::Corrected, 5000, u"10:04:30"_s},
        {EnvelopeEntry::Corrected, 600, u"10:05:00"_s}};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries.at(i).kind, std::get<0>(expected.at(i)));
        QCOMPARE(entries.at(i).amount, Money::fromYuan(std::get<1>(expected.at(i))));
        QCOMPARE(entries.at(i).at, at(std::get<2>(expected.at(i))));
        QCOMPARE(entries.at(i).giver, u"李四"_s);
        QCOMPARE(entries.at(i).cashId, cashId);
    }
    QCOMPARE(desk.counts().envelopeTotal, Money::fromYuan(600));
    QCOMPARE(desk.envelopesOf(f.liSi).size(), 1);
    QCOMPARE(desk.envelopesOf(f.liSi).first().amount, Money::fromYuan(600));

    // A gift typed into the ledger window was not booked here: nothing to correct.
    const qint64 typed = f.addGift(u"王五"_s, u"100"_s);
    QVERIFY_THROWS_EXCEPTION(SqlError, desk.correctEnvelope(typed, Money::fromYuan(1)));
    QCOMPARE(f.count(u"CASH_LOG"_s), 3);
}

// A second sign-in replaces the party's people, 3 then 2, but keeps the first arrival time of
// 11:00. takeBack clears the arrival. SIGNIN only ever gains rows, ending with three here.
void TestSignInDesk::secondSignInKeepsTheArrivalTime()
{
    DeskFixture f;
    QDateTime clock = at(u"11:00:00"_s);
    SignInDesk desk(f.db(), [&] { return clock; });
    desk.signIn(f.zhangWei, 3);
    clock = at(u"11:20:00"_s);
    desk.signIn(f.zhangWei, 2); // one of them went home after all
    // Returns a default SignInParty when the id is missing, so the check after takeBack reads a
    // real party rather than failing the lookup.
    auto party = [&] {
        for (const SignInParty& p : desk.parties()) {
            if (p.id == f.zhangWei)
                return p;
        }
        return SignInParty();
    };
    QCOMPARE(party().arrivedPeople, 2);
    QCOMPARE(party().arrivedAt, at(u"11:00:00"_s));
    clock = at(u"11:30:00"_s);
    desk.takeBack(f.zhangWei);
    QVERIFY(!party().arrived());
    QCOMPARE(desk.counts().arrivedPeople, 0);
    // Every row stays: the sign-in, the correction and the taking back.
    QCOMPARE(f.count(u"SIGNIN"_s), 3);
    // 424242 is no guest's id, so signing it in throws SqlError.
    QVERIFY_THROWS_EXCEPTION(SqlError, desk.signIn(424242, 1));
}

void TestSignInDesk::rowsOfOneSecondKeepTheirOrder()
{
    // A correction typed within the second of its booking (or a clock set back) still comes
    // after it, whatever the random ids say: each row of a key is a second after the last.
    DeskFixture f;
    // With the clock frozen, the booking and both corrections all carry the same reading. They
    // must still come back in the order written, 100 then 200 then 300.
    SignInDesk desk(f.db(), [] { return at(u"12:00:00"_s); });
    for (int round = 0; round < 5; ++round) {
        // Each round signs 张三 in again with one more person, so his arrivedPeople must follow the
        // latest sign-in, 1 through 5.
        const qint64 cashId = desk.signIn(f.zhangSan, 1 + round, envelope(u"100"_s)).cashId;
        desk.correctEnvelope(cashId, Money::fromYuan(200));
        desk.correctEnvelope(cashId, Money::fromYuan(300));
        QList<Money> amounts;
        for (const EnvelopeEntry& entry : desk.envelopeEntries()) {
            if (entry.cashId == cashId)
                amounts << entry.amount;
        }
        QCOMPARE(amounts,
                 (QList<Money>{Money::fromYuan(100), Money::fromYuan(200), Money::fromYuan(300)}));
        for (const SignInParty& party : desk.parties()) {
            if (party.id == f.zhangSan)
                QCOMPARE(party.arrivedPeople, 1 + round);
        }
    }
}

// Before the dietary column is filled, the first party reads an empty string. The CASE has no
// ELSE, so every other guest's dietary becomes NULL.
void TestSignInDesk::tokenAndDietaryReadWhereTheListHasThem()
{
    DeskFixture f;
    QVERIFY(SignInDesk(f.db()).parties().first().dietary.isEmpty());
    Statement(f.db(), u"UPDATE GUEST SET "_s + kGuestDietaryColumn +
                          u" = CASE NAME WHEN '张伟' THEN '不吃辣' WHEN '张伟的爱人' THEN '素食' "
                          u"END"_s)
        .exec();
    // A party's dietary joins its own note and its companion's with a full-width semicolon, the
    // party's own first.
    for (const SignInParty& party : SignInDesk(f.db()).parties()) {
        if (party.id == f.zhangWei)
            QCOMPARE(party.dietary, u"不吃辣；素食"_s);
    }
}

// The child is this same test executable started with the database path in the environment; main
// sends it to runChild. SIGKILL gives it no chance to finish a transaction, so only committed
// sign-ins may remain.
void TestSignInDesk::killedWhileSigningInLeavesWholeSignIns()
{
    // A desk signing parties in as fast as it can is killed; every sign-in in the file has its
    // envelope and its entry, and nothing else is there.
    DeskFixture f;
    const QString file = f.db().databaseName();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildDatabase), file);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    {
        // Read while the child writes: this connection waits for the child's locks.
        const QSqlDatabase watcher = OpenConnection(file, u"watcher"_s);
        const auto signIns = [&] {
            Statement count(watcher, u"SELECT COUNT(*) FROM SIGNIN"_s);
            count.exec();
            return count.next() ? count.integer(0) : 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(signIns() >= 40, 20000);
    }
    // The block above closes first so no QSqlDatabase copy of "watcher" remains when it is
    // removed.
    QSqlDatabase::removeDatabase(u"watcher"_s);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());

    QSqlDatabase db = f.db();
    CheckUsable(db);
    const int signIns = f.count(u"SIGNIN"_s);
    QVERIFY(signIns >= 40);
    // Each sign-in has exactly one CASH row and one CASH_LOG entry; a half-written sign-in would
    // break the equality.
    QCOMPARE(f.count(u"CASH"_s), signIns);
    QCOMPARE(f.count(u"CASH_LOG"_s), signIns);
    // Each sign-in's envelope: the amounts count up by one, so none is missing in between.
    Statement amounts(db, u"SELECT L.AMOUNT, C.CASH FROM CASH_LOG L JOIN CASH C ON C.ID = "
                          u"L.CASH_ID ORDER BY L.AMOUNT"_s);
    amounts.exec();
    // The count starts at runChild's first amount of 100, and each row, sorted by amount, must be
    // the next one up. For example, 40 sign-ins read 100 through 139 and leave yuan at 140, which
    // equals 100 + signIns.
    qint64 yuan = 100;
    while (amounts.next()) {
        QCOMPARE(amounts.money(0), Money::fromYuan(yuan));
        QCOMPARE(amounts.money(1), Money::fromYuan(yuan));
        ++yuan;
    }
    QCOMPARE(yuan, 100 + signIns);
}

void TestSignInDesk::olderAccountFilesGainTheDeskTables()
{
    // An account file of the release before the desk: its rows stay, the desk's tables come.
    DeskFixture f;
    // Dropping the desk's two tables and setting user_version to 2 makes the file look like one
    // from before the desk. Upgrade must recreate the tables and raise the version to
    // Schema::kVersion.
    f.exec(u"DROP TABLE SIGNIN"_s);
    f.exec(u"DROP TABLE CASH_LOG"_s);
    f.exec(u"PRAGMA user_version = 2"_s);
    Schema::Upgrade(f.db());
    Statement version(f.db(), u"PRAGMA user_version"_s);
    version.exec();
    QVERIFY(version.next());
    QCOMPARE(version.integer(0), Schema::kVersion);
    // The six guest rows survive the upgrade, a sign-in works on the new tables, and CASH_LOG has
    // six columns.
    QCOMPARE(f.count(u"GUEST"_s), 6);
    const SignInResult result = SignInDesk(f.db()).signIn(f.zhangSan, 1, envelope(u"300"_s));
    QVERIFY(result.cashId != 0);
    QCOMPARE(f.db().record(u"CASH_LOG"_s).count(), 6);
}

// The QCoreApplication is created first because the child needs it and the parent needs
// applicationFilePath. A non-empty environment path runs the child loop in place of the tests.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (const QString file = qEnvironmentVariable(kChildDatabase); !file.isEmpty())
        return runChild(file);
    TestSignInDesk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signindesk.moc"
