// The seating plan, its help window, its table guest dialog and its seating proposal name
// every control for a screen reader (the keyboard's focus included); and, for looking at
// them under a real X server, a banquet of eight tables with guests seated, saved as pictures in
// both skins.
#include "ScriptedDialogs.h"
#include "SeatingFixture.h"
#include "Shots.h"
#include "Unnamed.h"
#include "guests/DeskItems.h"
#include "guests/TFormDesk.h"
#include "guests/TFormDeskGuestSet.h"
#include "guests/TFormDeskHelp.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Opens one window of the plan and gives it back (the plan itself, or one it opens).
using WindowOpener = std::function<QWidget*(TFormDesk&)>;

QWidget* PlanItself(TFormDesk& desk)
{
    return &desk;
}

QWidget* HelpWindow(TFormDesk& desk)
{
    return desk.helpWindow();
}

// "设置客人" of table 3, as its link opens it (without waiting in exec).
QWidget* TableGuests(TFormDesk& desk)
{
    TFormDeskGuestSet* dialog = desk.guestDialog();
    dialog->SetTable(3);
    dialog->show();
    return dialog;
}

// "自动安排座位": the proposal panel over the plan.
QWidget* Proposal(TFormDesk& desk)
{
    desk.AutoSeatClick();
    return &desk;
}

// The mouse over table 1: its links show over its picture, beside its guests.
QWidget* HoveredTable(TFormDesk& desk)
{
    QWidget* viewport = desk.view()->viewport();
    const QPoint at = desk.view()->mapFromScene(desk.piece(1)->mapToScene(QPointF(5, 5)));
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    return &desk;
}

// Table 1 focused from the keyboard: its dashed ring and its links.
QWidget* FocusedTable(TFormDesk& desk)
{
    // The focus of a piece shows in an active window only (once the help window has settled).
    QTest::qWait(300);
    desk.activateWindow();
    if (!QTest::qWaitForWindowActive(&desk))
        qWarning("the plan did not become active");
    desk.view()->setFocus(Qt::TabFocusReason);
    desk.piece(1)->setFocus(Qt::TabFocusReason);
    return &desk;
}

// A banquet: the stage on top, eight tables in two rows, each side's relatives, friends and
// colleagues seated, a few guests still without a table.
void FillBanquet(SeatingFixture& f)
{
    f.desk(0, u"90"_s, 620, 40);
    const QStringList tables = {u"父母桌"_s, u"男方亲戚桌"_s, u"女方亲戚桌"_s, u"同学桌"_s,
                                u"同事桌"_s, u"好友桌"_s,     u"男方同事桌"_s, u"女方好友桌"_s};
    for (int i = 0; i < tables.size(); ++i)
        f.desk(i + 1, tables.at(i), 250 + (i % 4) * 260, 180 + (i / 4) * 220);
    const QStringList surnames = {u"张"_s, u"李"_s, u"王"_s, u"赵"_s, u"陈"_s,  u"刘"_s,
                                  u"杨"_s, u"黄"_s, u"周"_s, u"吴"_s, u"欧阳"_s};
    const QStringList given = {u"伟"_s, u"芳"_s, u"秀英"_s, u"敏"_s, u"静"_s, u"小明"_s};
    int id = 1;
    for (int table = 1; table <= tables.size(); ++table) {
        const int seated = 4 + table % 5; // four to eight at a table
        for (int seat = 0; seat < seated; ++seat, ++id)
            f.guest(id, surnames.at(id % surnames.size()) + given.at(seat % given.size()), table,
                    1 + table % 2, table % 7);
    }
    for (int unseated = 0; unseated < 6; ++unseated, ++id)
        f.guest(id, surnames.at(unseated) + u"家宝"_s, 0, 2, 4);
}

} // namespace

Q_DECLARE_METATYPE(WindowOpener)

class TestSeatingAccess : public QObject
{
    Q_OBJECT

private slots:
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void screenshots_data() { everyControlIsNamed_data(); }
    void screenshots();
};

void TestSeatingAccess::everyControlIsNamed_data()
{
    QTest::addColumn<WindowOpener>("open");
    QTest::newRow("座席安排") << WindowOpener(PlanItself);
    QTest::newRow("座席安排帮助") << WindowOpener(HelpWindow);
    QTest::newRow("设置客人") << WindowOpener(TableGuests);
    QTest::newRow("自动安排座位") << WindowOpener(Proposal);
    QTest::newRow("桌子链接") << WindowOpener(HoveredTable);
    QTest::newRow("键盘焦点") << WindowOpener(FocusedTable);
}

void TestSeatingAccess::everyControlIsNamed()
{
    QFETCH(WindowOpener, open);
    SeatingFixture fixture;
    FillBanquet(fixture);
    ScriptedDialogs dialogs;
    TFormDesk desk(fixture.db());
    desk.show();
    desk.Prepare();
    QWidget* window = open(desk);
    QCOMPARE(UnnamedControls(window).join(u", "_s), QString());
}

// The plan opened as the main window opens it (covering the screen, the help window beside
// it), in both skins: the whole screen saved to VELAMO_SHOTS_DIR as
// "seating_<row>_skin<n>.png" (run under Xvfb at 1366x768, and with QT_SCALE_FACTOR=2).
void TestSeatingAccess::screenshots()
{
    SKIP_WITHOUT_SHOTS_DIR();
    QFETCH(WindowOpener, open);
    SeatingFixture fixture;
    FillBanquet(fixture);
    ScriptedDialogs dialogs;
    TFormDesk desk(fixture.db());
    desk.Open(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&desk));
    QWidget* window = open(desk);
    window->raise();
    const Shots shots(u"seating"_s);
    const QString row = QString::fromUtf8(QTest::currentDataTag());
    QVERIFY(shots.screenInBothSkins(row));
    // The seating chart as it prints, proposals and links included when the row shows them.
    desk.CaptureChart().save(shots.path(u"seating_%1_chart.png"_s.arg(row)));
    desk.helpWindow()->hide();
}

QTEST_MAIN(TestSeatingAccess)
#include "tst_seatingaccess.moc"
