/*
 * Tests the task pane at two levels. Data-driven rows check the pure helpers: action resolution,
 * countdown text, name joining and the browser pane's step machine. The pane, grid, proxies and
 * model are then run against a TaskFixture database seeded by addThree. Scripted dialogs stand in
 * for message boxes, and database queries confirm what each edit, delete or rebuild wrote. Several
 * tests click grid cells, so those tests show and size the pane first to give the cells real
 * geometry.
 */
#include "ScriptedDialogs.h"
#include "TaskFixture.h"
#include "tasks/TaskBrowser.h"
#include "tasks/TaskGrid.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskPane.h"
#include "tasks/TaskRules.h"
#include "widgets/FilterHeader.h"
#include "widgets/Shell.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>

using namespace Qt::StringLiterals;

// These declarations let both enums serve as QTest data columns and let TaskAction be read back
// from the QVariant arguments of windowRequested.
Q_DECLARE_METATYPE(TaskAction)
Q_DECLARE_METATYPE(TaskBrowserState::Step)

class TestTasks : public QObject
{
    Q_OBJECT

private slots:
    void actionOfGo_data();
    void actionOfGo();
    void countdown_data();
    void countdown();
    void personNames_data();
    void personNames();
    void browserPane();

    void gridInCatalogueOrder();
    void openFilterThenTickDone();
    void amountEditPostsAndTotals();
    void editOfATaskDeletedMeanwhileSaysSo_data();
    void editOfATaskDeletedMeanwhileSaysSo();
    void categoryFilterList();
    void cursorKeepsItsTask_data();
    void cursorKeepsItsTask();
    void deleteTaskClearsCatalogueEntry();
    void deleteFromEmptyListInforms();
    void rebuildAfterPreparerIsGone();
    void rebuildShortensLongNames();
    void actionCellOpensWindowOrPortal();
    void countdownLabel();
    void pendingEditPostedAtClose();
    void modelKeepsTheItemModelContract();

private:
    // Seeds tasks 1 to 3. Several tests depend on their ids, define ids, amounts and statuses.
    static void addThree(TaskFixture& f);
    // The box name must match a child QLineEdit of the pane, because the result of findChild is
    // used without a check.
    static QString text(TaskPane& pane, const QString& box)
    {
        return pane.findChild<QLineEdit*>(box)->text();
    }
};

void TestTasks::actionOfGo_data()
{
    QTest::addColumn<QString>("go");
    QTest::addColumn<TaskAction>("action");
    QTest::newRow("empty") << QString() << TaskAction::None;
    QTest::newRow("almanac") << u"do://FormSelectDate"_s << TaskAction::SelectDate;
    QTest::newRow("seating") << u"do://FormDesk"_s << TaskAction::Desk;
    QTest::newRow("cash") << u"do://FormCash"_s << TaskAction::Cash;
    QTest::newRow("budget") << u"do://FormBudget"_s << TaskAction::Budget;
    QTest::newRow("guests") << u"do://FormGuest"_s << TaskAction::Guest;
    QTest::newRow("dispatch") << u"do://FormDispatch"_s << TaskAction::Dispatch;
    QTest::newRow("lower case is a portal page") << u"do://formdesk"_s << TaskAction::Portal;
    QTest::newRow("trailing blank") << u"do://FormDesk "_s << TaskAction::Portal;
    QTest::newRow("portal path") << u"/album/"_s << TaskAction::Portal;
}

void TestTasks::actionOfGo()
{
    QFETCH(QString, go);
    QFETCH(TaskAction, action);
    QCOMPARE(ResolveTaskAction(go), action);
}

// The count is the number of days from today to the stored date: 100 days before gives 100 and the
// day itself gives 0. From the day after, the label switches to the plain date form.
void TestTasks::countdown_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("label");
    const QDate wedding(2008, 4, 1);
    QTest::newRow("hundred days before")
        << u"2008-04-01"_s << wedding.addDays(-100) << u"至新婚日期2008-04-01 还有100天"_s;
    QTest::newRow("on the day") << u"2008-04-01"_s << wedding << u"至新婚日期2008-04-01 还有0天"_s;
    QTest::newRow("day after") << u"2008-04-01"_s << wedding.addDays(1)
                               << u"新婚日期：2008-04-01"_s;
    // An empty or unparsable stored value yields an empty label, which the pane uses to hide it.
    QTest::newRow("no date hides") << QString() << wedding << QString();
    QTest::newRow("not a date hides") << u"2008-4-1x"_s << wedding << QString();
}

void TestTasks::countdown()
{
    QFETCH(QString, stored);
    QFETCH(QDate, today);
    QFETCH(QString, label);
    QCOMPARE(CountdownText(stored, today), label);
}

// Names are joined with "; ". Each separator adds two characters toward the limit of 50 that
// personNames checks.
void TestTasks::personNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    const QString ten = u"一二三四五六七八九十"_s;
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("two") << QStringList{u"张三"_s, u"李四"_s} << u"张三; 李四"_s;
    // 4 × 10 + 3 × 2 = 46: fits
    QTest::newRow("fits") << QStringList{ten, ten, ten, ten}
                          << QStringList{ten, ten, ten, ten}.join(u"; "_s);
    // 5 × 10 + 4 × 2 = 58: the fifth name is dropped at its boundary
    QTest::newRow("cut at a name") << QStringList{ten, ten, ten, ten, ten}
                                   << QStringList{ten, ten, ten, ten}.join(u"; "_s) + u"…"_s;
    // A single name of 50 characters leaves no room for the ellipsis. It is cut to 49 characters
    // plus "…", which makes exactly 50, and the second name never appears.
    QTest::newRow("first name too long")
        << QStringList{ten.repeated(5), u"李四"_s} << ten.repeated(5).left(49) + u"…"_s;
}

void TestTasks::personNames()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    const QString joined = JoinPersonNames(names);
    QCOMPARE(joined, text);
    // The limit of 50 includes the ellipsis.
    QVERIFY(joined.size() <= 50);
}

// Traces one pane through its steps. An empty focus hides the pane and a new address asks for a
// load. A load that starts hides the pane, and a successful finish on the focused address shows
// it. Focusing that same address again shows the pane at once, with no new load.
void TestTasks::browserPane()
{
    using Step = TaskBrowserState::Step;
    TaskBrowserState state;
    QCOMPARE(state.focus(QString()), Step::Hide);
    QCOMPARE(state.focus(u"http://p/a"_s), Step::Load);
    QCOMPARE(state.loadStarted(), Step::Hide);
    QCOMPARE(state.loadFinished(true, u"http://p/a"_s, u"<p>a</p>"_s), Step::Show);
    QCOMPARE(state.focus(u"http://p/a"_s), Step::Show);
    // A marked page never shows, whichever task is focused.
    QCOMPARE(state.loadFinished(true, u"http://p/a"_s, u"<p><!--EMPTY--></p>"_s), Step::Hide);
    // A finished load with no address hides the pane.
    QCOMPARE(state.loadFinished(true, QString(), u"<p>a</p>"_s), Step::Hide);
    // Focus moved on while the page loaded: the pane waits for the next page.
    QCOMPARE(state.loadFinished(true, u"http://p/b"_s, u"<p>a</p>"_s), Step::Keep);
    // A failed load changes nothing, even when it is for the focused address.
    QCOMPARE(state.loadFinished(false, u"http://p/a"_s, u"<p>a</p>"_s), Step::Keep);
}

// Define ids 30, 10 and 20 give a catalogue order of task 2, task 3, task 1. Tasks 2 and 3 share
// item 30 and task 1 has item 20. Only task 2 starts done.
void TestTasks::addThree(TaskFixture& f)
{
    // Inserted out of catalogue order on purpose.
    f.addTask({1, u"购买婚戒"_s, 20, 30, u"8000"_s, u"7999.5"_s, 0});
    // Task 2's action is a portal path and task 3's is a window address. Later tests click these
    // cells.
    f.addTask({2, u"拍婚纱照"_s, 30, 10, u"5000"_s, u"0"_s, 1, u"/album/"_s, 2});
    f.addTask({3, u"预订酒店"_s, 30, 20, u"-12.25"_s, u"100"_s, 0, u"do://FormBudget"_s, 1});
}

// Checks that the grid shows tasks in catalogue order, that its totals are right and that header
// clicks sort it.
void TestTasks::gridInCatalogueOrder()
{
    TaskFixture f;
    addThree(f);
    TaskPane pane(f.db());
    pane.ReloadTasks();
    QStringList names;
    // visibleSourceRows maps the grid's proxy rows back to model rows, so the names come out in
    // display order.
    for (int row : pane.grid()->visibleSourceRows())
        names << pane.model()->task(row).name;
    QCOMPARE(names, (QStringList{u"拍婚纱照"_s, u"预订酒店"_s, u"购买婚戒"_s}));
    // The budget total is 8000 + 5000 − 12.25 = 12987.75; the negative budget is included.
    QCOMPARE(text(pane, u"EditBudgetTotal"_s), u"￥12,987.75"_s);
    // The fact total is 7999.5 + 0 + 100 = 8099.50.
    QCOMPARE(text(pane, u"EditFactTotal"_s), u"￥8,099.50"_s);

    // A header click sorts by that column; the name column's header restores catalogue order.
    pane.setCompact(false);
    pane.grid()->horizontalHeader()->sectionClicked(TaskModel::Budget);
    // Sorting by budget puts the lowest, −12.25, first.
    QCOMPARE(pane.model()->task(pane.grid()->visibleSourceRows().first()).name, u"预订酒店"_s);
    pane.grid()->horizontalHeader()->sectionClicked(TaskModel::Name);
    QCOMPARE(pane.model()->task(pane.grid()->visibleSourceRows().first()).name, u"拍婚纱照"_s);
}

// Checks the open, done and all status buttons, and that ticking a task done moves it out of the
// open view.
void TestTasks::openFilterThenTickDone()
{
    TaskFixture f;
    addThree(f);
    TaskPane pane(f.db());
    // The pane is shown and sized so that visualRect returns real cell positions for the mouse
    // clicks.
    pane.resize(600, 400);
    pane.show();
    pane.ReloadTasks();
    QTest::mouseClick(pane.findChild<QPushButton*>(u"ButtonOpen"_s), Qt::LeftButton);
    // Open shows the tasks with status 0, tasks 1 and 3.
    QCOMPARE(pane.grid()->model()->rowCount(), 2);
    const QString budgetBefore = text(pane, u"EditBudgetTotal"_s);

    // Tick the done box of the first row shown (预订酒店, catalogue order).
    TaskGrid* grid = pane.grid();
    const QRect cell = grid->visualRect(grid->model()->index(0, TaskModel::Done));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The click writes status 1 to the database immediately.
    QCOMPARE(f.value(u"SELECT STATUS FROM TASK WHERE ID = 3").toInt(), 1);
    // The task now done leaves the open view, so only one row remains.
    QCOMPARE(grid->model()->rowCount(), 1);
    // The budget total stays the same when a task is ticked done and drops out of the view.
    QCOMPARE(text(pane, u"EditBudgetTotal"_s), budgetBefore);

    QTest::mouseClick(pane.findChild<QPushButton*>(u"ButtonDone"_s), Qt::LeftButton);
    // Done shows tasks 2 and 3, and All shows all three.
    QCOMPARE(grid->model()->rowCount(), 2);
    QTest::mouseClick(pane.findChild<QPushButton*>(u"ButtonAll"_s), Qt::LeftButton);
    QCOMPARE(grid->model()->rowCount(), 3);
}

void TestTasks::amountEditPostsAndTotals()
{
    TaskFixture f;
    addThree(f);
    TaskPane pane(f.db());
    pane.ReloadTasks();
    QAbstractItemModel* grid = pane.grid()->model();
    // Row 2 in catalogue order is task 1.
    QVERIFY(grid->setData(grid->index(2, TaskModel::Fact), u"0.1"_s, Qt::EditRole));
    // An input of 0.1 is stored as 1000, so FACT holds ten-thousandths: 0.1 × 10000 = 1000.
    QCOMPARE(f.value(u"SELECT FACT FROM TASK WHERE ID = 1").toLongLong(), 1000);
    // The fact total becomes 0.1 + 0 + 100 = 100.10.
    QCOMPARE(text(pane, u"EditFactTotal"_s), u"￥100.10"_s);
    // An amount with five decimals is finer than the stored scale, so it is refused and the
    // earlier 1000 stays.
    QVERIFY(!grid->setData(grid->index(2, TaskModel::Fact), u"1.23456"_s, Qt::EditRole));
    QCOMPARE(f.value(u"SELECT FACT FROM TASK WHERE ID = 1").toLongLong(), 1000);

    // Dates and remarks are written too; an over-long remark is refused with the engine's text.
    QVERIFY(grid->setData(grid->index(0, TaskModel::BeginDate), QDate(2008, 3, 1), Qt::EditRole));
    QCOMPARE(f.value(u"SELECT BEGIN_DATE FROM TASK WHERE ID = 2").toString(), u"2008-03-01"_s);
    ScriptedDialogs dialogs;
    dialogs.expect(DialogService::Kind::Warning);
    // A remark of 51 characters is refused. The warning quotes the engine's message, which names
    // the REMARK column, and the stored remark stays empty.
    QVERIFY(!grid->setData(grid->index(0, TaskModel::Remark), u"长"_s.repeated(51), Qt::EditRole));
    QVERIFY(dialogs.lastText().contains(u"REMARK"_s));
    QCOMPARE(f.value(u"SELECT REMARK FROM TASK WHERE ID = 2").toString(), QString());
}

// Each row edits one column through the role the grid uses for it. The last column gives the typed
// value as the warning should render it: a date as ISO text and an unchecked box as its status
// word.
void TestTasks::editOfATaskDeletedMeanwhileSaysSo_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("shown"); // the typed value as the message shows it

    QTest::newRow("remark") << int(TaskModel::Remark) << QVariant(u"婚纱要白色"_s)
                            << int(Qt::EditRole) << u"婚纱要白色"_s;
    QTest::newRow("actual cost") << int(TaskModel::Fact) << QVariant(u"1234.5"_s)
                                 << int(Qt::EditRole) << u"1234.5"_s;
    QTest::newRow("date") << int(TaskModel::BeginDate) << QVariant(QDate(2027, 3, 1))
                          << int(Qt::EditRole) << u"2027-03-01"_s;
    QTest::newRow("done") << int(TaskModel::Done) << QVariant(int(Qt::Unchecked))
                          << int(Qt::CheckStateRole) << u"未完成"_s;
}

void TestTasks::editOfATaskDeletedMeanwhileSaysSo()
{
    QFETCH(int, column);
    QFETCH(QVariant, typed);
    QFETCH(int, role);
    QFETCH(QString, shown);
    TaskFixture f;
    addThree(f);
    TaskPane pane(f.db());
    pane.ReloadTasks();
    QAbstractItemModel* grid = pane.grid()->model();
    // This confirms that row 0 is task 2 before the database row is deleted behind the model's
    // back.
    QCOMPARE(grid->index(0, TaskModel::Name).data().toString(), u"拍婚纱照"_s);
    f.exec(u"DELETE FROM TASK WHERE ID = 2"); // another window deleted it meanwhile

    ScriptedDialogs dialogs;
    dialogs.expect(DialogService::Kind::Warning);
    // The edit fails because its row is gone, and the warning must name both the deletion and the
    // typed value.
    QVERIFY(!grid->setData(grid->index(0, column), typed, role));
    QVERIFY2(dialogs.lastText().contains(u"已被其他窗口删除"_s), qPrintable(dialogs.lastText()));
    QVERIFY2(dialogs.lastText().contains(shown), qPrintable(dialogs.lastText()));
    // The grid shows what the database holds.
    QTRY_COMPARE(grid->rowCount(), 2);
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM TASK").toInt(), 2);
}

void TestTasks::categoryFilterList()
{
    TaskFixture f;
    addThree(f);
    TaskPane pane(f.db());
    pane.ReloadTasks();
    auto* header = pane.grid()->filterHeader();
    // The menu has no parent, so the unique_ptr owns it and frees it when the test ends.
    std::unique_ptr<QMenu> menu(header->buildFilterMenu(nullptr));
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    QCOMPARE(entries.first(), u"显示所有"_s);
    // The category at index 3 holds item 30, that is tasks 2 and 3, so triggering it leaves two
    // rows.
    QCOMPARE(entries.at(3), u"只显示：婚礼预定"_s);
    QCOMPARE(entries.size(), 6);
    menu->actions().at(3)->trigger();
    QCOMPARE(pane.grid()->model()->rowCount(), 2);
    // The first entry clears the category filter and brings back all three tasks.
    menu->actions().at(0)->trigger();
    QCOMPARE(pane.grid()->model()->rowCount(), 3);
}

// Task 5 gets define id 5, so it sorts first in catalogue order, ahead of the cursor's task. Five
// tasks exist in total. The category row counts tasks 1, 4 and the new one, all item 20, which
// gives 3. Open only counts tasks 1, 3, 4 and the new open task, which gives 4. Where the new
// task's item or status would hide it, ShowTask drops the filter and all 5 rows show.
void TestTasks::cursorKeepsItsTask_data()
{
    QTest::addColumn<int>("sortColumn"); // -1: catalogue order
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("openOnly");
    QTest::addColumn<int>("newItem");
    QTest::addColumn<int>("newStatus");
    QTest::addColumn<int>("rowsShown"); // a filter that would hide the new task is dropped
    QTest::newRow("catalogue order") << -1 << QString() << false << 30 << 0 << 5;
    QTest::newRow("sorted by budget")
        << int(TaskModel::Budget) << QString() << false << 30 << 0 << 5;
    QTest::newRow("category shown") << -1 << u"婚礼用品采购"_s << false << 20 << 0 << 3;
    QTest::newRow("category hides the new task")
        << -1 << u"婚礼用品采购"_s << false << 30 << 0 << 5;
    QTest::newRow("open tasks only") << -1 << QString() << true << 30 << 0 << 4;
    QTest::newRow("open only hides the new task")
        << int(TaskModel::Budget) << QString() << true << 30 << 1 << 5;
}

// After a window changed the tasks the cursor is back on the task it was on, and after
// "添加事项" on the new task, whatever sort or filter is on.
void TestTasks::cursorKeepsItsTask()
{
    QFETCH(int, sortColumn);
    QFETCH(QString, category);
    QFETCH(bool, openOnly);
    QFETCH(int, newItem);
    QFETCH(int, newStatus);
    TaskFixture f;
    addThree(f);
    // Task 4 has define id 40, so it is last in catalogue order. This keeps the cursor off row 0
    // unless a sort moves it.
    f.addTask({4, u"婚车"_s, 20, 40, u"100"_s});
    TaskPane pane(f.db());
    pane.ReloadTasks();
    TaskGrid* grid = pane.grid();
    if (sortColumn >= 0)
        emit grid->horizontalHeader()->sectionClicked(sortColumn);
    if (!category.isEmpty())
        grid->filterHeader()->chooseFilter(category);
    if (openOnly)
        pane.findChild<QPushButton*>(u"ButtonOpen"_s)->click();
    auto focusedName = [grid] {
        return grid->focusedTask() ? grid->focusedTask()->name : QString();
    };
    // The cursor is placed by name because the row of task 4 depends on the sort and filter chosen
    // for the case.
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (grid->model()->index(row, TaskModel::Name).data().toString() == u"婚车"_s)
            grid->setCurrentIndex(grid->model()->index(row, TaskModel::Name));
    }
    QCOMPARE(focusedName(), u"婚车"_s);
    // The cursor must not start on row 0, so that landing on the first row by default cannot pass
    // as keeping the task.
    QVERIFY(grid->currentIndex().row() > 0);

    // The new row is written straight to the database, as another window would. The pane learns of
    // it only at the next reload.
    f.addTask({5, u"请柬"_s, newItem, 5, u"1"_s, u"0"_s, newStatus});
    pane.ReloadTasks(); // after the preparer picker
    QCOMPARE(focusedName(), u"婚车"_s);
    pane.RebuildTaskPersons(); // after "办事人员管理"
    QCOMPARE(focusedName(), u"婚车"_s);

    // ShowTask must move the cursor to task 5 even when the current filter would hide it.
    pane.ShowTask(5); // after "添加事项"
    QCOMPARE(focusedName(), u"请柬"_s);
    // QTEST compares the row count against the rowsShown column of the current data row.
    QTEST(int(grid->model()->rowCount()), "rowsShown");
}

void TestTasks::deleteTaskClearsCatalogueEntry()
{
    TaskFixture f;
    addThree(f);
    f.exec(u"INSERT INTO PERSON (ID, NAME) VALUES (1, '张三')");
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 2, 1)");
    TaskPane pane(f.db());
    pane.ReloadTasks();
    // Row 0 is task 2, the only task with an assignment.
    pane.grid()->setCurrentIndex(pane.grid()->model()->index(0, TaskModel::Name));

    ScriptedDialogs dialogs;
    // A refused confirmation must leave all three tasks in place.
    dialogs.expect(DialogService::Kind::Confirm, false);
    pane.findChild<QPushButton*>(u"LinkDeleteTask"_s)->click();
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM TASK").toInt(), 3);

    dialogs.expect(DialogService::Kind::Confirm, true);
    pane.findChild<QPushButton*>(u"LinkDeleteTask"_s)->click();
    QCOMPARE(dialogs.lastText(), u"是否真的要删除?"_s);
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM TASK WHERE NAME = '拍婚纱照'").toInt(), 0);
    // The deleted task's catalogue entry has its CURRENT_STYLE reset to 0, while the other entries
    // keep the fixture's 7.
    QCOMPARE(f.value(u"SELECT CURRENT_STYLE FROM DEFINE WHERE NAME = '拍婚纱照'").toInt(), 0);
    QCOMPARE(f.value(u"SELECT CURRENT_STYLE FROM DEFINE WHERE NAME = '预订酒店'").toInt(), 7);
    // Its assignments go with it.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM DISPATCH").toInt(), 0);
    QCOMPARE(pane.grid()->model()->rowCount(), 2);
}

// With no tasks there is nothing to confirm, so the delete link shows an information box instead.
void TestTasks::deleteFromEmptyListInforms()
{
    TaskFixture f;
    TaskPane pane(f.db());
    pane.ReloadTasks();
    ScriptedDialogs dialogs;
    dialogs.expect(DialogService::Kind::Info);
    pane.findChild<QPushButton*>(u"LinkDeleteTask"_s)->click();
    QCOMPARE(dialogs.lastText(), u"没有可删除的数据"_s);
}

// Assignments list person 2 before person 1 for task 1, and row 4 points at task 99, which does
// not exist.
void TestTasks::rebuildAfterPreparerIsGone()
{
    TaskFixture f;
    addThree(f);
    f.exec(u"INSERT INTO PERSON (ID, NAME) VALUES (1, '张三'), (2, '李四')");
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 2), (2, 1, 1), (3, 2, 1), "
           "(4, 99, 2)");
    f.exec(u"UPDATE TASK SET PERSONS = '张三' WHERE ID = 2");
    TaskPane pane(f.db());
    pane.ReloadTasks();
    pane.RebuildTaskPersons();
    // Names in preparer order (as the check lists show them), whatever the assignment order.
    QCOMPARE(f.value(u"SELECT PERSONS FROM TASK WHERE ID = 1").toString(), u"张三; 李四"_s);
    // The rebuild removes the assignment to the missing task 99, leaving 4 − 1 = 3.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM DISPATCH").toInt(), 3);

    // Removing person 1 clears task 2's name and trims task 1's list. Only the assignment of task
    // 1 to person 2 survives.
    f.exec(u"DELETE FROM PERSON WHERE ID = 1");
    pane.RebuildTaskPersons();
    QCOMPARE(f.value(u"SELECT PERSONS FROM TASK WHERE ID = 1").toString(), u"李四"_s);
    QCOMPARE(f.value(u"SELECT PERSONS FROM TASK WHERE ID = 2").toString(), QString());
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM DISPATCH").toInt(), 1);
    // The rebuild must turn grid updates back on when it finishes.
    QVERIFY(pane.grid()->updatesEnabled());
    // The model row for task 1 carries the rebuilt names too, not only the database.
    QCOMPARE(pane.model()->task(pane.model()->rowOf(1)).persons, u"李四"_s);
}

// Each person name is 13 characters. Three names and two separators make 13 × 3 + 2 × 2 = 43. A
// fourth name would reach 58, past 50, so the list stops after the third name and ends with "…".
void TestTasks::rebuildShortensLongNames()
{
    TaskFixture f;
    addThree(f);
    const QString twelve = u"欧阳一二三四五六七八九十"_s;
    for (int id = 1; id <= 5; ++id) {
        f.exec(u"INSERT INTO PERSON (ID, NAME) VALUES (?, ?)", {id, twelve + QString::number(id)});
        f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (?, 3, ?)", {id, id});
    }
    TaskPane pane(f.db());
    pane.ReloadTasks();
    pane.RebuildTaskPersons();
    const QString persons = f.value(u"SELECT PERSONS FROM TASK WHERE ID = 3").toString();
    QCOMPARE(persons, twelve + u"1; "_s + twelve + u"2; "_s + twelve + u"3…"_s);
    QVERIFY(pane.grid()->updatesEnabled());
}

void TestTasks::actionCellOpensWindowOrPortal()
{
    TaskFixture f;
    addThree(f);
    f.exec(u"UPDATE TASK SET GO = 'do://formdesk' WHERE ID = 1");
    QStringList opened;
    // The opener records addresses instead of opening them.
    SetUrlOpener([&opened](const QString& url) { opened << url; });
    TaskPane pane(f.db());
    pane.setCompact(false);
    pane.resize(900, 400);
    pane.show();
    pane.ReloadTasks();
    QSignalSpy windows(&pane, &TaskPane::windowRequested);
    TaskGrid* grid = pane.grid();
    auto clickAction = [grid](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, TaskModel::Action));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    clickAction(1); // 预订酒店: do://FormBudget
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.at(0).at(0).value<TaskAction>(), TaskAction::Budget);
    clickAction(0); // 拍婚纱照: /album/
    clickAction(2); // 购买婚戒: do://formdesk is a portal address
    // The opener is reset before the checks. A failing check returns early and would otherwise
    // leave installed a lambda that captures the local list.
    SetUrlOpener({});
    QCOMPARE(windows.size(), 1);
    QCOMPARE(opened.size(), 2);
    // A portal path is opened through a redirect.php address that ends with the path.
    QVERIFY(opened.at(0).contains(u"/redirect.php?"_s));
    QVERIFY(opened.at(0).endsWith(u"/album/"_s));
    // The lower-case window address counts as a portal page, so it is opened as an address and
    // raises no window.
    QVERIFY(opened.at(1).endsWith(u"do://formdesk"_s));
}

void TestTasks::countdownLabel()
{
    TaskFixture f;
    TaskPane pane(f.db());
    pane.show();
    auto* label = pane.findChild<QLabel*>(u"LabelCountdown"_s);
    // setToday fixes the date the countdown counts from, so the result does not depend on the
    // clock.
    pane.setToday(QDate(2008, 4, 1));
    pane.UpdateCountdown();
    // Before MARRY_DATE is set, the label is hidden.
    QVERIFY(label->isHidden());
    f.exec(u"UPDATE PARAM SET PARAM_VALUE = '2008-04-01' WHERE PARAM_NAME = 'MARRY_DATE'");
    // UpdateCountdown rereads the parameter, so the label picks up the new date without a reload.
    pane.UpdateCountdown();
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), u"至新婚日期2008-04-01 还有0天"_s);
    pane.setToday(QDate(2008, 4, 2));
    pane.UpdateCountdown();
    QCOMPARE(label->text(), u"新婚日期：2008-04-01"_s);
}

void TestTasks::pendingEditPostedAtClose()
{
    TaskFixture f;
    addThree(f);
    TaskPane pane(f.db());
    pane.setCompact(false);
    pane.resize(900, 400);
    pane.show();
    // The window must be exposed before the grid creates its cell editor.
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.ReloadTasks();
    TaskGrid* grid = pane.grid();
    grid->setCurrentIndex(grid->model()->index(0, TaskModel::Remark));
    // The remark editor appears as an index widget only after events run, so the test polls until
    // it exists.
    QTRY_VERIFY(grid->indexWidget(grid->currentIndex()));
    auto* editor = qobject_cast<QPlainTextEdit*>(grid->indexWidget(grid->currentIndex()));
    QVERIFY(editor);
    editor->setPlainText(u"已付订金"_s);
    // The text has been typed but not committed. CloseTasks must post it before it closes the
    // model.
    pane.CloseTasks();
    // Row 0 is task 2, so the remark lands on ID 2.
    QCOMPARE(f.value(u"SELECT REMARK FROM TASK WHERE ID = 2").toString(), u"已付订金"_s);
    QVERIFY(!pane.model()->isOpen());
}

// The task model, a proxy sorting it by a column and the grid's own proxy, checked by Qt's model
// tester through every change: reloads, the status filter, the category filter, edits (one of
// which leaves the filter), tasks added and deleted elsewhere, an edit of a task deleted
// meanwhile, and the close before an upload.
void TestTasks::modelKeepsTheItemModelContract()
{
    using Mode = QAbstractItemModelTester::FailureReportingMode;
    TaskFixture f;
    addThree(f);
    TaskModel model(f.db());
    // QtTest mode reports any contract violation as a test failure.
    QAbstractItemModelTester tester(&model, Mode::QtTest);
    QSortFilterProxyModel sorted;
    // Sorting uses TaskModel::SortRole rather than the displayed text.
    sorted.setSortRole(TaskModel::SortRole);
    sorted.setSourceModel(&model);
    // Sorting by budget puts −12.25 first.
    sorted.sort(TaskModel::Budget);
    QAbstractItemModelTester sortedTester(&sorted, Mode::QtTest);
    // The grid's own proxy: catalogue order and one category, through the same changes.
    TaskSortProxy grid;
    grid.setSourceModel(&model);
    grid.sort(TaskModel::DefineId);
    QAbstractItemModelTester gridTester(&grid, Mode::QtTest);

    model.reload();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(sorted.index(0, TaskModel::Name).data().toString(), u"预订酒店"_s);
    grid.sort(TaskModel::DefineId);
    QCOMPARE(grid.index(0, TaskModel::Name).data().toString(), u"拍婚纱照"_s);
    // Category 婚礼预定 holds item 30, that is tasks 2 and 3. Category 婚礼用品采购 holds only task 1.
    grid.setCategory(u"婚礼预定"_s);
    QCOMPARE(grid.rowCount(), 2);
    grid.setCategory(u"婚礼用品采购"_s);
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.index(0, TaskModel::Name).data().toString(), u"购买婚戒"_s);
    grid.setCategory(QString());
    QCOMPARE(grid.rowCount(), 3);

    QVERIFY(model.setData(model.index(0, TaskModel::Fact), u"12.5"_s, Qt::EditRole));
    // Task 2's budget falls from 5000 to 1, which is still between −12.25 and 8000, so the sorted
    // order stays the same.
    QVERIFY(model.setData(model.index(1, TaskModel::Budget), u"1"_s, Qt::EditRole));
    QCOMPARE(sorted.index(0, TaskModel::Name).data().toString(), u"预订酒店"_s);
    QCOMPARE(sorted.index(1, TaskModel::Name).data().toString(), u"拍婚纱照"_s);
    QVERIFY(model.setData(model.index(2, TaskModel::EndDate), QDate(2027, 5, 1), Qt::EditRole));
    QVERIFY(model.setData(model.index(2, TaskModel::Remark), u"已付定金"_s, Qt::EditRole));

    // Ticking an open task done takes it out of the open tasks.
    model.setStatusFilter(0);
    QCOMPARE(model.rowCount(), 2);
    // The edit moves its own row out of the filter, so the model must remove the row while the
    // testers watch.
    QVERIFY(model.setData(model.index(0, TaskModel::Done), int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(sorted.rowCount(), 1);
    // std::nullopt clears the status filter.
    model.setStatusFilter(std::nullopt);
    QCOMPARE(model.rowCount(), 3);

    // Tasks added and deleted by other windows arrive with the next reload.
    f.addTask({4, u"预订婚车"_s, 30, 40, u"600"_s});
    f.exec(u"DELETE FROM TASK WHERE ID = 1");
    model.reload();
    // Adding task 4 and deleting task 1 leaves tasks 2, 3 and 4, and task 4 is at row 2.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.rowOf(4), 2);

    {
        ScriptedDialogs dialogs;
        dialogs.expect(DialogService::Kind::Warning);
        f.exec(u"DELETE FROM TASK WHERE ID = 4");
        QVERIFY(!model.setData(model.index(2, TaskModel::Remark), u"白色"_s, Qt::EditRole));
        QTRY_COMPARE(model.rowCount(), 2);
        QVERIFY(dialogs.allShown());
    }

    // Closing must empty both proxies. A reload after it brings back tasks 2 and 3, since task 4
    // is gone.
    model.close();
    QCOMPARE(sorted.rowCount(), 0);
    QCOMPARE(grid.rowCount(), 0);
    model.reload();
    QCOMPARE(sorted.rowCount(), 2);
    QCOMPARE(grid.rowCount(), 2);
}

QTEST_MAIN(TestTasks)
#include "tst_tasks.moc"
