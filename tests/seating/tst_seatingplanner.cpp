// "自动安排座位": which table each unseated guest is given, and that the proposal is written only
// as a whole.
#include "SeatingFixture.h"
#include "guests/GuestCodes.h"
#include "guests/SeatingPlanner.h"
#include "store/SqlError.h"

#include <QtTest>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

using Guests = QList<SeatingGuest>;
using Tables = QList<SeatingTable>;
using Expected = QMap<qint64, qint64>; // guest -> table; 0: left without a seat
Q_DECLARE_METATYPE(Guests)
Q_DECLARE_METATYPE(Tables)
Q_DECLARE_METATYPE(Expected)

namespace {

constexpr int kGroom = 1, kBride = 2;
constexpr int kRelatives = 2, kClassmates = 3, kFriends = 5;

SeatingGuest guest(qint64 id, const QString& name, int flag = kGroom, int relation = kFriends,
                   qint64 desk = 0, int come = 1)
{
    return SeatingGuest{id, name, flag, relation, come, desk};
}

// The same guest on a row of 人数 people.
SeatingGuest party(SeatingGuest row, int people)
{
    row.people = people;
    return row;
}

Tables tables(int count)
{
    Tables list;
    for (int id = 1; id <= count; ++id)
        list.append({id, u"桌子"_s + QString::number(id)});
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

// Seats taken at each table.
QMap<qint64, int> occupancy(const Guests& guests, const SeatingProposal& proposal)
{
    QMap<qint64, int> count;
    QHash<qint64, int> seats;
    for (const SeatingGuest& g : guests) {
        seats.insert(g.id, GuestCodes::SeatsOfRow(g.people));
        if (g.desk != 0)
            count[g.desk] += seats.value(g.id);
    }
    for (const SeatAssignment& seat : proposal.seats)
        count[seat.desk] += seats.value(seat.guestId);
    return count;
}

} // namespace

class TestSeatingPlanner : public QObject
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

void TestSeatingPlanner::proposal_data()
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

    // A guest with two companions does not fit the three seats left at the group's table: the
    // three of them open the next table together.
    {
        Guests guests = group(1, 7, kGroom, kFriends);
        guests << guest(8, u"王五"_s) << guest(9, u"王五的爱人"_s) << guest(10, u"王五的朋友"_s);
        Expected expected;
        for (qint64 id = 1; id <= 7; ++id)
            expected[id] = 1;
        expected[8] = expected[9] = expected[10] = 1;
        QTest::newRow("a party that fits stays whole") << guests << tables(2) << 10 << expected;
        Expected tight = expected;
        tight[8] = tight[9] = tight[10] = 2;
        QTest::newRow("a party that does not fit opens a table")
            << guests << tables(2) << 8 << tight;
    }

    // Companions of an unseated guest: his side and relation decide, not theirs.
    QTest::newRow("companions follow their guest's group")
        << Guests{guest(1, u"赵六"_s, kBride, kClassmates),
                  guest(2, u"赵六的朋友"_s, kGroom, kFriends),
                  guest(3, u"孙七"_s, kGroom, kFriends)}
        << tables(2) << 10 << Expected{{1, 2}, {2, 2}, {3, 1}};

    // 25 friends of the groom at tables of 10: 10, 10 and 5, in table order.
    {
        Expected expected;
        for (qint64 id = 1; id <= 25; ++id)
            expected[id] = int((id - 1) / 10) + 1;
        QTest::newRow("capacity fills tables in order")
            << group(1, 25, kGroom, kFriends) << tables(3) << 10 << expected;
    }

    // Two groups: each keeps to its own tables while empty ones are left.
    {
        Guests guests = group(1, 4, kGroom, kFriends) + group(11, 4, kBride, kClassmates);
        Expected expected;
        for (qint64 id = 1; id <= 4; ++id)
            expected[id] = 1;
        for (qint64 id = 11; id <= 14; ++id)
            expected[id] = 2;
        QTest::newRow("side and relation sit together") << guests << tables(3) << 10 << expected;
    }

    // The default tables speak of their guests: classmates go to 同学桌, the bride's relatives
    // to 女方亲戚桌 although other tables come first.
    QTest::newRow("tables named for the group are chosen first")
        << Guests{guest(1, u"同学甲"_s, kGroom, kClassmates),
                  guest(2, u"表姐"_s, kBride, kRelatives)}
        << Tables{{1, u"父母桌"_s}, {2, u"男方亲戚桌"_s}, {3, u"女方亲戚桌"_s}, {4, u"同学桌"_s}}
        << 10 << Expected{{1, 4}, {2, 3}};

    // Seated guests stay and count; those who cannot come get no seat; a guest whose table is
    // gone counts as unseated.
    QTest::newRow("seated stay, absent skipped, lost table reseated")
        << Guests{guest(1, u"甲"_s, kGroom, kFriends, 1), guest(2, u"乙"_s, kGroom, kFriends, 1),
                  guest(3, u"丙"_s, kGroom, kFriends, 0, 3), guest(4, u"丁"_s, kGroom, kFriends, 9)}
        << tables(1) << 3 << Expected{{4, 1}};

    // A row takes its 人数 seats: five people do not fit the four seats left at the group's
    // table and open the next one.
    {
        Guests guests = group(1, 6, kGroom, kFriends);
        guests << party(guest(7, u"周八一家"_s), 5);
        Expected expected;
        for (qint64 id = 1; id <= 6; ++id)
            expected[id] = 1;
        expected[7] = 2;
        QTest::newRow("a row takes its people's seats") << guests << tables(2) << 10 << expected;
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
        << Tables{{705032704, u"桌子"_s}, {5000000000, u"桌子"_s}} << 10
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

void TestSeatingPlanner::proposal()
{
    QFETCH(Guests, guests);
    QFETCH(Tables, tables);
    QFETCH(int, capacity);
    QFETCH(Expected, expected);

    const SeatingProposal proposal = ProposeSeating(guests, tables, capacity);
    Expected actual;
    for (const SeatAssignment& seat : proposal.seats)
        actual[seat.guestId] = seat.desk;
    for (qint64 id : proposal.left)
        actual[id] = 0;
    QCOMPARE(actual, expected);
    const QMap<qint64, int> counts = occupancy(guests, proposal);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() <= tables.size())
            QVERIFY2(it.value() <= capacity, qPrintable(u"table %1"_s.arg(it.key())));
    }
}

void TestSeatingPlanner::sameInputSamePlan()
{
    Guests guests;
    for (qint64 id = 1; id <= 300; ++id)
        guests << guest(id, u"客人%1"_s.arg(id % 120), int(id % 3) + 1, int(id % 6) + 1);
    const SeatingProposal first = ProposeSeating(guests, tables(25), 10);
    std::mt19937 shuffle(7);
    Guests shuffled = guests;
    std::shuffle(shuffled.begin(), shuffled.end(), shuffle);
    Tables reversed = tables(25);
    std::reverse(reversed.begin(), reversed.end());
    const SeatingProposal second = ProposeSeating(shuffled, reversed, 10);
    QCOMPARE(second.seats.size(), first.seats.size());
    for (int i = 0; i < first.seats.size(); ++i) {
        QCOMPARE(second.seats[i].guestId, first.seats[i].guestId);
        QCOMPARE(second.seats[i].desk, first.seats[i].desk);
    }
    QCOMPARE(second.left, first.left);
}

void TestSeatingPlanner::writtenAsAWhole()
{
    SeatingFixture f;
    f.desk(1, u"一号桌"_s, 100, 100);
    f.guest(1, u"甲"_s);
    f.guest(2, u"乙"_s);
    const SeatingProposal proposal =
        ProposeSeating(ReadSeatingGuests(f.db()), ReadSeatingTables(f.db()), 6);
    QCOMPARE(proposal.seats.size(), 2);

    // A failure half way (a trigger refuses the second guest) leaves both unseated.
    f.exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON GUEST WHEN NEW.ID = 2 "
           u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    QVERIFY_THROWS_EXCEPTION(SqlError, ApplySeating(f.db(), proposal, 6));
    QCOMPARE(f.deskOf(1), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PARAM WHERE PARAM_NAME = 'DESK_CAPACITY'"_s), 0);

    f.exec(u"DROP TRIGGER refuse"_s);
    ApplySeating(f.db(), proposal, 6);
    QCOMPARE(f.deskOf(1), 1);
    QCOMPARE(f.deskOf(2), 1);
    QCOMPARE(ReadTableCapacity(f.db()), 6);
}

void TestSeatingPlanner::tableIdsPastThirtyTwoBits()
{
    // The classmates' table has an id past 32 bits; the other table's id is that id cut to 32
    // bits. Read, proposed and written, the classmate sits at the classmates' table.
    SeatingFixture f;
    f.desk(705032704, u"好友桌"_s, 100, 100);
    f.desk(5000000000, u"同学桌"_s, 500, 100);
    f.guest(1, u"同学甲"_s, 0, kGroom, kClassmates);
    const SeatingProposal proposal =
        ProposeSeating(ReadSeatingGuests(f.db()), ReadSeatingTables(f.db()), 10);
    ApplySeating(f.db(), proposal, 10);
    QCOMPARE(f.deskOf(1), 5000000000);
}

void TestSeatingPlanner::capacitySetting_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("capacity");
    QTest::newRow("missing") << QVariant() << 10;
    QTest::newRow("twelve") << QVariant(u"12"_s) << 12;
    QTest::newRow("not a number") << QVariant(u"十"_s) << 10;
    QTest::newRow("zero") << QVariant(u"0"_s) << 10;
}

void TestSeatingPlanner::capacitySetting()
{
    QFETCH(QVariant, stored);
    QFETCH(int, capacity);
    SeatingFixture f;
    if (stored.isValid())
        f.exec(u"INSERT INTO PARAM VALUES ('DESK_CAPACITY', ?)"_s, {stored});
    QCOMPARE(ReadTableCapacity(f.db()), capacity);
}

QTEST_GUILESS_MAIN(TestSeatingPlanner)
#include "tst_seatingplanner.moc"
