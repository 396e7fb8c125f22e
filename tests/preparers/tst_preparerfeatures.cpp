// The preparer windows as the main window opens them: features 4 and 5 and the task list's
// preparer button, each followed by the task list showing what was written.
#include "MainFixture.h"
#include "app/main/FeatureWindows.h"
#include "tasks/PreparerCheckList.h"
#include "tasks/TFormDispatch.h"
#include "tasks/TFormPerson.h"
#include "tasks/TFormSelectPerson.h"
#include "tasks/TaskPane.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Runs action on the modal window once it is shown (the opener waits in exec).
template <typename Window> void whenShown(std::function<void(Window&)> action)
{
    QTimer::singleShot(0, qApp, [action] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        QVERIFY2(window, "the expected window is not shown");
        action(*window);
        window->close();
    });
}

// The lowest task id, whatever the fixture's own data adds beside task 901.
qint64 firstTaskId(MainFixture& f)
{
    return f.value(u"SELECT MIN(ID) FROM TASK"_s).toLongLong();
}

} // namespace

class TestPreparerFeatures : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void personFeatureRebuildsTheTaskList();
    void dispatchFeatureReloadsTheTaskList();
    void preparerButtonOpensThePicker();

private:
    // A new fixture and main window per test; init builds them and cleanup drops them.
    std::unique_ptr<MainFixture> m_fixture;
    TFormMain* m_main = nullptr;
};

void TestPreparerFeatures::init()
{
    m_fixture = std::make_unique<MainFixture>();
    MainFixture& f = *m_fixture;
    // Captures f by reference, so it stays valid only while m_fixture holds this fixture.
    f.prepare = [&f] {
        f.exec(u"INSERT INTO TASK (ID, NAME, ITEM_ID, DEFINE_ID) VALUES (901, '试婚纱', 10, 0)"_s);
        f.exec(u"INSERT INTO PERSON (ID, NAME) VALUES (1, '张三'), (2, '李四')"_s);
        f.exec(u"UPDATE PARAM SET PARAM_VALUE = '0' WHERE PARAM_NAME = 'DISPLAY_GUIDE'"_s);
    };
    // The program's own windows, but the fixture's guide: no wizard in the way.
    const auto guide = f.hooks.openGuide;
    AddFeatureWindows(f.hooks, f.data);
    f.hooks.openGuide = guide;
    // create returns the main window by reference; created confirms it was made.
    m_main = &f.create();
    QVERIFY(f.created);
}

void TestPreparerFeatures::cleanup()
{
    // Cleared first so no pointer into the destroyed fixture remains.
    m_main = nullptr;
    m_fixture.reset();
}

void TestPreparerFeatures::personFeatureRebuildsTheTaskList()
{
    MainFixture& f = *m_fixture;
    const qint64 task = firstTaskId(f);
    // Seeds 李四 on the first task and reloads, so the list shows the old name before the rename.
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, ?, 2)"_s, {task});
    f.exec(u"UPDATE TASK SET PERSONS = '李四' WHERE ID = ?"_s, {task});
    m_main->ReloadTasks();
    whenShown<TFormPerson>([](TFormPerson& window) {
        QCOMPARE(window.windowTitle(), u"确定婚礼筹备人员"_s);
        // The list starts on 李四, who sorts before 张三.
        QCOMPARE(window.currentId(), std::optional<qint64>(2));
        // Edit is entered with ButtonUpdate, the name changed, then saved with ButtonSaveUpdate.
        window.findChild<QPushButton*>(u"ButtonUpdate"_s)->click();
        window.findChild<QLineEdit*>(u"EditName"_s)->setText(u"李小四"_s);
        window.findChild<QPushButton*>(u"ButtonSaveUpdate"_s)->click();
    });
    m_main->OpenFeature(Feature::Preparers);
    TaskModel* tasks = m_main->taskPane()->model();
    // After the window closes the task list shows the new name, not the stale text.
    QCOMPARE(tasks->task(tasks->rowOf(task)).persons, u"李小四"_s);
}

void TestPreparerFeatures::dispatchFeatureReloadsTheTaskList()
{
    MainFixture& f = *m_fixture;
    const qint64 task = firstTaskId(f);
    whenShown<TFormDispatch>([task](TFormDispatch& window) {
        QCOMPARE(window.windowTitle(), u"筹备组人员分工"_s);
        QCOMPARE(window.currentTaskId(), task);
        auto* list = window.findChild<PreparerCheckList*>();
        // Calls the handler directly with person 1's row and checked true, as a tick in the list
        // would.
        window.CheckListPersonsChange(list->rowOf(1), true);
        QVERIFY(list->isChecked(list->rowOf(1)));
    });
    m_main->OpenFeature(Feature::Dispatch);
    TaskModel* tasks = m_main->taskPane()->model();
    QCOMPARE(tasks->task(tasks->rowOf(task)).persons, u"张三"_s);
}

void TestPreparerFeatures::preparerButtonOpensThePicker()
{
    MainFixture& f = *m_fixture;
    const qint64 task = firstTaskId(f);
    whenShown<TFormSelectPerson>([task](TFormSelectPerson& picker) {
        QCOMPARE(picker.taskId(), task);
        picker.checkList()->setCheckedIds({1, 2});
        picker.findChild<QPushButton*>(u"ButtonOk"_s)->click();
    });
    // Emitting the pane's signal stands in for pressing the preparer button; the picker ticks both
    // persons and confirms, giving two DISPATCH rows.
    emit m_main->taskPane()->preparersRequested(task);
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM DISPATCH"_s).toInt(), 2);
    TaskModel* tasks = m_main->taskPane()->model();
    QCOMPARE(tasks->task(tasks->rowOf(task)).persons, u"张三; 李四"_s);
}

QTEST_MAIN(TestPreparerFeatures)
#include "tst_preparerfeatures.moc"
