// Faults of the task pane as the main window shows it: a portal page marked empty, a date cell
// emptied from the keyboard, and the one money rule of the totals row and the printout.
#include "MainFixture.h"
#include "tasks/TaskBrowser.h"
#include "tasks/TaskGrid.h"
#include "tasks/TaskPane.h"
#include "tasks/TaskScheduleReport.h"
#include "widgets/Delegates.h"

#include <QDateEdit>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TaskBrowserState::Step)

class TestTaskPaneFaults : public QObject
{
    Q_OBJECT

private slots:
    void emptyPageStaysHiddenOnRefocus();
    void dateCellClearedFromKeyboard_data();
    void dateCellClearedFromKeyboard();
    void negativeAmountsReadAlike();
};

// The page of a task is loaded once; focusing the task again must remember that the portal
// marked it empty instead of showing an empty pane.
void TestTaskPaneFaults::emptyPageStaysHiddenOnRefocus()
{
    using Step = TaskBrowserState::Step;
    TaskBrowserState state;
    QCOMPARE(state.focus(u"http://p/empty"_s), Step::Load);
    QCOMPARE(state.loadFinished(true, u"http://p/empty"_s, u"<p><!--EMPTY--></p>"_s), Step::Hide);
    QCOMPARE(state.focus(QString()), Step::Hide); // a task without a page
    QCOMPARE(state.focus(u"http://p/empty"_s), Step::Hide);
    // A page with content still shows again without a new load.
    QCOMPARE(state.focus(u"http://p/full"_s), Step::Load);
    QCOMPARE(state.loadFinished(true, u"http://p/full"_s, u"<p>内容</p>"_s), Step::Show);
    QCOMPARE(state.focus(u"http://p/full"_s), Step::Show);
}

void TestTaskPaneFaults::dateCellClearedFromKeyboard_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");
    QTest::newRow("start date, Delete")
        << int(TaskModel::BeginDate) << int(Qt::Key_Delete) << u"BEGIN_DATE"_s;
    QTest::newRow("end date, Backspace")
        << int(TaskModel::EndDate) << int(Qt::Key_Backspace) << u"END_DATE"_s;
}

// The user goes to a date cell of the full layout and presses Delete or Backspace: the stored
// date becomes NULL and the cell shows nothing.
void TestTaskPaneFaults::dateCellClearedFromKeyboard()
{
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(QString, field);
    MainFixture f;
    f.prepare = [&] {
        f.exec(u"INSERT INTO TASK (ID, NAME, ITEM_ID, DEFINE_ID, BEGIN_DATE, END_DATE) VALUES "
               "(1, '预订酒店', 30, 1, '2008-03-01', '2008-03-15')"_s);
    };
    TFormMain& window = f.create();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.findChild<QLabel*>(u"ImageEar"_s), Qt::LeftButton);
    TaskGrid* grid = window.taskPane()->grid();
    QTRY_VERIFY(grid->isVisible() && grid->columnWidth(column) > 0);
    QApplication::setActiveWindow(&window);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, column));
    // The cell opens its date editor as it becomes current, and the key goes there.
    QTRY_VERIFY(qobject_cast<QDateEdit*>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    grid->setCurrentIndex(grid->model()->index(0, TaskModel::Name)); // leaves the cell
    QTRY_VERIFY(f.value(u"SELECT %1 FROM TASK WHERE ID = 1"_s.arg(field)).isNull());
    QCOMPARE(grid->model()->index(0, column).data().toString(), QString());
}

// One rule for a negative amount: the totals row of the grid and the printed schedule both
// put the sign after the currency mark.
void TestTaskPaneFaults::negativeAmountsReadAlike()
{
    MainFixture f;
    f.prepare = [&] {
        f.exec(u"INSERT INTO TASK (ID, NAME, ITEM_ID, DEFINE_ID, BUDGET, FACT) VALUES "
               "(1, '退还定金', 30, 1, -12345000, -10000)"_s);
    };
    TFormMain& window = f.create();
    const auto* totals = window.taskPane()->findChild<SummaryRow*>(u"PanelTotals"_s);
    QVERIFY(totals);
    QCOMPARE(totals->value(0), u"￥-1,234.50"_s);
    QCOMPARE(totals->value(1), u"￥-1.00"_s);
    const RenderedReport printed =
        TaskScheduleReport::render(f.data.database(), TaskFilter::All, QDate(2008, 4, 1));
    QVERIFY(printed.pages.first().find(u"￥-1,234.50"_s));
}

QTEST_MAIN(TestTaskPaneFaults)
#include "tst_taskpanefaults.moc"
