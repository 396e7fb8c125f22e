// The main window opens the catalogue, budget and almanac windows from its menu and the task
// list, and follows what they change: the task list reloads, the countdown moves.
#include "MainFixture.h"
#include "ScriptedDialogs.h"
#include "WhenModal.h"
#include "app/main/FeatureWindows.h"
#include "tasks/BudgetGrid.h"
#include "tasks/TFormBudget.h"
#include "tasks/TFormDays.h"
#include "tasks/TFormSelectTask.h"
#include "tasks/TaskEntryDialogs.h"
#include "tasks/TaskGrid.h"
#include "tasks/TaskPane.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each test gets a fresh MainFixture from init and loses it in cleanup, so no window, hook or
// database row carries over from one test to the next.
class TestCatalogueMain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void budgetChangeReloadsTheList();
    void almanacMovesTheCountdown();
    void addTaskShowsTheNewTask();
    void uncheckingRemovesTheTask();

private:
    TFormMain& openMain();
    // Reads the budget total exactly as the main window shows it, with the currency sign and
    // grouping commas that budgetChangeReloadsTheList strips before parsing.
    QString budgetTotal()
    {
        return m_fixture->window->findChild<QLineEdit*>(u"EditBudgetTotal"_s)->text();
    }
    std::unique_ptr<MainFixture> m_fixture;
};

void TestCatalogueMain::init()
{
    m_fixture = std::make_unique<MainFixture>();
}

void TestCatalogueMain::cleanup()
{
    m_fixture.reset();
}

// Wires the feature windows into the fixture's hooks, fills the tasks from the template and pins
// the task pane's date. Call it once per test, after init.
TFormMain& TestCatalogueMain::openMain()
{
    MainFixture& f = *m_fixture;
    // AddFeatureWindows sets the hooks for the feature windows. The openGuide hook is saved here
    // and put back afterwards, so the fixture's own handler stays in place.
    const auto recordGuide = f.hooks.openGuide;
    AddFeatureWindows(f.hooks, f.data);
    f.hooks.openGuide = recordGuide;
    // Every entry of the template becomes a task, with its default budget.
    f.prepare = [&f] {
        // Runs from the fixture's prepare step, before the main window is created, so the first
        // task list it loads already holds these rows. DEFINE_ID takes the define's own ID.
        f.exec(u"INSERT INTO TASK (ID, NAME, ITEM_ID, FLAG, BUDGET, DEFINE_ID) "
               "SELECT ID, NAME, ITEM_ID, FLAG, BUDGET, ID FROM DEFINE"_s);
    };
    TFormMain& main = f.create();
    // A fixed today keeps the countdown checkable. From 2008-03-20 to the 2008-04-01 picked in
    // almanacMovesTheCountdown is 12 days.
    main.taskPane()->setToday(QDate(2008, 3, 20));
    return main;
}

void TestCatalogueMain::budgetChangeReloadsTheList()
{
    TFormMain& main = openMain();
    const QString before = budgetTotal();
    // The handler is registered before the action fires, because the budget window is modal and
    // the trigger only returns once the handler has closed it.
    WhenModal<TFormBudget>([](TFormBudget* window) {
        BudgetModel* model = window->grid()->model();
        const qint64 taskId = model->rows().first().id;
        // The amount goes in as text through the model's edit path, the way a typed cell would.
        // The row is raised by 1000 yuan over its current budget.
        model->setData(model->amountIndex(taskId),
                       (model->rows().first().budget + Money::fromYuan(1000)).toText(),
                       Qt::EditRole);
        QTest::mouseClick(window->findChild<QPushButton*>(u"ButtonClose"_s), Qt::LeftButton);
    });
    main.findChild<QAction*>(u"ActionBudget"_s)->trigger();
    // The total read before the change is parsed back into Money, so the expected text is built by
    // the same toDisplay formatting the window uses.
    const Money was = *Money::parse(QString(before).remove(u'￥').remove(u','));
    QCOMPARE(budgetTotal(), (was + Money::fromYuan(1000)).toDisplay());
}

void TestCatalogueMain::almanacMovesTheCountdown()
{
    TFormMain& main = openMain();
    WhenModal<TFormDays>([](TFormDays* window) {
        // With today pinned to 2008-03-20, choosing 2008-04-01 gives the 12 days the label must
        // show.
        window->calendar()->setSelectedDate(QDate(2008, 4, 1));
        QTest::mouseClick(window->findChild<QPushButton*>(u"ButtonSetDate"_s), Qt::LeftButton);
    });
    main.findChild<QAction*>(u"ActionSelectDay"_s)->trigger();
    QCOMPARE(main.findChild<QLabel*>(u"LabelCountdown"_s)->text(),
             u"至新婚日期2008-04-01 还有12天"_s);
}

void TestCatalogueMain::addTaskShowsTheNewTask()
{
    TFormMain& main = openMain();
    // Fills the entry dialog with the first category, a name and content, then accepts it with OK.
    WhenModal<TFormTaskAdd>([](TFormTaskAdd* dialog) {
        dialog->categoryBox()->setCurrentIndex(0);
        dialog->nameEdit()->setText(u"请化妆师"_s);
        dialog->contentEdit()->setPlainText(u"新娘化妆"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"ButtonOk"_s), Qt::LeftButton);
    });
    QTest::mouseClick(main.findChild<QPushButton*>(u"LinkAddTask"_s), Qt::LeftButton);
    // The new task must not only be listed: the grid must also put focus on it.
    const TaskRow* focused = main.taskPane()->grid()->focusedTask();
    QVERIFY(focused);
    QCOMPARE(focused->name, u"请化妆师"_s);
}

void TestCatalogueMain::uncheckingRemovesTheTask()
{
    TFormMain& main = openMain();
    const int rows = main.taskPane()->model()->rowCount();
    WhenModal<TFormSelectTask>([](TFormSelectTask* window) {
        // Unchecks the first entry of listOf(10). Closing the window must then drop exactly one
        // task from the pane.
        window->listOf(10)->item(0)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(window->findChild<QPushButton*>(u"ButtonClose"_s), Qt::LeftButton);
    });
    main.findChild<QAction*>(u"ActionTask"_s)->trigger();
    QCOMPARE(main.taskPane()->model()->rowCount(), rows - 1);
}

QTEST_MAIN(TestCatalogueMain)
#include "tst_catalogue_main.moc"
