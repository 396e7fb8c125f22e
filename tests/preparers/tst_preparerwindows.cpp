// The preparer windows as a person drives them: the record window over PERSON, the assignment
// window, the one-task picker and the two small dialogs.
#include "Clicks.h"
#include "PreparerFixture.h"
#include "ScriptedDialogs.h"
#include "tasks/PreparerCheckList.h"
#include "tasks/TFormDispatch.h"
#include "tasks/TFormPerson.h"
#include "tasks/TFormPersonEdit.h"
#include "tasks/TFormSelectPerson.h"
#include "tasks/TaskModel.h"
#include "widgets/RecordModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using Kind = DialogService::Kind;

namespace {

// Fails the test unless the named button exists, is shown and is enabled, then clicks it. A button
// on a hidden panel therefore cannot be pressed by mistake.
void click(QWidget& window, const QString& name)
{
    auto* button = window.findChild<QPushButton*>(name);
    QVERIFY2(button, qPrintable(name));
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clears the named line edit, then types the text into it.
void type(QWidget& window, const QString& name, const QString& text)
{
    auto* edit = window.findChild<QLineEdit*>(name);
    QVERIFY2(edit, qPrintable(name));
    edit->clear();
    // Typed one character at a time, as an input method commits Chinese text.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character), {});
}

// Clicks the box of a preparer in a check list.
void clickPerson(PreparerCheckList& list, int row)
{
    // The click lands on the row's centre, which doubleClickIsTwoClicks treats as the name; a
    // click there toggles the box all the same.
    const QRect rect = list.visualItemRect(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
}

// A widget missing by that name counts as not visible, so a renamed panel fails the positive
// checks.
bool visible(QWidget& window, const QString& name)
{
    auto* widget = window.findChild<QWidget*>(name);
    return widget && widget->isVisible();
}

} // namespace

// Each slot opens its own PreparerFixture and window, so no state carries between tests.
class TestPreparerWindows : public QObject
{
    Q_OBJECT

private slots:
    // The record window (TFormPerson).
    void addSaveAndNextThenEdit();
    void emptyListRefusesEditAndDelete();
    void blankNameIsRefused_data();
    void blankNameIsRefused();
    void closeBoxDropsTheOpenRow();
    void deletedHighestIdLeavesNoTasksToTheNewcomer();
    void renameRewritesPersons();
    void refusedSaveKeepsTheRowOpen();
    void recordModelKeepsTheItemModelContract();

    // The assignment window.
    void checkAndUncheck();
    void noTaskRestoresTheBox();
    void refusalRestoresTheBox();
    void overviewGroupsByPreparer();
    void doubleClickIsTwoClicks_data();
    void doubleClickIsTwoClicks();

    // The picker and the dialogs.
    void pickerWritesTaskAndSurvivesReload();
    void addAndModifyDialogs();

private:
    static void showAndPrepare(TFormPerson& window);
};

// Prepare runs before show. The wait for exposure makes sure later mouse clicks reach mapped
// widgets.
void TestPreparerWindows::showAndPrepare(TFormPerson& window)
{
    window.Prepare();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

void TestPreparerWindows::addSaveAndNextThenEdit()
{
    PreparerFixture f;
    TFormPerson window(f.db());
    showAndPrepare(window);
    // In browse state only the command panel shows. ButtonInsert swaps it for the input panel with
    // the insert-save buttons and disables the grid, so the selection cannot move during input.
    QVERIFY(visible(window, u"PanelCommand"_s));
    QVERIFY(!visible(window, u"PanelInput"_s));

    click(window, u"ButtonInsert"_s);
    QVERIFY(visible(window, u"PanelInput"_s));
    QVERIFY(visible(window, u"PanelInsertSave"_s));
    QVERIFY(!visible(window, u"PanelUpdateSave"_s));
    QVERIFY(!visible(window, u"PanelCommand"_s));
    QVERIFY(!window.grid()->isEnabled());
    type(window, u"EditName"_s, u"张三"_s);
    type(window, u"EditMobile"_s, u"13900000001"_s);
    // ButtonSaveExt writes the row and stays in Insert with the fields cleared.
    click(window, u"ButtonSaveExt"_s);
    // Saved, and a new empty row is open for the next one.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PERSON"), 1);
    QCOMPARE(window.state(), RecordWindow::State::Insert);
    QCOMPARE(window.findChild<QLineEdit*>(u"EditName"_s)->text(), QString());
    type(window, u"EditName"_s, u"李四"_s);
    click(window, u"ButtonSave"_s);
    QCOMPARE(window.state(), RecordWindow::State::Browse);
    QVERIFY(visible(window, u"PanelCommand"_s));
    QCOMPARE(f.value(u"SELECT MOBILE FROM PERSON WHERE NAME = '张三'").toString(),
             u"13900000001"_s);
    // The grid sorts by name in pinyin order and stays on the saved row.
    QCOMPARE(window.model()->index(0, 0).data().toString(), u"李四"_s);
    QCOMPARE(window.currentId(), std::optional<qint64>(2));

    click(window, u"ButtonUpdate"_s);
    QVERIFY(visible(window, u"PanelUpdateSave"_s));
    QCOMPARE(window.findChild<QLineEdit*>(u"EditName"_s)->text(), u"李四"_s);
    type(window, u"EditName"_s, u"李四四"_s);
    click(window, u"ButtonSaveUpdate"_s);
    QCOMPARE(f.value(u"SELECT NAME FROM PERSON WHERE ID = 2").toString(), u"李四四"_s);
    // changed() records that the window has written something.
    QVERIFY(window.changed());
}

void TestPreparerWindows::emptyListRefusesEditAndDelete()
{
    PreparerFixture f;
    TFormPerson window(f.db());
    showAndPrepare(window);
    // Each expectation is queued before the click that raises its dialog, and shown() keeps the
    // dialogs in order.
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Info);
    click(window, u"ButtonUpdate"_s);
    dialogs.expect(Kind::Info);
    click(window, u"ButtonDelete"_s);
    QCOMPARE(dialogs.shown().at(0).text, u"没有可修改的数据"_s);
    QCOMPARE(dialogs.shown().at(1).text, u"没有可删除的数据"_s);
    QVERIFY(dialogs.allShown());
    // Both refusals leave the window in Browse.
    QCOMPARE(window.state(), RecordWindow::State::Browse);
}

void TestPreparerWindows::blankNameIsRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("保存") << u"ButtonSave"_s;
    QTest::newRow("保存并继续添加下一条") << u"ButtonSaveExt"_s;
}

void TestPreparerWindows::blankNameIsRefused()
{
    QFETCH(QString, button);
    PreparerFixture f;
    TFormPerson window(f.db());
    showAndPrepare(window);
    click(window, u"ButtonInsert"_s);
    // A name of three spaces counts as empty.
    type(window, u"EditName"_s, u"   "_s);
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Info);
    click(window, button);
    QCOMPARE(dialogs.lastText(), u"姓名不能为空"_s);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PERSON"), 0);
    // The refused row stays open in Insert, and nothing is counted as changed.
    QCOMPARE(window.state(), RecordWindow::State::Insert);
    QVERIFY(!window.changed());
}

void TestPreparerWindows::closeBoxDropsTheOpenRow()
{
    PreparerFixture f;
    f.addPerson(1, u"张三"_s);
    TFormPerson window(f.db());
    QSignalSpy tasksChanged(&window, &TFormPerson::tasksChanged);
    showAndPrepare(window);
    click(window, u"ButtonInsert"_s);
    type(window, u"EditName"_s, u"王五"_s);
    window.close(); // the title bar's close box
    QVERIFY(!window.isVisible());
    // Closing while inserting drops the unsaved row and returns to Browse.
    QCOMPARE(window.state(), RecordWindow::State::Browse);
    // Reopened, nothing of the dropped input is written by the next action.
    showAndPrepare(window);
    // Had the dropped input survived, the fields would show 王五 and the save would write it.
    click(window, u"ButtonUpdate"_s);
    QCOMPARE(window.findChild<QLineEdit*>(u"EditName"_s)->text(), u"张三"_s);
    click(window, u"ButtonSaveUpdate"_s);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PERSON"), 1);
    QCOMPARE(f.value(u"SELECT NAME FROM PERSON").toString(), u"张三"_s);
    // Closing without a save or a delete asks for no rebuild.
    QCOMPARE(tasksChanged.count(), 0);
}

void TestPreparerWindows::deletedHighestIdLeavesNoTasksToTheNewcomer()
{
    PreparerFixture f;
    f.addPerson(1, u"李四"_s);
    f.addPerson(2, u"张三"_s);
    // Person 2 holds task 1 alone and shares task 2 with person 1; the PERSONS texts below mirror
    // these rows.
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 2), (2, 2, 2), "
           "(3, 2, 1)");
    f.exec(u"UPDATE TASK SET PERSONS = '张三' WHERE ID = 1");
    f.exec(u"UPDATE TASK SET PERSONS = '李四; 张三' WHERE ID = 2");
    TFormPerson window(f.db());
    QSignalSpy tasksChanged(&window, &TFormPerson::tasksChanged);
    showAndPrepare(window);
    // Grid rows follow pinyin order, not IDs, so the model is asked where ID 2 sits.
    window.grid()->setCurrentIndex(window.model()->index(window.model()->rowOf(2), 0));

    ScriptedDialogs dialogs;
    // The first confirmation is answered no, which must leave both persons in place.
    dialogs.expect(Kind::Confirm, false);
    click(window, u"ButtonDelete"_s);
    QCOMPARE(dialogs.lastText(), u"是否真的要删除?"_s);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PERSON"), 2);

    dialogs.expect(Kind::Confirm, true);
    click(window, u"ButtonDelete"_s);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PERSON"), 1);
    // His assignments and his name went in the same step.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE PERSON_ID = 2"), 0);
    // persons(n) reads the stored PERSONS of task n. Task 1 loses its only name, and task 2 keeps
    // the other one.
    QCOMPARE(f.persons(1), QString());
    QCOMPARE(f.persons(2), u"李四"_s);

    click(window, u"ButtonInsert"_s);
    type(window, u"EditName"_s, u"王五"_s);
    click(window, u"ButtonSave"_s);
    // The newcomer receives the freed ID 2 again. The check that follows shows that the old
    // DISPATCH rows are gone, so no task passes to him.
    QCOMPARE(f.value(u"SELECT ID FROM PERSON WHERE NAME = '王五'").toInt(), 2);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE PERSON_ID = 2"), 0);
    window.close();
    // After close, exactly one tasksChanged has been emitted for the delete and the insert
    // together.
    QCOMPARE(tasksChanged.count(), 1);
}

void TestPreparerWindows::renameRewritesPersons()
{
    PreparerFixture f;
    f.addPerson(1, u"张三"_s);
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 3, 1)");
    f.exec(u"UPDATE TASK SET PERSONS = '张三' WHERE ID = 3");
    TFormPerson window(f.db());
    showAndPrepare(window);
    click(window, u"ButtonUpdate"_s);
    type(window, u"EditName"_s, u"张老三"_s);
    click(window, u"ButtonSaveUpdate"_s);
    // Renaming rewrites the stored PERSONS of the task the person holds.
    QCOMPARE(f.persons(3), u"张老三"_s);
}

void TestPreparerWindows::refusedSaveKeepsTheRowOpen()
{
    PreparerFixture f;
    // The temporary trigger makes every insert into PERSON fail, so the save meets a database
    // error carrying this message.
    f.exec(u"CREATE TEMP TRIGGER refuse BEFORE INSERT ON PERSON "
           "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    TFormPerson window(f.db());
    showAndPrepare(window);
    click(window, u"ButtonInsert"_s);
    type(window, u"EditName"_s, u"张三"_s);
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Warning);
    click(window, u"ButtonSave"_s);
    // The warning carries the database's own message text.
    QVERIFY(dialogs.lastText().contains(u"disk full"_s));
    QCOMPARE(window.state(), RecordWindow::State::Insert);
    QCOMPARE(window.findChild<QLineEdit*>(u"EditName"_s)->text(), u"张三"_s);
    // With the trigger dropped, the same open row saves on a second click, which shows the input
    // was kept intact.
    f.exec(u"DROP TRIGGER refuse");
    click(window, u"ButtonSave"_s);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PERSON"), 1);
}

// The record window's model, checked by Qt's model tester: on its own through reloads after rows
// added, renamed and deleted and a new order, then under the window through an insert, an edit
// and a delete.
void TestPreparerWindows::recordModelKeepsTheItemModelContract()
{
    using Mode = QAbstractItemModelTester::FailureReportingMode;
    PreparerFixture f;
    f.addPerson(1, u"张三"_s);
    f.addPerson(2, u"李四"_s);
    {
        RecordModel model(f.db(), u"PERSON"_s);
        // In QtTest mode the tester reports any broken model rule as a failure of this test. It
        // checks every change the model signals from here on.
        QAbstractItemModelTester tester(&model, Mode::QtTest);
        model.addColumn(u"姓名"_s, u"NAME"_s);
        model.addColumn(u"手机号"_s, u"MOBILE"_s,
                        [](const QVariant& v) { return v.isNull() ? u"-"_s : v.toString(); });
        model.reload();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 0).data().toString(), u"李四"_s);
        QCOMPARE(model.index(0, 1).data().toString(), u"-"_s);
        f.addPerson(3, u"王五"_s);
        f.exec(u"UPDATE PERSON SET NAME = '阿明' WHERE ID = 1");
        f.exec(u"DELETE FROM PERSON WHERE ID = 2");
        model.reload();
        QCOMPARE(model.rowCount(), 2);
        // 阿明 now sorts ahead of 王五, so the renamed ID 1 moves to row 0.
        QCOMPARE(model.rowOf(1), 0);
        model.setOrder(u"ID DESC"_s);
        model.reload();
        // setOrder takes effect on the next reload, and ID DESC puts ID 3 first.
        QCOMPARE(model.idAt(0), qint64(3));
        f.exec(u"DELETE FROM PERSON");
        model.reload();
        // An empty table must also reload within the model contract.
        QCOMPARE(model.rowCount(), 0);
    }

    TFormPerson window(f.db());
    // The second tester watches the window's own model through an insert, an edit and a delete
    // made from the UI.
    QAbstractItemModelTester tester(window.model(), Mode::QtTest);
    showAndPrepare(window);
    click(window, u"ButtonInsert"_s);
    type(window, u"EditName"_s, u"张三"_s);
    click(window, u"ButtonSaveExt"_s);
    type(window, u"EditName"_s, u"李四"_s);
    click(window, u"ButtonSave"_s);
    QCOMPARE(window.model()->rowCount(), 2);
    click(window, u"ButtonUpdate"_s);
    type(window, u"EditName"_s, u"赵六"_s);
    click(window, u"ButtonSaveUpdate"_s);
    // The save stays on 李四, the last saved row. Renamed to 赵六, it sorts after 张三 and moves to row
    // 1.
    QCOMPARE(window.model()->index(1, 0).data().toString(), u"赵六"_s);
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Confirm, true);
    // The confirmation is answered yes, and the current row is removed.
    click(window, u"ButtonDelete"_s);
    QCOMPARE(window.model()->rowCount(), 1);
    QVERIFY(dialogs.allShown());
}

void TestPreparerWindows::checkAndUncheck()
{
    PreparerFixture f;
    f.addPerson(1, u"张三"_s);
    f.addPerson(2, u"李四"_s);
    f.addPerson(3, u"王五"_s);
    // An older program left two rows for one pair.
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 2, 3), (2, 2, 3)");
    TFormDispatch window(f.db());
    QSignalSpy tasksChanged(&window, &TFormDispatch::tasksChanged);
    window.Prepare();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<PreparerCheckList*>();
    // The first task is current when the window opens.
    QCOMPARE(window.currentTaskId(), 1);

    // Each click writes at once: a DISPATCH row changes and TASK.PERSONS is rewritten.
    clickPerson(*list, 2); // 王五
    clickPerson(*list, 0); // 张三
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 1"), 2);
    // Exactly one row for 张三, so one click adds one pair row.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 1 AND PERSON_ID = 1"), 1);
    // Names in list order, whatever order they were checked in.
    QCOMPARE(f.persons(1), u"张三; 王五"_s);
    auto* grid = window.findChild<QTableView*>(u"GridTasks"_s);
    // The grid's second column shows the same PERSONS text and is refreshed without losing the
    // current task.
    QCOMPARE(grid->model()->index(0, 1).data().toString(), u"张三; 王五"_s);
    QCOMPARE(window.currentTaskId(), 1);

    // Task 2: its preparer is shown checked; unchecking removes both rows of the pair.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QVERIFY(list->isChecked(2));
    QVERIFY(!list->isChecked(0));
    clickPerson(*list, 2);
    // Both duplicate rows go, not just one, so the pair is fully unassigned.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 2"), 0);
    QCOMPARE(f.persons(2), QString());
    QVERIFY(!list->isChecked(2));

    window.close();
    // All the writes together bring one tasksChanged, counted after close.
    QCOMPARE(tasksChanged.count(), 1);
}

void TestPreparerWindows::noTaskRestoresTheBox()
{
    PreparerFixture f;
    // With no task rows there is nothing current to assign to.
    f.exec(u"DELETE FROM TASK");
    f.addPerson(1, u"张三"_s);
    TFormDispatch window(f.db());
    window.Prepare();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<PreparerCheckList*>();
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Info);
    clickPerson(*list, 0);
    QCOMPARE(dialogs.lastText(), u"请在左边选择事项"_s);
    // The box goes back to unchecked, nothing is written, and nothing counts as changed.
    QVERIFY(!list->isChecked(0));
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH"), 0);
    QVERIFY(!window.changed());
}

void TestPreparerWindows::refusalRestoresTheBox()
{
    PreparerFixture f;
    f.addPerson(1, u"张三"_s);
    // The trigger refuses the PERSONS rewrite that accompanies each assignment.
    f.exec(u"CREATE TEMP TRIGGER refuse BEFORE UPDATE OF PERSONS ON TASK "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    TFormDispatch window(f.db());
    window.Prepare();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<PreparerCheckList*>();
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Warning);
    clickPerson(*list, 0);
    QVERIFY(!list->isChecked(0));
    // The DISPATCH row went back with the refused PERSONS.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH"), 0);
}

void TestPreparerWindows::doubleClickIsTwoClicks_data()
{
    // onName chooses where the double click lands and checkedBefore sets the box's starting state.
    // A name click on a checked box is not among the rows.
    QTest::addColumn<bool>("onName");
    QTest::addColumn<bool>("checkedBefore");
    QTest::newRow("box, unchecked") << false << false;
    QTest::newRow("box, checked") << false << true;
    QTest::newRow("name, unchecked") << true << false;
}

// A double click turns the box twice, as two clicks do, and every turn writes once: an
// assignment and its removal, each shown as it happens.
void TestPreparerWindows::doubleClickIsTwoClicks()
{
    QFETCH(bool, onName);
    QFETCH(bool, checkedBefore);
    PreparerFixture f;
    f.addPerson(1, u"张三"_s);
    if (checkedBefore)
        f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 1)");
    // The temporary WRITES table and its two triggers log every insert and delete on DISPATCH in
    // the order they happen.
    f.exec(u"CREATE TEMP TABLE WRITES (WHAT TEXT)");
    f.exec(u"CREATE TEMP TRIGGER assigned AFTER INSERT ON DISPATCH "
           "BEGIN INSERT INTO WRITES VALUES ('assign'); END");
    f.exec(u"CREATE TEMP TRIGGER unassigned AFTER DELETE ON DISPATCH "
           "BEGIN INSERT INTO WRITES VALUES ('unassign'); END");
    TFormDispatch window(f.db());
    window.Prepare();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<PreparerCheckList*>();
    QCOMPARE(list->isChecked(0), checkedBefore);
    QList<bool> shown;
    // Each dataChanged records the box's state at that moment, so shown lists every toggle as the
    // view saw it.
    connect(list->model(), &QAbstractItemModel::dataChanged, this,
            [&] { shown.append(list->isChecked(0)); });
    const QRect rect = list->visualItemRect(list->item(0));
    // An offset of 8 pixels from the left edge targets the check box; the centre targets the name.
    DoubleClickAsDelivered(list->viewport(),
                           onName ? rect.center() : QPoint(rect.left() + 8, rect.center().y()));

    QCOMPARE(list->isChecked(0), checkedBefore);
    // For an unchecked box, shown is {true, false} and the writes are assign then unassign,
    // leaving no DISPATCH row for task 1.
    QCOMPARE(shown, (QList<bool>{!checkedBefore, checkedBefore}));
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 1"), checkedBefore ? 1 : 0);
    QStringList writes;
    // The fresh temporary table has no deletes, so SQLite gives its rows ROWIDs 1, 2 and so on in
    // insert order; reading by ROWID rebuilds the log order.
    for (int row = 1; row <= f.integer(u"SELECT COUNT(*) FROM WRITES"); ++row)
        writes << f.value(u"SELECT WHAT FROM WRITES WHERE ROWID = ?", {row}).toString();
    QCOMPARE(writes, checkedBefore ? (QStringList{u"unassign"_s, u"assign"_s})
                                   : (QStringList{u"assign"_s, u"unassign"_s}));
}

void TestPreparerWindows::overviewGroupsByPreparer()
{
    PreparerFixture f;
    f.addPerson(1, u"张三"_s);
    f.addPerson(2, u"张三"_s);
    // Two persons share the name 张三, and each holds one task.
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 1), (2, 2, 2)");
    TFormDispatch window(f.db());
    window.Prepare();
    window.show();
    QVERIFY(!visible(window, u"PanelOverview"_s));
    // LinkOverview shows the overview panel and changes its own caption.
    click(window, u"LinkOverview"_s);
    QVERIFY(visible(window, u"PanelOverview"_s));
    QCOMPARE(window.findChild<QPushButton*>(u"LinkOverview"_s)->text(), u"关闭各人员分工表"_s);
    auto* tree = window.findChild<QTreeWidget*>(u"GridOverview"_s);
    // Two top-level items show that the overview groups by person, not by name.
    QCOMPARE(tree->topLevelItemCount(), 2);
    click(window, u"ButtonHideOverview"_s);
    QVERIFY(!visible(window, u"PanelOverview"_s));
    QCOMPARE(window.findChild<QPushButton*>(u"LinkOverview"_s)->text(), u"显示各人员分工表"_s);
}

void TestPreparerWindows::pickerWritesTaskAndSurvivesReload()
{
    PreparerFixture f;
    f.addPerson(1, u"张三"_s);
    f.addPerson(2, u"李四"_s);
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 3, 1)");
    TFormSelectPerson picker(f.db());
    QSignalSpy tasksChanged(&picker, &TFormSelectPerson::tasksChanged);
    // Prepare(3) loads task 3's current preparers, so 张三 starts checked.
    picker.Prepare(3);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    auto* list = picker.checkList();
    QVERIFY(list->isChecked(0));
    clickPerson(*list, 1);
    // 李四 is checked and 张三 unchecked in the dialog only.
    clickPerson(*list, 0);
    // Nothing is written before "确定".
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE PERSON_ID = 1"), 1);
    // OK replaces task 3's set: 张三's row goes, one row for 李四 is added, PERSONS is rewritten, and
    // one tasksChanged is emitted.
    click(picker, u"ButtonOk"_s);
    QCOMPARE(tasksChanged.count(), 1);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH"), 1);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 3 AND PERSON_ID = 2"), 1);
    QCOMPARE(f.persons(3), u"李四"_s);

    // The task list reads it back; reopening the picker shows the choice.
    TaskModel tasks(f.db());
    tasks.reload();
    QCOMPARE(tasks.task(tasks.rowOf(3)).persons, u"李四"_s);
    // Calling Prepare again on the same picker reloads the saved choice into the same check list.
    picker.Prepare(3);
    picker.show();
    QVERIFY(!list->isChecked(0));
    QVERIFY(list->isChecked(1));

    // "取消" writes nothing.
    clickPerson(*list, 0);
    click(picker, u"ButtonCancel"_s);
    QCOMPARE(f.persons(3), u"李四"_s);
    // Cancel emits no tasksChanged either.
    QCOMPARE(tasksChanged.count(), 1);
}

void TestPreparerWindows::addAndModifyDialogs()
{
    PreparerFixture f;
    // Without a callback the add dialog writes each saved person to PERSON.
    TFormPersonAdd add(f.db());
    add.Prepare();
    add.show();
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Info);
    // An empty name is refused before anything is stored.
    click(add, u"ButtonSaveExt"_s);
    QCOMPARE(dialogs.lastText(), u"姓名不能为空"_s);
    type(add, u"EditName"_s, u"张三"_s);
    click(add, u"ButtonSaveExt"_s);
    // Save-and-continue keeps the dialog open for the next entry; plain save closes it.
    QVERIFY(add.isVisible());
    type(add, u"EditName"_s, u"李四"_s);
    click(add, u"ButtonSave"_s);
    QVERIFY(!add.isVisible());
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PERSON"), 2);

    // A store of the caller's own (the wizard keeps its batch).
    QList<Preparer> kept;
    // With a callback, the saved preparer goes to the callback instead of the database, so PERSON
    // still holds two rows.
    add.Prepare([&kept](Preparer& p) { kept.append(p); });
    add.show();
    type(add, u"EditName"_s, u"王五"_s);
    click(add, u"ButtonSave"_s);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PERSON"), 2);

    // 李四 (ID 2) gets task 1, so the rename below must also reach that task's PERSONS.
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 2)");
    TFormPersonModify modify(f.db());
    // ReadPreparer loads person 2 from the store to fill the dialog.
    modify.Prepare(Assignments::ReadPreparer(f.db(), 2));
    modify.show();
    QCOMPARE(modify.findChild<QLineEdit*>(u"EditName"_s)->text(), u"李四"_s);
    type(modify, u"EditName"_s, u"李小四"_s);
    modify.close(); // the close box is "取消"
    QCOMPARE(f.value(u"SELECT NAME FROM PERSON WHERE ID = 2").toString(), u"李四"_s);
    // Prepare reloads the stored name, so the cancelled edit is gone before the name is typed
    // again.
    modify.Prepare(Assignments::ReadPreparer(f.db(), 2));
    modify.show();
    type(modify, u"EditName"_s, u"李小四"_s);
    click(modify, u"ButtonSaveUpdate"_s);
    QCOMPARE(f.value(u"SELECT NAME FROM PERSON WHERE ID = 2").toString(), u"李小四"_s);
    QCOMPARE(f.persons(1), u"李小四"_s);
}

QTEST_MAIN(TestPreparerWindows)
#include "tst_preparerwindows.moc"
