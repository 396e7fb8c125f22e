// Guest names on the seating plan keep clear of every other table, its name and its guests: a
// new couple's sixty guests seated automatically at the six default tables, a crowded plan of
// stored positions, and the same plan as the chart prints it.
#include "ScriptedDialogs.h"
#include "SeatingFixture.h"
#include "Shots.h"
#include "guests/DeskItems.h"
#include "guests/TFormDesk.h"

#include <QApplication>
#include <QGraphicsView>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr QRectF kPicture(0, 0, 100, 100);
constexpr QRectF kTableName(-100, -28, 300, 24);

// Sixty guests as a couple types them: hosts with their spouses and children ("赵刚霞的爱人").
void SixtyGuests(SeatingFixture& f)
{
    const QStringList hosts = {u"赵刚霞"_s,   u"钱多多"_s,   u"孙丽"_s,   u"李建国"_s, u"周晓梅"_s,
                               u"吴"_s,       u"郑成功"_s,   u"王小二"_s, u"冯婉清"_s, u"陈"_s,
                               u"欧阳娜娜"_s, u"司马相如"_s, u"褚英"_s,   u"卫国强"_s, u"蒋欣"_s,
                               u"沈一帆"_s,   u"韩梅梅"_s,   u"杨过"_s,   u"朱自清"_s, u"秦琼"_s};
    int id = 1;
    for (int i = 0; i < hosts.size(); ++i) {
        const int flag = 1 + i % 2;
        const int relation = QList<int>{1, 2, 3, 4, 5}[i % 5];
        f.guest(id++, hosts.at(i), 0, flag, relation);
        f.guest(id++, hosts.at(i) + u"的爱人"_s, 0, flag, relation);
        f.guest(id++, hosts.at(i) + u"的小孩"_s, 0, flag, relation);
    }
}

struct Placed
{
    qint64 id;
    QRectF picture;
    QRectF name;
    QRectF names;
};

QList<Placed> placed(TFormDesk& desk)
{
    QList<Placed> all;
    for (qint64 id : desk.tableIds()) {
        DeskTableItem* table = desk.tableItem(id);
        all.append(
            {id, table->mapRectToScene(kPicture), table->mapRectToScene(kTableName),
             table->names().isEmpty() ? QRectF() : table->mapRectToScene(table->namesRect())});
    }
    return all;
}

// Every table's names against every other table's picture, name and names.
QStringList overlaps(TFormDesk& desk)
{
    QStringList found;
    const QList<Placed> all = placed(desk);
    for (const Placed& a : all) {
        for (const Placed& b : all) {
            if (a.id == b.id || a.names.isNull())
                continue;
            if (a.names.intersects(b.picture) || a.names.intersects(b.name) ||
                (!b.names.isNull() && a.names.intersects(b.names)))
                found << u"%1 over %2"_s.arg(a.id).arg(b.id);
        }
    }
    return found;
}

} // namespace

class TestSeatingNames : public QObject
{
    Q_OBJECT

private slots:
    void newPlanSeatsSixtyReadably();
    void crowdedStoredPlanKeepsPositions();
};

void TestSeatingNames::newPlanSeatsSixtyReadably()
{
    SeatingFixture f;
    SixtyGuests(f);
    f.exec(u"INSERT INTO PARAM (PARAM_NAME, PARAM_VALUE) VALUES ('DESK_CAPACITY', '12')"_s);
    ScriptedDialogs dialogs;
    TFormDesk desk(f.db());
    desk.resize(1366, 768);
    desk.show();
    desk.Prepare();
    desk.AutoSeatClick();
    QVERIFY(desk.hasProposal());
    // While proposed, and once taken, the names stay clear of the other tables.
    QCOMPARE(overlaps(desk), QStringList());
    desk.findChild<QPushButton*>(u"ButtonProposalOk"_s)->click();
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM GUEST WHERE DESK = 0"_s), 0);
    QCOMPARE(overlaps(desk), QStringList());
    int seatedNames = 0;
    for (qint64 id : desk.tableIds()) {
        DeskTableItem* table = desk.tableItem(id);
        seatedNames += int(table->names().size());
        // The usual face: the default tables leave room for twelve.
        QCOMPARE(table->nameLayout().pixelSize, kLargestNamePixels);
        QVERIFY(table->nameLayout().fits);
        // The names stay inside the window a new couple sees.
        QVERIFY(table->mapRectToScene(table->namesRect()).right() < 1024);
    }
    QCOMPARE(seatedNames, 60);

    if (Shots::Folder().isEmpty())
        return;
    const Shots shots(u"seating"_s);
    desk.CaptureChart().save(shots.path(u"seating_sixty_chart.png"_s));
    desk.grab().save(shots.path(u"seating_sixty_plan.png"_s));
}

void TestSeatingNames::crowdedStoredPlanKeepsPositions()
{
    // The old default places: tables 200 pixels apart, ten guests each; the positions stay and
    // the names take a smaller face instead of running over the next table.
    SeatingFixture f;
    f.desk(0, u"90"_s, 416, 32);
    const QList<QPoint> places = {{250, 180}, {450, 180}, {650, 180},
                                  {250, 350}, {450, 350}, {650, 350}};
    int id = 1;
    for (int table = 1; table <= places.size(); ++table) {
        f.desk(table, u"桌%1"_s.arg(table), places[table - 1].x(), places[table - 1].y());
        for (int seat = 0; seat < 10; ++seat)
            f.guest(id, u"客人%1号"_s.arg(id), table), ++id;
    }
    ScriptedDialogs dialogs;
    TFormDesk desk(f.db());
    desk.resize(1024, 700);
    desk.show();
    desk.Prepare();
    QCOMPARE(overlaps(desk), QStringList());
    for (int table = 1; table <= places.size(); ++table) {
        QCOMPARE(desk.tableItem(table)->pos(), QPointF(places[table - 1]));
        QVERIFY(desk.tableItem(table)->nameLayout().fits);
    }
    QCOMPARE(f.integer(u"SELECT [LEFT] FROM DESK WHERE ID = 2"_s), 450);
    if (Shots::Folder().isEmpty())
        return;
    const Shots shots(u"seating"_s);
    desk.CaptureChart().save(shots.path(u"seating_crowded_chart.png"_s));
}

QTEST_MAIN(TestSeatingNames)
#include "tst_seatingnames.moc"
