// Seating rules, locked seats, table sizes, the improving proposal and the plan check.
#include "SeatingFixture.h"
#include "guests/GuestCodes.h"
#include "guests/GuestStore.h"
#include "guests/PlanCheck.h"
#include "guests/SeatingSolver.h"
#include "guests/SeatingStore.h"
#include "store/Schema.h"
#include "store/TableCapacity.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace SeatingRules;

namespace {

// Unlike the other seating tests, desk comes before people here, and flag 1, relation 5, come 1
// and unlocked are the defaults; the row from MakeGuest is then given id, people, desk and lock.
Guest guest(qint64 id, const QString& name, qint64 desk = 0, int people = 0, int flag = 1,
            int relation = 5, int come = 1, bool locked = false)
{
    Guest row = MakeGuest(name, flag, relation, come);
    row.id = id;
    row.people = people;
    row.desk = desk;
    row.locked = locked;
    return row;
}

Rule rule(qint64 id, qint64 a, qint64 b, int kind)
{
    return {id, a, b, kind};
}

// A table with seats 0 holds the plan's capacity, as locksAndSizesKept relies on for table 2.
QList<PlanTable> tables(int count, int seats = 0)
{
    QList<PlanTable> list;
    for (int id = 1; id <= count; ++id)
        list.append({id, u"桌%1"_s.arg(id), seats});
    return list;
}

// The seats taken at each table once the proposal is written.
QHash<qint64, int> seatsTaken(const SeatingPlan& plan, const ImprovedSeating& result)
{
    // A guest missing from result.desks falls under key 0, so taken[0] sums the seats of those
    // left waiting; a row of 人数 0 counts one seat, as planScore's rows show.
    QHash<qint64, int> taken;
    for (const Guest& g : plan.guests)
        taken[result.desks.value(g.id)] += GuestCodes::SeatsOfRow(g.people);
    return taken;
}

} // namespace

class TestSeatingRules : public QObject
{
    Q_OBJECT

private slots:
    void ruleArithmetic_data();
    void ruleArithmetic();
    void planScore_data();
    void planScore();
    void locksAndSizesKept();
    void hardRulesKeptWherePossible_data();
    void hardRulesKeptWherePossible();
    void partyIsOneUnit();
    void startsFromThePlanAndIsDeterministic();
    void planCheckFindings();
    void storeRulesLocksAndSizes();
    void oldAccountFileIsUpgraded();
};

void TestSeatingRules::ruleArithmetic_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("same");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<qint64>("weight");
    QTest::addColumn<QString>("text");
    QTest::newRow("must together, together") << 1 << true << true << kMustWeight << u"必须同桌"_s;
    QTest::newRow("must together, apart") << 1 << false << false << kMustWeight << u"必须同桌"_s;
    QTest::newRow("rather together, together")
        << 2 << true << true << kRatherWeight << u"最好同桌"_s;
    QTest::newRow("rather together, apart")
        << 2 << false << false << kRatherWeight << u"最好同桌"_s;
    QTest::newRow("rather apart, together")
        << 3 << true << false << kRatherWeight << u"最好不同桌"_s;
    QTest::newRow("rather apart, apart") << 3 << false << true << kRatherWeight << u"最好不同桌"_s;
    QTest::newRow("must apart, together") << 4 << true << false << kMustWeight << u"不能同桌"_s;
    QTest::newRow("must apart, apart") << 4 << false << true << kMustWeight << u"不能同桌"_s;
    QTest::newRow("no kind") << 7 << true << false << qint64(0) << QString();
}

void TestSeatingRules::ruleArithmetic()
{
    QFETCH(int, kind);
    QFETCH(bool, same);
    QFETCH(bool, kept);
    QFETCH(qint64, weight);
    QFETCH(QString, text);
    // IsKept is only asked of real kinds; kind 7 only checks that an unknown kind weighs 0 and has
    // no text.
    if (IsKind(kind))
        QCOMPARE(IsKept(kind, same), kept);
    QCOMPARE(Weight(kind), weight);
    QCOMPARE(KindText(kind), text);
    // One must rule outweighs every seat and every rather rule a plan of 1,000 guests can hold.
    QVERIFY(kMustWeight > 50 * kSeatWeight);
    QVERIFY(kRatherWeight > 20 * kGroupPairWeight + 3);
}

void TestSeatingRules::planScore_data()
{
    QTest::addColumn<QList<Guest>>("guests");
    QTest::addColumn<QList<Rule>>("rules");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("broken");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("emptyTables");

    // Tables are named 桌1, 桌2: no name speaks of a group.
    QTest::newRow("two seated, same group, one rather rule kept")
        << QList<Guest>{guest(1, u"甲"_s, 1), guest(2, u"乙"_s, 1)}
        << QList<Rule>{rule(1, 1, 2, RatherTogether)}
        << 2 * kSeatWeight + kGroupPairWeight + kRatherWeight << 0 << 0
        << u"规则做到 1/1 条，2 人全部入座，用 1 桌"_s << u"桌2空着，可以不订"_s;
    // Guest 2 is on the other side, so no group-pair weight is added, and the broken must rule
    // takes nothing off: the total stays two seats' weight.
    QTest::newRow("must apart broken at one table")
        << QList<Guest>{guest(1, u"甲"_s, 1), guest(2, u"乙"_s, 1, 0, 2)}
        << QList<Rule>{rule(1, 1, 2, MustApart)} << 2 * kSeatWeight << 1 << 0
        << u"规则做到 0/1 条，2 人全部入座，用 1 桌"_s << u"桌2空着，可以不订"_s;
    // Guest 2 waits with 人数 3, so 3 seats wait; the together rule breaks because one guest is
    // unseated, while the apart rule counts as kept and adds kRatherWeight.
    QTest::newRow("together rule with an unseated guest is broken")
        << QList<Guest>{guest(1, u"甲"_s, 1), guest(2, u"乙"_s, 0, 3)}
        << QList<Rule>{rule(1, 1, 2, MustTogether), rule(2, 1, 2, RatherApart)}
        << kSeatWeight + kRatherWeight << 1 << 3
        << u"规则做到 1/2 条，1 人入座，3 人没有座位，用 1 桌"_s << u"桌2空着，可以不订"_s;
    // Guest 1 has come 3: his seats are neither scored nor waiting, while guest 2's 人数 2 gives two
    // seats, hence 2 × kSeatWeight, and table 1 is reported empty.
    QTest::newRow("a guest who cannot come neither counts nor waits")
        << QList<Guest>{guest(1, u"甲"_s, 0, 4, 1, 5, 3), guest(2, u"乙"_s, 2, 2)}
        << QList<Rule>{} << 2 * kSeatWeight << 0 << 0 << u"2 人全部入座，用 1 桌"_s
        << u"桌1空着，可以不订"_s;
    // A rule on guest 9, who is not in the plan, is neither kept nor broken and is left out of the
    // rule count in the words.
    QTest::newRow("rules naming a guest who is gone count for nothing")
        << QList<Guest>{guest(1, u"甲"_s, 1)} << QList<Rule>{rule(1, 1, 9, MustTogether)}
        << kSeatWeight << 0 << 0 << u"1 人全部入座，用 1 桌"_s << u"桌2空着，可以不订"_s;
    QTest::newRow("both tables used")
        << QList<Guest>{guest(1, u"甲"_s, 1), guest(2, u"乙"_s, 2, 0, 2)} << QList<Rule>{}
        << 2 * kSeatWeight << 0 << 0 << u"2 人全部入座，用 2 桌"_s << QString();
    // With nobody seated the empty-tables text is null even though both tables are empty.
    QTest::newRow("nobody seated yet names no table")
        << QList<Guest>{guest(1, u"甲"_s, 0)} << QList<Rule>{} << qint64(0) << 0 << 1
        << u"0 人入座，1 人没有座位，用 0 桌"_s << QString();
}

void TestSeatingRules::planScore()
{
    QFETCH(QList<Guest>, guests);
    QFETCH(QList<Rule>, rules);
    QFETCH(qint64, total);
    QFETCH(int, broken);
    QFETCH(int, waiting);
    // Both tables come from tables(2), sized by capacity 10 and named without any group word.
    const SeatingPlan plan{guests, tables(2), rules, 10};
    QList<Rule> brokenRules;
    // With an empty second argument the score is taken from the guests' own desks, as the expected
    // totals show; brokenRules collects each rule counted as broken.
    const PlanScore score = ScorePlan(plan, {}, &brokenRules);
    QCOMPARE(score.total, total);
    QCOMPARE(score.rulesBroken, broken);
    QCOMPARE(brokenRules.size(), broken);
    QCOMPARE(score.waitingSeats, waiting);
    QFETCH(QString, words);
    QCOMPARE(ScoreText(score), words);
    QFETCH(QString, emptyTables);
    QCOMPARE(EmptyTablesText(plan, {}), emptyTables);
}

void TestSeatingRules::locksAndSizesKept()
{
    // Table 1 seats 2, table 2 the capacity (3). 甲 is locked at table 2 and must not sit with
    // 乙, who must sit with 丙; everyone else waits.
    SeatingPlan plan;
    plan.capacity = 3;
    plan.tables = {{1, u"桌1"_s, 2}, {2, u"桌2"_s, 0}, {3, u"桌3"_s, 4}};
    // Eight seats are needed: guest 4's 人数 3 plus one for each of the other five rows, against 2 +
    // 3 + 4 seats at the three tables.
    plan.guests = {guest(1, u"甲"_s, 2, 0, 1, 5, 1, true),
                   guest(2, u"乙"_s),
                   guest(3, u"丙"_s),
                   guest(4, u"丁"_s, 0, 3),
                   guest(5, u"戊"_s, 1),
                   guest(6, u"己"_s, 3, 0, 2, 1, 1, true)};
    plan.rules = {rule(1, 1, 2, MustApart), rule(2, 2, 3, MustTogether),
                  rule(3, 1, 6, RatherTogether)};
    const ImprovedSeating result = ImproveSeating(plan);
    QCOMPARE(result.desks.value(1), 2);
    QCOMPARE(result.desks.value(6), 3);
    const QHash<qint64, int> taken = seatsTaken(plan, result);
    QVERIFY2(taken.value(1) <= 2, qPrintable(QString::number(taken.value(1))));
    QVERIFY(taken.value(2) <= 3);
    QVERIFY(taken.value(3) <= 4);
    QVERIFY(result.desks.value(2) != 2);
    QCOMPARE(result.desks.value(2), result.desks.value(3));
    QCOMPARE(result.score.mustBroken, 0);
    // Nine seats for eight people: only the rather rule between the two locked guests breaks.
    QCOMPARE(result.score.waitingSeats, 0);
    QCOMPARE(result.broken.size(), 1);
    // Rule 3 joins the two locked guests, who sit at tables 2 and 3, so it cannot be kept.
    QCOMPARE(result.broken.first().id, qint64(3));
}

void TestSeatingRules::hardRulesKeptWherePossible_data()
{
    QTest::addColumn<int>("tableCount");
    QTest::addColumn<int>("seats");
    QTest::addColumn<QList<Rule>>("rules");
    QTest::addColumn<int>("mustBroken");
    QTest::addColumn<int>("waiting");

    // Eight guests 1..8, unseated, one side and relation.
    QTest::newRow("apart in a ring, two tables")
        << 2 << 4
        << QList<Rule>{rule(1, 1, 2, MustApart), rule(2, 2, 3, MustApart), rule(3, 3, 4, MustApart),
                       rule(4, 4, 1, MustApart)}
        << 0 << 0;
    // Guests 1, 5, 2 and 6 are chained together and fill one table of 4; 3 and 7 are together and
    // 7 may not meet 1, so 3, 7, 4 and 8 take the other table.
    QTest::newRow("together chains fill a table exactly")
        << 2 << 4
        << QList<Rule>{rule(1, 1, 5, MustTogether), rule(2, 5, 2, MustTogether),
                       rule(3, 2, 6, MustTogether), rule(4, 3, 7, MustTogether),
                       rule(5, 7, 1, MustApart)}
        << 0 << 0;
    // Three who may not meet, two tables: one of them waits rather than break a must rule.
    QTest::newRow("three apart at two tables")
        << 2 << 4
        << QList<Rule>{rule(1, 1, 2, MustApart), rule(2, 2, 3, MustApart), rule(3, 1, 3, MustApart)}
        << 0 << 1;
    QTest::newRow("three apart at three tables")
        << 3 << 4
        << QList<Rule>{rule(1, 1, 2, MustApart), rule(2, 2, 3, MustApart), rule(3, 1, 3, MustApart)}
        << 0 << 0;
    // The two rules contradict each other, so exactly one must rule breaks whatever the plan.
    QTest::newRow("together and apart between the same two")
        << 3 << 4 << QList<Rule>{rule(1, 1, 2, MustTogether), rule(2, 1, 2, MustApart)} << 1 << 0;
}

void TestSeatingRules::hardRulesKeptWherePossible()
{
    QFETCH(int, tableCount);
    QFETCH(int, seats);
    QFETCH(QList<Rule>, rules);
    QFETCH(int, mustBroken);
    QFETCH(int, waiting);
    SeatingPlan plan;
    plan.tables = tables(tableCount, seats);
    for (int id = 1; id <= 8; ++id)
        plan.guests << guest(id, u"客人%1"_s.arg(id));
    plan.rules = rules;
    const ImprovedSeating result = ImproveSeating(plan);
    QCOMPARE(result.score.mustBroken, mustBroken);
    QCOMPARE(result.score.waitingSeats, waiting);
    for (int taken : seatsTaken(plan, result))
        QVERIFY(taken <= seats || taken == 0);
}

void TestSeatingRules::partyIsOneUnit()
{
    // 张三 comes with three (人数 3) and his wife: four seats. A rule on the wife binds the party:
    // 张三 may not sit with 李四 because his wife may not.
    SeatingPlan plan;
    plan.capacity = 5;
    plan.tables = tables(2);
    // Guest 1's 人数 3 plus his wife make a party of 4; while guests 2 and 4 stay at table 1 the
    // party cannot join them, as 2 + 4 = 6 exceeds capacity 5.
    plan.guests = {guest(1, u"张三"_s, 0, 3), guest(2, u"李四"_s, 1), guest(3, u"张三的爱人"_s),
                   guest(4, u"王五"_s, 1)};
    plan.rules = {rule(1, 3, 2, MustApart)};
    const ImprovedSeating result = ImproveSeating(plan);
    QCOMPARE(result.desks.value(1), result.desks.value(3));
    QVERIFY(result.desks.value(1) != 0);
    QVERIFY(result.desks.value(1) != result.desks.value(2));
    QCOMPARE(result.score.mustBroken, 0);
    // The party's table holds exactly its own 3 + 1 seats: nobody else joins it.
    QCOMPARE(seatsTaken(plan, result).value(result.desks.value(1)), 4);
}

void TestSeatingRules::startsFromThePlanAndIsDeterministic()
{
    // A plan that keeps every rule and seats everyone, one group at full tables, is left as
    // it is.
    SeatingPlan plan;
    plan.tables = tables(3, 4);
    for (int id = 1; id <= 12; ++id)
        plan.guests << guest(id, u"客人%1"_s.arg(id), (id - 1) / 4 + 1);
    plan.rules = {rule(1, 1, 2, MustTogether), rule(2, 1, 5, MustApart)};
    QVERIFY(ImproveSeating(plan).changes.isEmpty());

    // The same plan in another order gives the same proposal.
    for (Guest& g : plan.guests)
        g.desk = 0;
    plan.rules << rule(3, 3, 9, RatherTogether) << rule(4, 4, 11, RatherApart);
    const ImprovedSeating first = ImproveSeating(plan);
    std::reverse(plan.guests.begin(), plan.guests.end());
    std::reverse(plan.tables.begin(), plan.tables.end());
    std::reverse(plan.rules.begin(), plan.rules.end());
    const ImprovedSeating second = ImproveSeating(plan);
    QVERIFY(second.desks == first.desks);
    QCOMPARE(second.score.total, first.score.total);
    QCOMPARE(first.score.waitingSeats, 0);
    QCOMPARE(first.score.mustBroken, 0);
    // result.before scores the starting plan, all unseated here, which the proposal must beat.
    QVERIFY(first.score.total > first.before.total);
}

void TestSeatingRules::planCheckFindings()
{
    SeatingPlan plan;
    plan.capacity = 2;
    // Capacity 2 applies to tables 1, 3 and 4; table 2 has a blank name and 3 seats.
    plan.tables = {{1, u"同学桌"_s, 0}, {2, u" "_s, 3}, {3, u"同学桌"_s, 0}, {4, u"好友桌"_s, 0}};
    // Table 1 holds guest 1's 人数 2 and guest 3, so 3 seats against 2 gives the first finding;
    // guest 4 with come 1 and no desk gives the unseated finding, while guest 6 with come 2 and no
    // desk gives none.
    plan.guests = {guest(1, u"张三"_s, 1, 2),
                   guest(2, u"张三的爱人"_s, 2),
                   guest(3, u"李四"_s, 1),
                   guest(4, u"王五"_s, 0),
                   guest(5, u"赵六"_s, 4, 0, 1, 5, 3),
                   guest(6, u"孙七"_s, 0, 0, 1, 5, 2),
                   guest(7, u"周八"_s, 4)};
    // Rule 1 breaks at table 1, rule 2 breaks because guest 4 waits, and rule 3 holds as guests 7
    // and 1 sit at tables 4 and 1.
    plan.rules = {rule(1, 3, 1, MustApart), rule(2, 4, 7, RatherTogether),
                  rule(3, 7, 1, RatherApart)};
    QStringList texts;
    for (const PlanFinding& finding : CheckPlan(plan))
        texts << finding.text;
    const QStringList expected = {
        u"“同学桌”坐了 3 人，超过本桌的 2 人"_s,
        u"“张三”和同来的客人分坐在 “同学桌”、第 2 号桌子"_s,
        u"没有做到：李四 不能同桌 张三"_s,
        u"没有做到：王五 最好同桌 周八"_s,
        u"“王五”赴约，还没有安排座位"_s,
        u"“赵六”有事不能参加，却安排在“好友桌”"_s,
        u"第 2 号桌子没有名字"_s,
        u"2 张桌子都叫“同学桌”"_s,
    };
    // Findings come in a fixed order: overfull tables, split parties, broken rules, waiting
    // guests, seated guests who cannot come, unnamed tables and shared names.
    QCOMPARE(texts, expected);
    // Printable: a page with the title and every finding.
    const RenderedReport report = RenderPlanCheck(CheckPlan(plan), QDate(2026, 5, 1));
    QCOMPARE(report.pages.size(), 1);
}

void TestSeatingRules::storeRulesLocksAndSizes()
{
    SeatingFixture f;
    f.desk(1, u"一号桌"_s, 0, 0);
    f.guest(1, u"甲"_s, 1);
    f.guest(2, u"乙"_s);
    f.guest(3, u"丙"_s);
    // A rule between a guest and himself is refused with id 0.
    QCOMPARE(SetRule(f.db(), 1, 1, MustApart), qint64(0));
    const qint64 first = SetRule(f.db(), 1, 2, MustApart);
    QVERIFY(first != 0);
    // The same two guests, named the other way round: the rule changes its kind.
    QCOMPARE(SetRule(f.db(), 2, 1, RatherTogether), first);
    SetRule(f.db(), 3, 1, MustTogether);
    SeatingStore store(f.db());
    store.writeSeats({{1, std::nullopt, true}});
    store.setTableSize(1, 8);
    const SeatingPlan plan = store.readPlan();
    // Rules (1, 2) and (3, 1) remain; the first now has kind RatherTogether.
    QCOMPARE(plan.rules.size(), 2);
    QCOMPARE(plan.rules.first().kind, int(RatherTogether));
    QVERIFY(plan.guests.first().locked);
    QCOMPARE(TableSize(plan, plan.tables.first()), 8);
    QCOMPARE(RulesOf(f.db(), 3).size(), 1);
    // Both rules name guest 1, so removing his rules leaves none.
    RemoveRulesOf(f.db(), 1);
    QVERIFY(ReadRules(f.db()).isEmpty());

    // Written proposals move, seat and unseat; a table gone by now takes nobody.
    store.writeChanges({{2, 1}, {1, 0}, {3, 7}}, 6);
    QCOMPARE(f.deskOf(1), 0);
    QCOMPARE(f.deskOf(2), 1);
    QCOMPARE(f.deskOf(3), 0);
    QCOMPARE(ReadTableCapacity(f.db()), 6);
}

void TestSeatingRules::oldAccountFileIsUpgraded()
{
    // An account file of the first release: no rules table, no LOCKED, no SEATS.
    SeatingFixture f;
    // These steps rebuild GUEST and DESK with only first-release columns; CREATE TABLE AS copies
    // columns and rows but no keys or defaults.
    f.exec(u"DROP TABLE GUEST_RULE"_s);
    f.exec(u"CREATE TABLE G2 AS SELECT ID, NAME, FLAG, RELATION, COME, PEOPLE, TEL, EMAIL, DESK "
           u"FROM GUEST"_s);
    f.exec(u"DROP TABLE GUEST"_s);
    f.exec(u"ALTER TABLE G2 RENAME TO GUEST"_s);
    f.exec(u"CREATE TABLE D2 AS SELECT ID, NAME, [LEFT], [TOP] FROM DESK"_s);
    f.exec(u"DROP TABLE DESK"_s);
    f.exec(u"ALTER TABLE D2 RENAME TO DESK"_s);
    f.exec(u"INSERT INTO GUEST (ID, NAME, DESK) VALUES (1, '甲', 1)"_s);
    // user_version 1 marks the file as first release, so Upgrade has all later steps to make.
    f.exec(u"PRAGMA user_version = 1"_s);

    Schema::Upgrade(f.db());
    QCOMPARE(f.integer(u"PRAGMA user_version"_s), Schema::kVersion);
    QCOMPARE(f.integer(u"SELECT LOCKED FROM GUEST WHERE ID = 1"_s), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(SEATS) FROM DESK"_s), 0);
    // The later versions' invitation columns and table come along.
    QCOMPARE(f.integer(u"SELECT INVITE_SEATS FROM GUEST WHERE ID = 1"_s), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM INVITATION"_s), 0);
    QCOMPARE(f.integer(u"SELECT REPLY_SEQ + REPLY_ANSWER FROM GUEST WHERE ID = 1"_s), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(DIET) + COUNT(EDITED) FROM GUEST"_s), 0);
    // The rebuilt GUEST_RULE starts empty, so the first rule gets id 1.
    QCOMPARE(SetRule(f.db(), 1, 2, MustApart), qint64(1));
    // A second open finds nothing to do.
    Schema::Upgrade(f.db());
    // The rule survives the second upgrade, so Upgrade did not recreate GUEST_RULE.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM GUEST_RULE"_s), 1);
}

QTEST_MAIN(TestSeatingRules)
#include "tst_seatingrules.moc"
