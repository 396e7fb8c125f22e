// "自动安排座位" on plans without rules or locks: which table each waiting guest is given, that
// seated guests stay, and that the proposal is written only as a whole.
#include "SeatingFixture.h"
#include "guests/GuestStore.h"
#include "guests/SeatingSolver.h"
#include "guests/SeatingStore.h"
#include "store/SqlError.h"
#include "store/TableCapacity.h"

#include <QtTest>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

using Guests = QList<Guest>;
using Tables = QList<PlanTable>;
using Expected = QMap<qint64, qint64>; // guest -> table; 0: left without a seat
Q_DECLARE_METATYPE(Guests)
Q_DECLARE_METATYPE(Tables)
Q_DECLARE_METATYPE(Expected)

namespace {

constexpr int kGroom = 1, kBride = 2;
constexpr int kRelatives = 2, kClassmates = 3, kFriends = 5;

Guest guest(qint64 id, const QString& name, int flag = kGroom, int relation = kFriends,
            qint64 desk = 0, int come = 1)
{
    Guest row = MakeGuest(name, flag, relation, come);
    row.id = id;
    row.desk = desk;
    return row;
}

// The same guest on a row of 人数 people.
Guest party(Guest row, int people)
{
    row.people = people;
    return row;
}

Tables tables(int count)
{
    Tables list;
    for (int id = 1; id <= count; ++id)
        list.append({id, u"桌子"_s + QString::number(id), 0});
    return list;
}

// n guests of one side and relation with ids from first.
Guests group(qint64 first, int n, int flag, int relation)
{
    Guests list;
    for (int i = 0; i < n; ++i)
        list << guest(first + i, u"客人%1"_s.arg(first + i), flag, relation);
    return list;
}

SeatingPlan plan(const Guests& guests, const Tables& tables, int capacity)
{
    SeatingPlan plan;
    plan.guests = guests;
    plan.tables = tables;
    plan.capacity = capacity;
    return plan;
}

} // namespace

class TestSeatingProposal : public QObject
{
    Q_OBJECT

private slots:
    void proposal_data();
    void proposal();
    void sameInputSamePlan();
    void writtenAsAWhole();
    void tableIdsPastThirtyTwoBits();
    void capacitySetting_data();
    void capacitySetting();
};

void TestSeatingProposal::proposal_data()
{
    QTest::addColumn<Guests>("guests");
    QTest::addColumn<Tables>("tables");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<Expected>("expected");

    // 张三 sits at table 2; his wife and child join him although table 1 has room.
    QTest::newRow("companions join their seated guest")
        << Guests{guest(1, u"李四"_s, kGroom, kFriends, 1),
                  guest(2, u"张三"_s, kBride, kRelatives, 2), guest(3, u"张三的爱人"_s),
                  guest(4, u"张三的小孩"_s)}
        << tables(2) << 10 << Expected{{3, 2}, {4, 2}};

    // A guest with two companions joins the group's table where the three of them fit, as one
    // party.
    {
        Guests guests = group(1, 7, kGroom, kFriends);
        guests << guest(8, u"王五"_s) << guest(9, u"王五的爱人"_s) << guest(10, u"王五的朋友"_s);
        Expected expected;
        for (qint64 id = 1; id <= 10; ++id)
            expected[id] = 1;
        QTest::newRow("a party that fits stays whole") << guests << tables(2) << 10 << expected;
    }

    // The default tables speak of their guests: classmates go to 同学桌, the bride's relatives
    // to 女方亲戚桌 although other tables come first.
    QTest::newRow("tables named for the group are chosen first")
        << Guests{guest(1, u"同学甲"_s, kGroom, kClassmates),
                  guest(2, u"表姐"_s, kBride, kRelatives)}
        << Tables{{1, u"父母桌"_s, 0},
                  {2, u"男方亲戚桌"_s, 0},
                  {3, u"女方亲戚桌"_s, 0},
                  {4, u"同学桌"_s, 0}}
        << 10 << Expected{{1, 4}, {2, 3}};

    // Seated guests stay and count; those who cannot come get no seat; a guest whose table is
    // gone counts as unseated.
    QTest::newRow("seated stay, absent skipped, lost table reseated")
        << Guests{guest(1, u"甲"_s, kGroom, kFriends, 1), guest(2, u"乙"_s, kGroom, kFriends, 1),
                  guest(3, u"丙"_s, kGroom, kFriends, 0, 3), guest(4, u"丁"_s, kGroom, kFriends, 9)}
        << tables(1) << 3 << Expected{{3, 0}, {4, 1}};

    // 25 friends of the groom at tables of 10: 10, 10 and 5, in table order.
    {
        Expected expected;
        for (qint64 id = 1; id <= 25; ++id)
            expected[id] = int((id - 1) / 10) + 1;
        QTest::newRow("capacity fills tables in order")
            << group(1, 25, kGroom, kFriends) << tables(3) << 10 << expected;
    }

    // A seated row of eight leaves two seats; a row larger than any table is not seated, and the
    // guests after it still are.
    QTest::newRow("seated people count, a row too large waits")
        << Guests{party(guest(1, u"甲"_s, kGroom, kFriends, 1), 8), guest(2, u"乙"_s),
                  party(guest(3, u"丙"_s), 12), guest(4, u"丁"_s), guest(5, u"戊"_s)}
        << tables(1) << 10 << Expected{{2, 1}, {3, 0}, {4, 1}, {5, 0}};

    // Table ids past 32 bits: the guest joins the table his group holds, not the one whose id
    // has the same low 32 bits.
    QTest::newRow("table ids past 32 bits")
        << Guests{guest(1, u"甲"_s, kGroom, kFriends, 5000000000), guest(2, u"乙"_s)}
        << Tables{{705032704, u"桌子"_s, 0}, {5000000000, u"桌子"_s, 0}} << 10
        << Expected{{2, 5000000000}};

    // More guests than seats: the rest wait for a new table.
    {
        Expected expected;
        for (qint64 id = 1; id <= 12; ++id)
            expected[id] = id <= 10 ? 1 : 0;
        QTest::newRow("no room left")
            << group(1, 12, kGroom, kFriends) << tables(1) << 10 << expected;
    }
}

void TestSeatingProposal::proposal()
{
    QFETCH(Guests, guests);
    QFETCH(Tables, tables);
    QFETCH(int, capacity);
    QFETCH(Expected, expected);

    const SeatingPlan seating = plan(guests, tables, capacity);
    const ImprovedSeating result = ImproveSeating(seating);
    Expected actual;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        actual[it.key()] = result.desks.value(it.key());
    QCOMPARE(actual, expected);
    // Only the guests named move: a seated guest stays where he is.
    for (const SeatingChange& change : result.changes)
        QVERIFY2(expected.contains(change.guestId), qPrintable(QString::number(change.guestId)));
    const QHash<qint64, int> taken = SeatsByTable(seating, result.desks);
    for (const PlanTable& table : tables) {
        QVERIFY2(taken.value(table.id) <= capacity, qPrintable(u"table %1"_s.arg(table.id)));
    }
}

void TestSeatingProposal::sameInputSamePlan()
{
    Guests guests;
    for (qint64 id = 1; id <= 300; ++id)
        guests << guest(id, u"客人%1"_s.arg(id % 120), int(id % 3) + 1, int(id % 6) + 1);
    const ImprovedSeating first = ImproveSeating(plan(guests, tables(25), 10));
    std::mt19937 shuffle(7);
    Guests shuffled = guests;
    std::shuffle(shuffled.begin(), shuffled.end(), shuffle);
    Tables reversed = tables(25);
    std::reverse(reversed.begin(), reversed.end());
    const ImprovedSeating second = ImproveSeating(plan(shuffled, reversed, 10));
    QVERIFY(second.desks == first.desks);
    QCOMPARE(second.changes.size(), first.changes.size());
    for (int i = 0; i < first.changes.size(); ++i) {
        QCOMPARE(second.changes[i].guestId, first.changes[i].guestId);
        QCOMPARE(second.changes[i].desk, first.changes[i].desk);
    }
}

void TestSeatingProposal::writtenAsAWhole()
{
    SeatingFixture f;
    f.desk(1, u"一号桌"_s, 100, 100);
    f.guest(1, u"甲"_s);
    f.guest(2, u"乙"_s);
    SeatingStore store(f.db());
    SeatingPlan seating = store.readPlan();
    seating.capacity = 6;
    const ImprovedSeating proposal = ImproveSeating(seating);
    QCOMPARE(proposal.changes.size(), 2);

    // A failure half way (a trigger refuses the second guest) leaves both unseated.
    f.exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON GUEST WHEN NEW.ID = 2 "
           u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    QVERIFY_THROWS_EXCEPTION(SqlError, store.writeChanges(proposal.changes, 6));
    QCOMPARE(f.deskOf(1), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PARAM WHERE PARAM_NAME = 'DESK_CAPACITY'"_s), 0);

    f.exec(u"DROP TRIGGER refuse"_s);
    store.writeChanges(proposal.changes, 6);
    QCOMPARE(f.deskOf(1), 1);
    QCOMPARE(f.deskOf(2), 1);
    QCOMPARE(ReadTableCapacity(f.db()), 6);
}

void TestSeatingProposal::tableIdsPastThirtyTwoBits()
{
    // The classmates' table has an id past 32 bits; the other table's id is that id cut to 32
    // bits. Read, proposed and written, the classmate sits at the classmates' table.
    SeatingFixture f;
    f.desk(705032704, u"好友桌"_s, 100, 100);
    f.desk(5000000000, u"同学桌"_s, 500, 100);
    f.guest(1, u"同学甲"_s, 0, kGroom, kClassmates);
    SeatingStore store(f.db());
    const SeatingPlan seating = store.readPlan();
    store.writeChanges(ImproveSeating(seating).changes, seating.capacity);
    QCOMPARE(f.deskOf(1), 5000000000);
}

void TestSeatingProposal::capacitySetting_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("capacity");
    QTest::newRow("missing") << QVariant() << 10;
    QTest::newRow("twelve") << QVariant(u"12"_s) << 12;
    QTest::newRow("not a number") << QVariant(u"十"_s) << 10;
    QTest::newRow("zero") << QVariant(u"0"_s) << 10;
}

void TestSeatingProposal::capacitySetting()
{
    QFETCH(QVariant, stored);
    QFETCH(int, capacity);
    SeatingFixture f;
    if (stored.isValid())
        f.exec(u"INSERT INTO PARAM VALUES ('DESK_CAPACITY', ?)"_s, {stored});
    QCOMPARE(ReadTableCapacity(f.db()), capacity);
}

QTEST_GUILESS_MAIN(TestSeatingProposal)
#include "tst_seatingproposal.moc"
