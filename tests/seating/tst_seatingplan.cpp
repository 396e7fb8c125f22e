// The seating plan "座席安排" driven with the mouse: default tables, guest texts, dragging,
// stage turns, adding, renaming and removing tables, the table guest dialog, the automatic
// seating proposal, and the main window waiting hidden while the plan is open.
#include "PlanWindow.h"
#include "ScriptedDialogs.h"
#include "SeatingFixture.h"
#include "guests/DeskGuestModel.h"
#include "guests/DeskItems.h"
#include "guests/GuestCodes.h"
#include "guests/SeatingStore.h"
#include "guests/TFormDesk.h"
#include "guests/TFormDeskGuestSet.h"
#include "guests/TFormDeskHelp.h"
#include "widgets/FilterHeader.h"
#include "widgets/Pictures.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Each line of guest text starts with these 13 spaces. Two names share a line, joined by two
// spaces, and a full line ends in "\r\n". So {"A", "B", "C"} becomes kIndent + "A  B\r\n" +
// kIndent + "C".
const QString kIndent(13, u' ');

// A table id past 32 bits (a plan synced from another machine, or an old account), and a table
// whose id is that id cut to 32 bits.
constexpr qint64 kWideTable = 5000000000;
// Worked number: 5000000000 − 4294967296 = 705032704. This table would collide with the wide one
// if any step kept only the low 32 bits of an id.
constexpr qint64 kCutTable = 705032704;

// Builds the link names that tables carry, such as "NameUrl5" or "DelUrl5000000000", by appending
// the id in decimal.
QString LinkOf(const QString& link, qint64 id)
{
    return link + QString::number(id);
}

// The banquet tables as stored: "ID|NAME|LEFT|TOP|SEATS", in ID order.
QStringList StoredTables(SeatingFixture& f)
{
    // Row 0 is the stage, so it is left out. LEFT and TOP are bracket-quoted because they are SQL
    // keywords. ORDER BY ID gives the string list a fixed order, so expected lists put the cut
    // table before the wide one.
    Statement rows(f.db(), u"SELECT ID, NAME, [LEFT], [TOP], SEATS FROM DESK WHERE ID <> 0 "
                           u"ORDER BY ID"_s);
    rows.exec();
    QStringList tables;
    while (rows.next()) {
        tables << u"%1|%2|%3|%4|%5"_s.arg(rows.integer(0))
                      .arg(rows.text(1))
                      .arg(rows.integer(2))
                      .arg(rows.integer(3))
                      .arg(rows.integer(4));
    }
    return tables;
}

// Every guest's table as stored: "ID|DESK", in ID order.
QStringList StoredSeats(SeatingFixture& f)
{
    // Unseated guests are included, with DESK 0, so a guest taken off a table shows up as "id|0"
    // rather than vanishing from the list.
    Statement rows(f.db(), u"SELECT ID, DESK FROM GUEST ORDER BY ID"_s);
    rows.exec();
    QStringList seats;
    while (rows.next())
        seats << u"%1|%2"_s.arg(rows.integer(0)).arg(rows.integer(1));
    return seats;
}

// Something done on the plan, answering the boxes it asks.
using PlanAction = std::function<void(Plan&, ScriptedDialogs&)>;

// What the plan does to the wide table.
void Nothing(Plan&, ScriptedDialogs&) {}

// The answer is queued before the click because the input box opens inside clickLink. An answer
// queued afterwards would come too late.
void RenameWide(Plan& plan, ScriptedDialogs& dialogs)
{
    dialogs.expectInput(u"远亲桌"_s);
    plan.clickLink(kWideTable, LinkOf(u"NameUrl"_s, kWideTable));
}

void MoveWide(Plan& plan, ScriptedDialogs&)
{
    // The wide table starts at (100, 300), so a delta of (40, -30) is expected to store (140,
    // 270).
    plan.drag(kWideTable, QPoint(40, -30));
}

void SizeWide(Plan& plan, ScriptedDialogs& dialogs)
{
    // The typed "8" is expected in the SEATS column, the last field of the "sized" row.
    dialogs.expectInput(u"8"_s);
    plan.clickLink(kWideTable, LinkOf(u"SizeUrl"_s, kWideTable));
}

// Guest 3 chosen in the table's guest dialog, then "确定".
void SeatThirdAtWide(Plan& plan, ScriptedDialogs&)
{
    // A zero-delay timer fires only once the event loop runs, which is inside the dialog's modal
    // loop started by the clickLink below. That is why it is set up first. The desk as context
    // object drops the timer if the desk is destroyed.
    QTimer::singleShot(0, &plan.desk, [&plan] {
        TFormDeskGuestSet* dialog = plan.desk.guestDialog();
        QTRY_VERIFY(dialog->isVisible());
        // If QTRY_VERIFY or anything later returns early, the guard rejects the dialog. Without
        // it, the modal loop would stay open and clickLink would never return.
        auto close = qScopeGuard([dialog] { dialog->reject(); });
        DeskGuestModel* model = dialog->model();
        // No row order is assumed; guest 3 is found by its id.
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->guestId(row) == 3)
                model->setSelected(row, true);
        }
        // The guard is dismissed just before OK, so the accept is not followed by a reject.
        close.dismiss();
        dialog->findChild<QPushButton*>(u"ButtonOk"_s)->click();
    });
    plan.clickLink(kWideTable, LinkOf(u"SetUrl"_s, kWideTable));
}

// "自动安排座位", then "确定".
void SeatAutomatically(Plan& plan, ScriptedDialogs&)
{
    // Guest 3 is the only unseated guest. It has the same last two fixture values as guest 1, who
    // sits at the wide table, so it is the only name proposed there. OK then writes the proposal.
    QTest::mouseClick(plan.desk.findChild<QPushButton*>(u"ButtonAutoSeat"_s), Qt::LeftButton);
    QVERIFY(plan.desk.hasProposal());
    QCOMPARE(plan.desk.tableItem(kWideTable)->proposedNames(), QStringList{u"丙"_s});
    QTest::mouseClick(plan.desk.findChild<QPushButton*>(u"ButtonProposalOk"_s), Qt::LeftButton);
}

void RemoveWide(Plan& plan, ScriptedDialogs& dialogs)
{
    // True answers the confirm box with yes, so the table is really deleted.
    dialogs.expect(DialogService::Kind::Confirm, true);
    plan.clickLink(kWideTable, LinkOf(u"DelUrl"_s, kWideTable));
}

} // namespace

// Needed so that a std::function can serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(PlanAction)

class TestSeatingPlan : public QObject
{
    Q_OBJECT

private slots:
    void guestText_data();
    void guestText();
    void stageAngle_data();
    void stageAngle();

    void emptyPlanGetsDefaultTablesAndStage();
    void tablesShowTheirGuests();
    void dragPastAnEdgeStoresZero_data();
    void dragPastAnEdgeStoresZero();
    void dragShowsTheFocusRectangle();
    void negativePositionIsDrawnAtZero();
    void eightTurnsComeBackAndPersist();
    void hoverShowsOnlyThatPiecesLinks();
    void addRenameRemove();
    void newTableTakesTheNextFreeId();
    void tableIdPastThirtyTwoBits_data();
    void tableIdPastThirtyTwoBits();
    void seatDialogOffersUnseatedAndOwnGuests();
    void seatDialogWritesOnlyOnOk();
    void seatDialogFiltersAndSendsToTheGuestList();
    void seatModelKeepsTheItemModelContract();
    void helpWindowAddsTables();
    void autoSeatingShowsProposalAndWritesOnOk();
    void mainWindowWaitsHidden();
};

void TestSeatingPlan::guestText_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    // With no names the text is a single space, not an empty string. A single name has no trailing
    // line break; only a full line of two ends in "\r\n".
    QTest::newRow("none") << QStringList() << u" "_s;
    QTest::newRow("one") << QStringList{u"A"_s} << kIndent + u"A"_s;
    QTest::newRow("two") << QStringList{u"A"_s, u"B"_s} << kIndent + u"A  B\r\n"_s;
    QTest::newRow("three") << QStringList{u"A"_s, u"B"_s, u"C"_s}
                           << kIndent + u"A  B\r\n"_s + kIndent + u"C"_s;
    // Spaces inside a name survive, because only the two-space joiner and the line breaks split
    // the text.
    QTest::newRow("names with a space")
        << QStringList{u"Li Lei"_s, u"Han Meimei"_s, u"王 五"_s}
        << kIndent + u"Li Lei  Han Meimei\r\n"_s + kIndent + u"王 五"_s;
}

void TestSeatingPlan::guestText()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    // Both directions are checked, so GuestNamesOf must undo GuestText exactly; for example, " "
    // reads back as an empty list.
    QCOMPARE(GuestText(names), text);
    QCOMPARE(GuestNamesOf(text), names);
}

void TestSeatingPlan::stageAngle_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("angle");
    // Angles come in 45° steps. A stored value between steps drops to the step below (100 becomes
    // 90), 360 wraps to 0, and unreadable or empty text falls back to 90, the crosswise stage.
    QTest::newRow("upright") << u"0"_s << 0;
    QTest::newRow("diagonal") << u"135"_s << 135;
    QTest::newRow("not a number is crosswise") << u"横"_s << 90;
    QTest::newRow("empty is crosswise") << QString() << 90;
    QTest::newRow("full turn") << u"360"_s << 0;
    QTest::newRow("between steps snaps down") << u"100"_s << 90;
}

void TestSeatingPlan::stageAngle()
{
    QFETCH(QString, stored);
    QFETCH(int, angle);
    QCOMPARE(StageAngleOf(stored), angle);
}

void TestSeatingPlan::emptyPlanGetsDefaultTablesAndStage()
{
    // Opening a plan on an empty database writes six default tables with ids 1 to 6. It also
    // writes the stage as row 0, keeping its angle as text in NAME, "90", at (416, 32).
    SeatingFixture f;
    Plan plan(f);
    const QList<DeskRow> tables = SeatingStore(f.db()).tables();
    QCOMPARE(tables.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(tables[i].id, i + 1);
        QCOMPARE(tables[i].name, DefaultTables()[i].name);
        QCOMPARE(tables[i].left, DefaultTables()[i].left);
        QCOMPARE(tables[i].top, DefaultTables()[i].top);
        DeskTableItem* item = plan.desk.tableItem(i + 1);
        QVERIFY(item);
        QCOMPARE(item->pos(), QPointF(tables[i].left, tables[i].top));
        QCOMPARE(item->nameText(), tables[i].name);
        QCOMPARE(item->guestText(), u" "_s);
    }
    // The stage keeps its angle in the NAME column, so it is read back as a string.
    QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 0"_s).toString(), u"90"_s);
    QCOMPARE(f.integer(u"SELECT [LEFT] FROM DESK WHERE ID = 0"_s), 416);
    QCOMPARE(f.integer(u"SELECT [TOP] FROM DESK WHERE ID = 0"_s), 32);
    QCOMPARE(plan.desk.stageItem()->pos(), QPointF(416, 32));
    QCOMPARE(Pictures::Stage(plan.desk.stageItem()->angle()), Pictures::StageCrosswise);
    // Every link starts hidden.
    for (qint64 id : plan.desk.tableIds()) {
        for (DeskLinkItem* link : plan.desk.tableItem(id)->links())
            QVERIFY(!link->isVisible());
    }
}

void TestSeatingPlan::tablesShowTheirGuests()
{
    SeatingFixture f;
    // Because DESK rows already exist here, no default tables are added, which is why tableIds
    // lists only 3 and 4.
    f.desk(0, u"90"_s, 416, 32);
    f.desk(3, u""_s, 100, 100);
    f.desk(4, u"四号桌"_s, 500, 100);
    f.guest(1, u"A"_s, 3);
    f.guest(2, u"B"_s, 3);
    // Guest 3 at table 0 and guest 6 at the absent table 77 appear on no table. Guests are listed
    // in id order: A, B, C.
    f.guest(3, u"X"_s, 0);
    f.guest(4, u"C"_s, 3);
    f.guest(5, u"D"_s, 4);
    f.guest(6, u"Lost"_s, 77);
    Plan plan(f);
    QCOMPARE(plan.desk.tableItem(3)->guestText(), kIndent + u"A  B\r\n"_s + kIndent + u"C"_s);
    QCOMPARE(plan.desk.tableItem(4)->guestText(), kIndent + u"D"_s);
    // An empty name shows as one space.
    QCOMPARE(plan.desk.tableItem(3)->nameText(), u" "_s);
    QCOMPARE(plan.desk.tableIds(), (QList<qint64>{3, 4}));
}

void TestSeatingPlan::dragPastAnEdgeStoresZero_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QPoint>("stored");
    // Table 1 starts at (30, 180).
    QTest::newRow("inside") << QPoint(40, -30) << QPoint(70, 150);
    QTest::newRow("past the left edge") << QPoint(-400, 20) << QPoint(0, 200);
    QTest::newRow("past the top edge") << QPoint(10, -260) << QPoint(40, 0);
    QTest::newRow("past both") << QPoint(-300, -300) << QPoint(0, 0);
}

void TestSeatingPlan::dragPastAnEdgeStoresZero()
{
    QFETCH(QPoint, delta);
    QFETCH(QPoint, stored);
    SeatingFixture f;
    Plan plan(f);
    // The stage moves the same way.
    plan.drag(0, delta);
    const QPoint stage(qMax(0, 416 + delta.x()), qMax(0, 32 + delta.y()));
    QCOMPARE(f.integer(u"SELECT [LEFT] FROM DESK WHERE ID = 0"_s), stage.x());
    QCOMPARE(f.integer(u"SELECT [TOP] FROM DESK WHERE ID = 0"_s), stage.y());

    plan.drag(1, delta);
    QCOMPARE(f.integer(u"SELECT [LEFT] FROM DESK WHERE ID = 1"_s), stored.x());
    QCOMPARE(f.integer(u"SELECT [TOP] FROM DESK WHERE ID = 1"_s), stored.y());
    QCOMPARE(plan.desk.tableItem(1)->pos(), QPointF(stored));
    // After the release the focus rectangle is hidden again.
    QVERIFY(!plan.desk.isFocusRectVisible());
}

void TestSeatingPlan::dragShowsTheFocusRectangle()
{
    SeatingFixture f;
    Plan plan(f);
    // plan.at maps a scene point to viewport coordinates. The press lands 5 px inside table 1's
    // corner at (30, 180).
    const QPoint from = plan.at(QPointF(30 + 5, 180 + 5));
    QTest::mousePress(plan.viewport(), Qt::LeftButton, {}, from);
    QVERIFY(plan.desk.isFocusRectVisible());
    // The rectangle covers the 300 by 100 table and follows the mouse delta: (30, 180) + (30, 40)
    // = (60, 220).
    QCOMPARE(plan.desk.focusRect(), QRectF(30, 180, 300, 100));
    QTest::mouseMove(plan.viewport(), from + QPoint(30, 40));
    QCOMPARE(plan.desk.focusRect(), QRectF(60, 220, 300, 100));
    // Nothing is stored before the release.
    QCOMPARE(f.integer(u"SELECT [LEFT] FROM DESK WHERE ID = 1"_s), 30);
    QTest::mouseRelease(plan.viewport(), Qt::LeftButton, {}, from + QPoint(30, 40));
    QVERIFY(!plan.desk.isFocusRectVisible());
    QCOMPARE(f.integer(u"SELECT [LEFT] FROM DESK WHERE ID = 1"_s), 60);
}

void TestSeatingPlan::negativePositionIsDrawnAtZero()
{
    SeatingFixture f;
    f.desk(0, u"90"_s, 416, 32);
    f.desk(1, u"角落桌"_s, -40, -15);
    Plan plan(f);
    // A negative stored place is drawn at (0, 0), but not written back.
    QCOMPARE(plan.desk.tableItem(1)->pos(), QPointF(0, 0));
    // The stored value stays until the table is dragged.
    QCOMPARE(f.integer(u"SELECT [LEFT] FROM DESK WHERE ID = 1"_s), -40);
    QCOMPARE(f.integer(u"SELECT [TOP] FROM DESK WHERE ID = 1"_s), -15);
    // The drag starts from the drawn (0, 0), so (5, 6) is stored, not (−40, −15) + (5, 6) = (−35,
    // −9).
    plan.drag(1, QPoint(5, 6));
    QCOMPARE(f.integer(u"SELECT [LEFT] FROM DESK WHERE ID = 1"_s), 5);
    QCOMPARE(f.integer(u"SELECT [TOP] FROM DESK WHERE ID = 1"_s), 6);
}

void TestSeatingPlan::eightTurnsComeBackAndPersist()
{
    SeatingFixture f;
    f.desk(0, u"135"_s, 416, 32);
    f.desk(1, u"一号桌"_s, 100, 200);
    {
        Plan plan(f);
        QCOMPARE(plan.desk.stageItem()->angle(), 135);
        QStringList stored;
        for (int turn = 0; turn < 8; ++turn) {
            // Each turn adds 45° and wraps at 360 before storing. Starting from 135, the eighth
            // turn comes back to 135.
            plan.clickLink(0, u"LinkStageRotate"_s);
            stored << f.value(u"SELECT NAME FROM DESK WHERE ID = 0"_s).toString();
        }
        QCOMPARE(stored, (QStringList{u"180"_s, u"225"_s, u"270"_s, u"315"_s, u"0"_s, u"45"_s,
                                      u"90"_s, u"135"_s}));
        QCOMPARE(plan.desk.stageItem()->angle(), 135);
        // A ninth turn stores 180 before this window is destroyed, so the next window must start
        // from 180.
        plan.clickLink(0, u"LinkStageRotate"_s);
    }
    // A new window continues from the stored angle.
    Plan again(f);
    QCOMPARE(again.desk.stageItem()->angle(), 180);
    again.clickLink(0, u"LinkStageUpright"_s);
    QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 0"_s).toString(), u"0"_s);
    QCOMPARE(Pictures::Stage(again.desk.stageItem()->angle()), Pictures::StageUpright);
    again.clickLink(0, u"LinkStageCrosswise"_s);
    QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 0"_s).toString(), u"90"_s);
}

void TestSeatingPlan::hoverShowsOnlyThatPiecesLinks()
{
    SeatingFixture f;
    Plan plan(f);
    // Hovering a piece shows only its own links and raises it above the piece hovered before. Id 0
    // is the stage.
    plan.hover(2);
    QCOMPARE(plan.desk.hover(), 2);
    QVERIFY(plan.desk.tableItem(2)->link(u"DelUrl2"_s)->isVisible());
    QVERIFY(!plan.desk.tableItem(1)->link(u"DelUrl1"_s)->isVisible());
    const qreal front = plan.desk.tableItem(2)->zValue();
    plan.hover(0);
    QCOMPARE(plan.desk.hover(), 0);
    QVERIFY(!plan.desk.tableItem(2)->link(u"DelUrl2"_s)->isVisible());
    QVERIFY(plan.desk.stageItem()->link(u"LinkStageRotate"_s)->isVisible());
    plan.hover(1);
    QVERIFY(plan.desk.tableItem(1)->zValue() > front);
    // The empty plan hides everything.
    MoveMouse(plan.viewport(), plan.at(QPointF(1200, 700)));
    QCOMPARE(plan.desk.hover(), -1);
    QVERIFY(!plan.desk.tableItem(1)->link(u"DelUrl1"_s)->isVisible());
}

void TestSeatingPlan::addRenameRemove()
{
    SeatingFixture f;
    Plan plan(f);
    ScriptedDialogs dialogs;
    // These guests are written after the plan opened; the remove step below must still find them
    // through the store.
    f.guest(1, u"甲"_s, 5);
    f.guest(2, u"乙"_s, 5);
    f.guest(3, u"丙"_s, 3);

    // Adding: the name as typed, at the mouse; blanks add nothing.
    dialogs.expectInput(u"   "_s);
    // A blank name adds nothing, so the count stays at 7: six tables plus the stage.
    plan.desk.AddTableAt(plan.desk.frameGeometry().topLeft() + QPoint(379, 397));
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DESK"_s), 7);
    dialogs.expectInput(u" 贵宾桌"_s);
    // The name is stored untrimmed, leading space included. The mouse point minus (79, 97) gives
    // the stored place: 379 − 79 = 300 and 397 − 97 = 300.
    plan.desk.AddTableAt(plan.desk.frameGeometry().topLeft() + QPoint(379, 397));
    QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 7"_s).toString(), u" 贵宾桌"_s);
    QCOMPARE(f.integer(u"SELECT [LEFT] FROM DESK WHERE ID = 7"_s), 300);
    QCOMPARE(f.integer(u"SELECT [TOP] FROM DESK WHERE ID = 7"_s), 300);
    QVERIFY(plan.desk.tableItem(7));
    // Three at once, near the corner: stored as given, drawn at 0.
    plan.desk.AddThreeTablesAt(plan.desk.frameGeometry().topLeft() + QPoint(29, 37));
    QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 8"_s).toString(), u"桌子一"_s);
    QCOMPARE(f.integer(u"SELECT [LEFT] FROM DESK WHERE ID = 8"_s), -50);
    QCOMPARE(f.integer(u"SELECT [TOP] FROM DESK WHERE ID = 10"_s), 140);
    QCOMPARE(plan.desk.tableItem(8)->pos(), QPointF(0, 0));

    // Renaming (table 5, clear of the three just added): blank keeps the name, otherwise as typed.
    dialogs.expectInput(QString());
    // An empty answer keeps the default name of table 5.
    plan.clickLink(5, u"NameUrl5"_s);
    QCOMPARE(dialogs.shown().last().title, u"修改桌子命名"_s);
    QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 5"_s).toString(), u"同事桌"_s);
    dialogs.expectInput(u"舅舅家"_s);
    plan.clickLink(5, u"NameUrl5"_s);
    QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 5"_s).toString(), u"舅舅家"_s);
    QCOMPARE(plan.desk.tableItem(5)->nameText(), u"舅舅家"_s);

    // Removing: No keeps it; Yes removes it and unseats its guests only.
    dialogs.expect(DialogService::Kind::Confirm, false);
    plan.clickLink(5, u"DelUrl5"_s);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DESK WHERE ID = 5"_s), 1);
    dialogs.expect(DialogService::Kind::Confirm, true);
    plan.clickLink(5, u"DelUrl5"_s);
    QCOMPARE(dialogs.lastText(), u"是否真的要删除?"_s);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DESK WHERE ID = 5"_s), 0);
    QVERIFY(!plan.desk.tableItem(5));
    // Only guests of the removed table go back to 0; guest 3, at table 3, keeps its seat.
    QCOMPARE(f.deskOf(1), 0);
    QCOMPARE(f.deskOf(2), 0);
    QCOMPARE(f.deskOf(3), 3);
    // Every queued answer must have been used, so a box that never appeared fails the test.
    QVERIFY(dialogs.allShown());
}

void TestSeatingPlan::newTableTakesTheNextFreeId()
{
    SeatingFixture f;
    Plan plan(f);
    // Rows that arrive while the window is open (a restore) are never overwritten.
    f.desk(9, u"恢复的桌子"_s, 10, 10);
    // Tables 1 to 6 were loaded at opening, but row 9 arrived later. The new id follows the
    // highest stored id, 9 + 1 = 10, and row 9 is left alone.
    const qint64 id = plan.desk.AddTable(u"新桌"_s, 20, 20);
    QCOMPARE(id, 10);
    QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 9"_s).toString(), u"恢复的桌子"_s);
    QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 10"_s).toString(), u"新桌"_s);
}

void TestSeatingPlan::tableIdPastThirtyTwoBits_data()
{
    QTest::addColumn<PlanAction>("action");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("seats");

    const QString wide = u"5000000000|好友桌|100|300|0"_s;
    const QString cut = u"705032704|女方亲戚桌|600|300|0"_s;
    // Guest 1 sits at the wide table, guest 2 at the cut one, and guest 3 at none. Any mix-up
    // between the two ids would move a seat between these rows.
    const QStringList seats = {u"1|5000000000"_s, u"2|705032704"_s, u"3|0"_s};

    QTest::newRow("shown") << PlanAction(Nothing) << QStringList{cut, wide} << seats;
    QTest::newRow("renamed") << PlanAction(RenameWide)
                             << QStringList{cut, u"5000000000|远亲桌|100|300|0"_s} << seats;
    QTest::newRow("moved") << PlanAction(MoveWide)
                           << QStringList{cut, u"5000000000|好友桌|140|270|0"_s} << seats;
    QTest::newRow("sized") << PlanAction(SizeWide)
                           << QStringList{cut, u"5000000000|好友桌|100|300|8"_s} << seats;
    const QStringList third = {u"1|5000000000"_s, u"2|705032704"_s, u"3|5000000000"_s};
    QTest::newRow("guest seated") << PlanAction(SeatThirdAtWide) << QStringList{cut, wide} << third;
    // The groom's friend goes to the friends' table, away from the bride's relatives.
    QTest::newRow("seated automatically")
        << PlanAction(SeatAutomatically) << QStringList{cut, wide} << third;
    // Removing the wide table unseats guest 1 only; guest 2 keeps the cut table.
    QTest::newRow("removed") << PlanAction(RemoveWide) << QStringList{cut}
                             << QStringList{u"1|0"_s, u"2|705032704"_s, u"3|0"_s};
}

void TestSeatingPlan::tableIdPastThirtyTwoBits()
{
    QFETCH(PlanAction, action);
    QFETCH(QStringList, tables);
    QFETCH(QStringList, seats);
    SeatingFixture f;
    f.desk(0, u"90"_s, 416, 32);
    f.desk(kWideTable, u"好友桌"_s, 100, 300);
    f.desk(kCutTable, u"女方亲戚桌"_s, 600, 300);
    // The last two values give guests 1 and 3 the same side and relation, unlike guest 2. The
    // automatic proposal relies on this.
    f.guest(1, u"甲"_s, kWideTable, 1, 5);
    f.guest(2, u"乙"_s, kCutTable, 2, 2);
    f.guest(3, u"丙"_s, 0, 1, 5);
    Plan plan(f);
    ScriptedDialogs dialogs;
    action(plan, dialogs);
    // Every answer queued by the action must have been used.
    QVERIFY(dialogs.allShown());
    QCOMPARE(StoredTables(f), tables);
    QCOMPARE(StoredSeats(f), seats);
    // The plan shows what is stored: each table under its own id, name, place and guests (in
    // the order they came, which the guest dialog gives by name).
    SeatingStore store(f.db());
    const QHash<qint64, QStringList> seated = store.seatedNames();
    QList<qint64> ids;
    for (const DeskRow& row : store.tables()) {
        ids << row.id;
        const DeskTableItem* item = plan.desk.tableItem(row.id);
        QVERIFY(item);
        QCOMPARE(item->nameText(), row.name);
        QCOMPARE(item->pos(), QPointF(DrawnPosition(row.left, row.top)));
        // Both lists are sorted because only the set of names must match, not the order in which
        // they are shown.
        QStringList shown = GuestNamesOf(item->guestText());
        QStringList stored = seated.value(row.id);
        shown.sort();
        stored.sort();
        QCOMPARE(shown, stored);
    }
    // The plan must list exactly the stored tables, in store order, with no extra item left under
    // a cut id.
    QCOMPARE(plan.desk.tableIds(), ids);
}

void TestSeatingPlan::seatDialogOffersUnseatedAndOwnGuests()
{
    SeatingFixture f;
    f.desk(0, u"90"_s, 416, 32);
    f.desk(5, u"五号桌"_s, 100, 100);
    f.desk(6, u"六号桌"_s, 500, 100);
    f.guest(1, u"赵"_s, 0);
    f.guest(2, u"钱"_s, 5);
    f.guest(3, u"孙"_s, 6);
    // A null DESK is kept apart from 0. The assertions below expect this guest not to be offered.
    f.guest(4, u"李"_s, QVariant());
    f.guest(5, u"周"_s, 42); // a table that is gone: unseated
    Plan plan(f);
    QStringList offered;
    QList<bool> marked;
    // The names and marks are collected before Cancel, while the dialog is still open. The guard
    // rejects it if QTRY_VERIFY gives up.
    QTimer::singleShot(0, this, [&] {
        TFormDeskGuestSet* dialog = plan.desk.guestDialog();
        QTRY_VERIFY(dialog->isVisible());
        const auto close = qScopeGuard([dialog] { dialog->reject(); });
        for (int row = 0; row < dialog->model()->rowCount(); ++row) {
            offered << dialog->model()->index(row, DeskGuestModel::Name).data().toString();
            marked << dialog->model()->isSelected(row);
        }
        dialog->findChild<QPushButton*>(u"ButtonCancel"_s)->click();
    });
    plan.clickLink(5, u"SetUrl5"_s);
    // 赵 at 0, 钱 at this table and 周 at the gone table 42 are offered. 孙 at table 6 and 李 with a
    // null table are not. Only 钱 starts checked.
    QCOMPARE(offered.size(), 3);
    QCOMPARE(QSet<QString>(offered.begin(), offered.end()),
             (QSet<QString>{u"赵"_s, u"钱"_s, u"周"_s}));
    QCOMPARE(marked.count(true), 1);
    QCOMPARE(marked[offered.indexOf(u"钱"_s)], true);
}

void TestSeatingPlan::seatDialogWritesOnlyOnOk()
{
    SeatingFixture f;
    f.desk(0, u"90"_s, 416, 32);
    f.desk(5, u"五号桌"_s, 100, 100);
    f.guest(1, u"A"_s, 0);
    f.guest(2, u"B"_s, 0);
    f.guest(3, u"C"_s, 5);
    Plan plan(f);
    const QString before = plan.desk.tableItem(5)->guestText();

    // Clicks the check boxes of the named guests, then the button.
    auto markAndPress = [&](const QStringList& names, const QString& button) {
        // Names and button are copied into the timer lambda; plan and this are captured by
        // reference.
        QTimer::singleShot(0, this, [&, names, button] {
            TFormDeskGuestSet* dialog = plan.desk.guestDialog();
            QTRY_VERIFY(dialog->isVisible());
            auto close = qScopeGuard([dialog] { dialog->reject(); });
            QTableView* grid = dialog->grid();
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                const QModelIndex box = grid->model()->index(row, DeskGuestModel::Select);
                // Clicking a box toggles it, so a guest already at the table is taken off by
                // naming them.
                if (names.contains(grid->model()->index(row, DeskGuestModel::Name).data()))
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                      grid->visualRect(box).center());
            }
            close.dismiss();
            dialog->findChild<QPushButton*>(button)->click();
            // If the button left the dialog open, it is rejected so that clickLink can return.
            if (dialog->isVisible())
                dialog->reject();
        });
        plan.clickLink(5, u"SetUrl5"_s);
    };

    // Cancel writes nothing, even with every box changed.
    markAndPress({u"A"_s, u"B"_s, u"C"_s}, u"ButtonCancel"_s); // 取消
    QCOMPARE(f.deskOf(1), 0);
    QCOMPARE(f.deskOf(3), 5);
    QCOMPARE(plan.desk.tableItem(5)->guestText(), before);

    markAndPress({u"A"_s, u"B"_s}, u"ButtonOk"_s); // 确定
    QCOMPARE(f.deskOf(1), 5);
    QCOMPARE(f.deskOf(2), 5);
    QCOMPARE(plan.desk.tableItem(5)->guestText(), kIndent + u"A  B\r\n"_s + kIndent + u"C"_s);

    // Unchecking C sends C back to table 0. The two remaining names form one full line, which ends
    // in "\r\n".
    markAndPress({u"C"_s}, u"ButtonOk"_s);
    QCOMPARE(f.deskOf(3), 0);
    QCOMPARE(plan.desk.tableItem(5)->guestText(), kIndent + u"A  B\r\n"_s);
}

void TestSeatingPlan::seatDialogFiltersAndSendsToTheGuestList()
{
    SeatingFixture f;
    f.desk(0, u"90"_s, 416, 32);
    f.desk(5, u"五号桌"_s, 100, 100);
    f.desk(6, u"六号桌"_s, 500, 100);
    f.guest(1, u"同学甲"_s, 0, 1, 3);
    f.guest(2, u"朋友乙"_s, 0, 2, 5);
    f.guest(3, u"朋友丙"_s, 6, 2, 5);
    Plan plan(f);
    ScriptedDialogs dialogs;
    int guestWindows = 0;
    // The first hook stands for opening the guest list. It counts the openings and adds the
    // unseated guest 9, as the guest list would.
    plan.desk.setHooks({[&](QWidget*) {
                            ++guestWindows;
                            f.guest(9, u"新客人"_s, 0);
                        },
                        {}});

    // The relation filter lists the relations offered and cuts the list to one.
    QStringList relations;
    int shownAfterFilter = -1;
    QTimer::singleShot(0, this, [&] {
        TFormDeskGuestSet* dialog = plan.desk.guestDialog();
        QTRY_VERIFY(dialog->isVisible());
        const auto close = qScopeGuard([dialog] { dialog->reject(); });
        auto* header = qobject_cast<FilterHeader*>(dialog->grid()->horizontalHeader());
        relations = header->filterValues(DeskGuestModel::Relation);
        // Only 同学甲 has that relation among the guests offered for table 5, so one row is left.
        header->chooseFilter(DeskGuestModel::Relation, u"同学"_s);
        shownAfterFilter = dialog->grid()->model()->rowCount();
    });
    plan.clickLink(5, u"SetUrl5"_s);
    QCOMPARE(relations, (QStringList{u"朋友"_s, u"同学"_s}));
    QCOMPARE(shownAfterFilter, 1);

    // With nobody to offer, the dialog says so and opens the guest list, then reads again.
    f.exec(u"UPDATE GUEST SET DESK = 6"_s);
    dialogs.expect(DialogService::Kind::Info);
    int offeredAfter = -1;
    QTimer::singleShot(0, this, [&] {
        TFormDeskGuestSet* dialog = plan.desk.guestDialog();
        QTRY_VERIFY(dialog->isVisible());
        const auto close = qScopeGuard([dialog] { dialog->reject(); });
        QTRY_COMPARE(guestWindows, 1);
        offeredAfter = dialog->model()->rowCount();
    });
    plan.clickLink(5, u"SetUrl5"_s);
    QCOMPARE(dialogs.lastText(),
             u"当前没有客人可选，您还未录入客人或是所有客人已经安排到其它桌上了，"
             u"点击确定添加新的客人"_s);
    QCOMPARE(offeredAfter, 1);
}

// The table guest dialog's model and its filter, checked by Qt's model tester through every
// change: choosing the table, marks, the save, guests added and removed elsewhere, filters.
void TestSeatingPlan::seatModelKeepsTheItemModelContract()
{
    using Mode = QAbstractItemModelTester::FailureReportingMode;
    SeatingFixture f;
    f.desk(0, u"90"_s, 416, 32);
    f.desk(5, u"五号桌"_s, 100, 100);
    f.desk(6, u"六号桌"_s, 500, 100);
    f.guest(1, u"赵"_s, 0, 1, 5);
    f.guest(2, u"钱"_s, 5, 2, 3);
    f.guest(3, u"孙"_s, 6, 1, 3);
    f.guest(4, u"李"_s, 0, 2, 1);
    DeskGuestModel model(f.db());
    // The tester checks the model's signals and indexes after every change. QtTest mode turns a
    // broken rule into a failure of this test.
    QAbstractItemModelTester tester(&model, Mode::QtTest);
    DeskGuestFilter filter;
    filter.setSourceModel(&model);
    QAbstractItemModelTester filterTester(&filter, Mode::QtTest);

    model.setDesk(5);
    // Table 5 offers 赵 and 李 at 0 and 钱 at 5, which is three rows; 孙 at 6 is not offered.
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.setData(model.index(0, DeskGuestModel::Select), int(Qt::Checked),
                          Qt::CheckStateRole));
    model.setSelected(1, true);
    model.setSelected(2, false);
    // Marks are kept only in the model until save, which writes them and clears hasChanges.
    QVERIFY(model.hasChanges());
    model.save();
    QVERIFY(!model.hasChanges());

    // By the last fixture value, 钱 is the one guest with relation 3. Adding side 1 leaves none,
    // because 钱's side is 2. The side filter is then cleared.
    filter.setColumnFilter(DeskGuestModel::Relation, GuestCodes::RelationText(3));
    QCOMPARE(filter.rowCount(), 1);
    filter.setColumnFilter(DeskGuestModel::Side, GuestCodes::SideText(1));
    QCOMPARE(filter.rowCount(), 0);
    filter.setColumnFilter(DeskGuestModel::Side, QString());

    // Guests added and removed by the guest list arrive with the next reload.
    f.guest(7, u"吴"_s, 0, 1, 3);
    f.exec(u"DELETE FROM GUEST WHERE ID = 2"_s);
    model.reload();
    // After the reload, 赵, 李 and the new 吴 are offered; 钱 is gone. Relation 3 now matches only 吴.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(filter.rowCount(), 1);

    model.setDesk(6);
    // Switching tables reloads the marks, so 孙, seated at 6, comes back marked.
    QCOMPARE(model.selectedNames(), QStringList{u"孙"_s});
    filter.setColumnFilter(DeskGuestModel::Relation, QString());
    QCOMPARE(filter.rowCount(), model.rowCount());
}

void TestSeatingPlan::helpWindowAddsTables()
{
    SeatingFixture f;
    Plan plan(f);
    ScriptedDialogs dialogs;
    // LinkAddTable asks for one name and stores the new table as id 7. LinkAddTables adds ids 8 to
    // 10 without asking, giving 10 tables in all.
    dialogs.expectInput(u"主桌"_s);
    QTest::mouseClick(plan.desk.helpWindow()->findChild<QPushButton*>(u"LinkAddTable"_s),
                      Qt::LeftButton);
    QCOMPARE(dialogs.shown().last().title, u"新加桌子"_s);
    QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 7"_s).toString(), u"主桌"_s);
    QTest::mouseClick(plan.desk.helpWindow()->findChild<QPushButton*>(u"LinkAddTables"_s),
                      Qt::LeftButton);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DESK WHERE ID BETWEEN 8 AND 10"_s), 3);
    QCOMPARE(plan.desk.tableIds().size(), 10);
}

void TestSeatingPlan::autoSeatingShowsProposalAndWritesOnOk()
{
    SeatingFixture f;
    f.desk(0, u"90"_s, 416, 32);
    f.desk(1, u"一号桌"_s, 100, 100);
    f.desk(2, u"二号桌"_s, 500, 100);
    f.guest(1, u"张三"_s, 2);
    f.guest(2, u"张三的爱人"_s, 0);
    f.guest(3, u"李四"_s, 0, 2, 3);
    Plan plan(f);

    auto* button = plan.desk.findChild<QPushButton*>(u"ButtonAutoSeat"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    // The proposal is only shown. It puts 张三的爱人 at table 2, where 张三 sits, and 李四 at table 1, and
    // stores nothing until OK.
    QVERIFY(plan.desk.hasProposal());
    QCOMPARE(plan.desk.tableItem(2)->proposedNames(), QStringList{u"张三的爱人"_s});
    QCOMPARE(plan.desk.tableItem(1)->proposedNames(), QStringList{u"李四"_s});
    QCOMPARE(f.deskOf(2), 0);

    // "取消" drops it; nothing was written.
    QTest::mouseClick(plan.desk.findChild<QPushButton*>(u"ButtonProposalCancel"_s), Qt::LeftButton);
    QVERIFY(!plan.desk.hasProposal());
    QVERIFY(plan.desk.tableItem(2)->proposedNames().isEmpty());
    QCOMPARE(f.deskOf(2), 0);

    // With one seat a table, the companion cannot join his full table: he takes the empty one
    // and 李四 is left for a table still to come.
    QTest::mouseClick(button, Qt::LeftButton);
    // Changing the capacity recomputes the shown proposal. Table 2 is full with 张三 alone, so the
    // companion moves to the empty table 1, and 李四 has no seat left.
    plan.desk.findChild<QSpinBox*>(u"SpinCapacity"_s)->setValue(1);
    QVERIFY(plan.desk.tableItem(2)->proposedNames().isEmpty());
    QCOMPARE(plan.desk.tableItem(1)->proposedNames(), QStringList{u"张三的爱人"_s});
    QVERIFY(plan.desk.findChild<QLabel*>(u"LabelProposal"_s)->text().contains(u"还有 1 位客人"_s));
    QTest::mouseClick(plan.desk.findChild<QPushButton*>(u"ButtonProposalOk"_s), Qt::LeftButton);
    QVERIFY(!plan.desk.hasProposal());
    // OK writes only the proposed seat. It also stores the capacity under DESK_CAPACITY, and it
    // clears the proposal marks from the table.
    QCOMPARE(f.deskOf(2), 1);
    QCOMPARE(f.deskOf(3), 0);
    QCOMPARE(
        f.value(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'DESK_CAPACITY'"_s).toString(),
        u"1"_s);
    QCOMPARE(plan.desk.tableItem(1)->guestText(), kIndent + u"张三的爱人"_s);
    QVERIFY(plan.desk.tableItem(1)->proposedNames().isEmpty());
}

void TestSeatingPlan::mainWindowWaitsHidden()
{
    SeatingFixture f;
    QWidget main;
    main.show();
    // As the main window keeps it: a window of its own, owned by the main window.
    auto* desk = new TFormDesk(f.db(), &main);
    desk->Open(&main);
    QVERIFY(desk->isVisible());
    QVERIFY(desk->helpWindow()->isVisible());
    QVERIFY(!main.isVisible());
    // Closing by button hides both the desk and the help window and shows main again. Plain
    // close() below does the same.
    QTest::mouseClick(desk->findChild<QPushButton*>(u"ButtonClose"_s), Qt::LeftButton);
    QVERIFY(!desk->isVisible());
    QVERIFY(!desk->helpWindow()->isVisible());
    QVERIFY(main.isVisible());
    // The next opening finds everything again.
    desk->Open(&main);
    QVERIFY(desk->isVisible());
    // Reopening reads the store again, and the six default tables written at the first opening are
    // all found.
    QCOMPARE(desk->tableIds().size(), 6);
    QVERIFY(!main.isVisible());
    desk->close();
    QVERIFY(main.isVisible());
}

QTEST_MAIN(TestSeatingPlan)
#include "tst_seatingplan.moc"
