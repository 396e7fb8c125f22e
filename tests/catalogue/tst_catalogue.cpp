// The catalogue and its wedding styles: the style arithmetic, the task selection window, the
// style customisation with its held-back changes and the two add-task dialogs.
#include "CatalogueFixture.h"
#include "Clicks.h"
#include "ScriptedDialogs.h"
#include "WhenModal.h"
#include "tasks/TFormSelectTask.h"
#include "tasks/TFormStyleDiy.h"
#include "tasks/TaskEntryDialogs.h"
#include "tasks/WeddingStyles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QListWidgetItem* itemNamed(QListWidget* list, const QString& text)
{
    // Takes the first exact match, or nullptr when there is none. Callers dereference the result
    // directly, so the named item must exist.
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void click(QWidget* window, const QString& button)
{
    // The button is found by object name. A failed QVERIFY2 returns from this helper only, and
    // QtTest still records the failure for the running test.
    auto* target = window->findChild<QPushButton*>(button);
    QVERIFY2(target, qPrintable(button));
    QTest::mouseClick(target, Qt::LeftButton);
}

// Where the check box of an item is drawn.
QPoint checkBoxOf(QListWidget* list, QListWidgetItem* item)
{
    // The option matches what the list draws for a checkable item with text, so the style places
    // the indicator where the view shows it. The rectangle is in viewport coordinates, where the
    // click must go.
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    return list->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list)
        .center();
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void styleArithmetic_data();
    void styleArithmetic();
    void copyRuleFillsTheTask();

    void selectionShowsTasksByName();
    void fillingRunsNoHandler();
    void checkAndUncheck();
    void uncheckedTaskTakesItsPreparers();
    void doubleClickIsTwoClicks_data();
    void doubleClickIsTwoClicks();
    void uncheckingAWorkedOnTaskAsksFirst_data();
    void uncheckingAWorkedOnTaskAsksFirst();

    void styleDiyShowsAndStoresBits();
    void styleDiyCancelUndoesOnlyItsOwn();

    void addDialogChecks_data();
    void addDialogChecks();
    void nameLookupIsExact_data();
    void nameLookupIsExact();
    void entryAndTaskBothOrNeither();
    void addLinkKeepsItsCategory();
};

void TestCatalogue::styleArithmetic_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("included");
    QTest::addColumn<int>("unchecked"); // CURRENT_STYLE after unchecking the style
    // Styles weigh 1, 2 and 4. Unchecking subtracts the weight and checking adds it back, so 5
    // less style 2 gives 3 and 0 less style 1 gives -1. Styles 0 and 4 carry no weight and change
    // nothing, and 9 is not read as holding style 1.
    QTest::newRow("5 in 简洁") << 5 << 1 << true << 4;
    QTest::newRow("5 not in 时尚") << 5 << 2 << false << 3;
    QTest::newRow("5 in 豪华") << 5 << 3 << true << 1;
    QTest::newRow("7 in 时尚") << 7 << 2 << true << 5;
    QTest::newRow("0 in none") << 0 << 1 << false << -1;
    QTest::newRow("style 0 includes nothing") << 7 << 0 << false << 7;
    QTest::newRow("style 4 includes nothing") << 7 << 4 << false << 7;
    QTest::newRow("9 is no sum of styles") << 9 << 1 << false << 8;
}

void TestCatalogue::styleArithmetic()
{
    QFETCH(int, current);
    QFETCH(int, style);
    QFETCH(bool, included);
    QFETCH(int, unchecked);
    QCOMPARE(WeddingStyles::Includes(current, style), included);
    QCOMPARE(WeddingStyles::Toggled(current, style, false), unchecked);
    // The round trip back to current holds for every row, those where the style was not included
    // among them.
    QCOMPARE(WeddingStyles::Toggled(unchecked, style, true), current);
}

void TestCatalogue::copyRuleFillsTheTask()
{
    CatalogueFixture f;
    f.addEntry(4, u"订婚宴"_s, 30, 7, u"1500.25"_s, 2);
    // The entry gets a GO link and image and no CONTENT or URL, to see how each is carried into
    // the task.
    f.exec(u"UPDATE DEFINE SET [GO] = 'do://FormBudget', GO_IMAGE = 1, CONTENT = NULL, URL = NULL");
    const QList<CatalogueEntry> entries = WeddingStyles::ReadCatalogue(f.db());
    // CopyToTask gives the task ID 9 and InsertTask stores it; the select below reads the columns
    // by position.
    WeddingStyles::InsertTask(f.db(), WeddingStyles::CopyToTask(entries.first(), 9));
    Statement s(f.db(), u"SELECT ID, NAME, CONTENT, ITEM_ID, BUDGET, FLAG, URL, [GO], GO_IMAGE, "
                        "DEFINE_ID, STATUS, PERSONS, BEGIN_DATE, FACT FROM TASK"_s);
    s.exec();
    QVERIFY(s.next());
    QCOMPARE(s.integer(0), 9);
    QCOMPARE(s.text(1), u"订婚宴"_s);
    QCOMPARE(s.value(2).toString(), QString()); // a missing text is copied as empty text
    QVERIFY(!s.value(2).isNull());
    QCOMPARE(s.integer(3), 30);
    QCOMPARE(s.money(4), *Money::parse(u"1500.25"));
    QCOMPARE(s.integer(5), 2);
    QCOMPARE(s.text(7), u"do://FormBudget"_s);
    QCOMPARE(s.integer(8), 1);
    // DEFINE_ID points back at entry 4, STATUS starts at 0, and PERSONS and BEGIN_DATE stay NULL.
    QCOMPARE(s.integer(9), 4);
    QCOMPARE(s.integer(10), 0);
    QVERIFY(s.value(11).isNull());
    QVERIFY(s.value(12).isNull());
}

void TestCatalogue::selectionShowsTasksByName()
{
    CatalogueFixture f;
    f.addEntry(1, u"选定结婚吉日"_s, 10, 7);
    f.addEntry(2, u"购买喜糖"_s, 20, 7);
    f.addEntry(3, u"预订婚车"_s, 30, 0);
    f.addEntry(4, u"购买喜糖"_s, 20, 0); // a second entry of one name
    f.addEntry(5, u"无类别事项"_s, 55, 7);
    f.addTask(1, u"购买喜糖"_s, 20);
    // A task that points at an entry but carries another name does not check it.
    f.exec(u"INSERT INTO TASK (ID, NAME, DEFINE_ID) VALUES (2, '改过名的吉日', 1)");

    TFormSelectTask window(f.db());
    window.Prepare();
    QListWidget* purchases = window.listOf(20);
    // Entries 2 and 4 share a name, and task 1 of that name checks both.
    QCOMPARE(purchases->count(), 2);
    QCOMPARE(purchases->item(0)->checkState(), Qt::Checked);
    QCOMPARE(purchases->item(1)->checkState(), Qt::Checked);
    // Task 2 points at entry 1 through DEFINE_ID but carries another name, and the entry stays
    // unchecked: tasks are matched by name.
    QCOMPARE(itemNamed(window.listOf(10), u"选定结婚吉日"_s)->checkState(), Qt::Unchecked);
    QCOMPARE(window.listOf(30)->count(), 1);
    int shown = 0;
    // Summing over every category list shows which entries reach a list at all.
    for (int itemId : TFormSelectTask::kCategories)
        shown += window.listOf(itemId)->count();
    QCOMPARE(shown, 4); // the entry of category 55 is in no list
}

void TestCatalogue::fillingRunsNoHandler()
{
    CatalogueFixture f;
    f.addEntry(1, u"购买喜糖"_s, 20, 3); // checked, but its styles are not "all"
    f.addEntry(2, u"预订婚车"_s, 30, 5); // unchecked, but in two styles
    f.addTask(1, u"购买喜糖"_s, 20);
    TFormSelectTask window(f.db());
    QSignalSpy changed(&window, &TFormSelectTask::tasksChanged);
    // Prepare runs twice to show that refilling the lists fires no check handler: no style change,
    // no task made or dropped, no change flag and no signal.
    window.Prepare();
    window.Prepare();
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 1"), 3);
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 2"), 5);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK"), 1);
    QVERIFY(!window.isChanged());
    window.reject();
    QCOMPARE(changed.count(), 0);

    TFormStyleDiy diy(f.db());
    // The style window also loads without registering a change.
    diy.Prepare(WeddingStyles::Luxury);
    QVERIFY(!diy.choice().hasChanges());
}

void TestCatalogue::checkAndUncheck()
{
    CatalogueFixture f;
    f.addEntry(1, u"购买喜糖"_s, 20, 3, u"800"_s);
    f.addEntry(2, u"预订婚车"_s, 30, 0, u"2000"_s);
    f.addTask(1, u"购买喜糖"_s, 20);
    TFormSelectTask window(f.db());
    QSignalSpy changed(&window, &TFormSelectTask::tasksChanged);
    window.Prepare();

    // Checking writes at once. The entry's styles become 7, and a task with the next ID, 2, is
    // made from it with its 2,000 budget.
    itemNamed(window.listOf(30), u"预订婚车"_s)->setCheckState(Qt::Checked);
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 2"), 7);
    QCOMPARE(
        f.integer(u"SELECT COUNT(*) FROM TASK WHERE NAME = '预订婚车' AND ID = 2 AND DEFINE_ID = 2"),
        1);
    QCOMPARE(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 2").toLongLong(),
             Money::fromYuan(2000).raw());

    // Unchecking a task that has no work drops it without a question and sets the entry's styles
    // to 0.
    itemNamed(window.listOf(20), u"购买喜糖"_s)->setCheckState(Qt::Unchecked);
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 1"), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE NAME = '购买喜糖'"), 0);
    QVERIFY(window.isChanged());
    // Closing emits tasksChanged once, after the two changes made above.
    QTest::mouseClick(window.findChild<QPushButton*>(u"ButtonClose"_s), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
}

void TestCatalogue::doubleClickIsTwoClicks_data()
{
    QTest::addColumn<bool>("chosenBefore");
    QTest::newRow("unchecked") << false;
    QTest::newRow("checked") << true;
}

// A double click on an entry's box turns it twice, as two clicks do, and every turn writes
// once: the task made and dropped again (or the other way round), each shown as it happens.
void TestCatalogue::doubleClickIsTwoClicks()
{
    QFETCH(bool, chosenBefore);
    CatalogueFixture f;
    f.addEntry(2, u"预订婚车"_s, 30, chosenBefore ? 7 : 0, u"2000"_s);
    if (chosenBefore)
        f.addTask(2, u"预订婚车"_s, 30);
    // The temp triggers log each insert into TASK and each delete from it in order, so ROWID 1 and
    // 2 give the order of the writes.
    f.exec(u"CREATE TEMP TABLE WRITES (WHAT TEXT)");
    f.exec(u"CREATE TEMP TRIGGER chosen AFTER INSERT ON TASK "
           "BEGIN INSERT INTO WRITES VALUES ('choose'); END");
    f.exec(u"CREATE TEMP TRIGGER dropped AFTER DELETE ON TASK "
           "BEGIN INSERT INTO WRITES VALUES ('drop'); END");
    TFormSelectTask window(f.db());
    window.Prepare();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QListWidget* list = window.listOf(30);
    QListWidgetItem* entry = itemNamed(list, u"预订婚车"_s);
    QCOMPARE(entry->checkState() == Qt::Checked, chosenBefore);
    QList<bool> shown;
    // Each dataChanged records the check state at that moment, giving one entry per turn.
    connect(list->model(), &QAbstractItemModel::dataChanged, this,
            [&] { shown.append(entry->checkState() == Qt::Checked); });

    // The double click lands on the centre of the check box, in viewport coordinates.
    DoubleClickAsDelivered(list->viewport(), checkBoxOf(list, entry));
    QCOMPARE(entry->checkState() == Qt::Checked, chosenBefore);
    // Two turns: the state flips and flips back, is shown at each step, and the task count ends
    // where it began.
    QCOMPARE(shown, (QList<bool>{!chosenBefore, chosenBefore}));
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE NAME = '预订婚车'"), chosenBefore ? 1 : 0);
    QStringList writes;
    for (int row = 1; row <= f.integer(u"SELECT COUNT(*) FROM WRITES"); ++row)
        writes << f.value(u"SELECT WHAT FROM WRITES WHERE ROWID = ?", {row}).toString();
    QCOMPARE(writes, chosenBefore ? (QStringList{u"drop"_s, u"choose"_s})
                                  : (QStringList{u"choose"_s, u"drop"_s}));
}

// Task IDs are reused (MAX(ID) + 1): a task made after the last one was deleted must not
// inherit the deleted task's preparers.
void TestCatalogue::uncheckedTaskTakesItsPreparers()
{
    CatalogueFixture f;
    f.addEntry(1, u"购买喜糖"_s, 20, 7);
    f.addEntry(2, u"预订婚车"_s, 30, 0);
    f.addTask(1, u"购买喜糖"_s, 20);
    f.addTask(2, u"拍婚纱照"_s, 40);
    f.exec(u"INSERT INTO PERSON (ID, NAME) VALUES (1, '张三')");
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 2, 1), (2, 1, 1)");
    // Together with the renames below, entry 1 takes task 2's name and task 1 leaves its entry's
    // name. Entry 1 then stands for task 2, which carries a dispatch row and a PERSONS text.
    f.exec(u"UPDATE TASK SET PERSONS = '张三'");
    f.exec(u"UPDATE DEFINE SET NAME = '拍婚纱照' WHERE ID = 1");
    f.exec(u"UPDATE TASK SET NAME = '购买喜糖-旧' WHERE ID = 1");

    TFormSelectTask window(f.db());
    window.Prepare();
    ScriptedDialogs dialogs;
    dialogs.expect(DialogService::Kind::Confirm, true); // it carries an assignment
    itemNamed(window.listOf(20), u"拍婚纱照"_s)->setCheckState(Qt::Unchecked);
    QVERIFY(dialogs.allShown());
    // Unchecking entry 1 deletes task 2 and its dispatch rows; task 1's row stays.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE ID = 2"), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 2"), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 1"), 1);

    // With task 2 gone the next ID is 2 again, and the new task starts with no dispatch and an
    // empty PERSONS.
    itemNamed(window.listOf(30), u"预订婚车"_s)->setCheckState(Qt::Checked);
    QCOMPARE(f.value(u"SELECT NAME FROM TASK WHERE ID = 2").toString(), u"预订婚车"_s);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 2"), 0);
    QVERIFY(f.value(u"SELECT PERSONS FROM TASK WHERE ID = 2").toString().isEmpty());
}

void TestCatalogue::uncheckingAWorkedOnTaskAsksFirst_data()
{
    QTest::addColumn<QString>("work");  // SET clause on the task; empty: none
    QTest::addColumn<QString>("named"); // what the question names; empty: no question
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("kept");

    QTest::newRow("no work goes without a question") << QString() << QString() << false << false;
    QTest::newRow("a remark, Yes deletes") << u"REMARK = '买德芙'"_s << u"备注"_s << true << false;
    QTest::newRow("a remark, No keeps") << u"REMARK = '买德芙'"_s << u"备注"_s << false << true;
    // FACT holds a raw money value. The question names the cost and the date together, joined by
    // '、'.
    QTest::newRow("a cost and a date, No keeps")
        << u"FACT = 3000000, BEGIN_DATE = '2027-04-01'"_s << u"实际花费、日期"_s << false << true;
    QTest::newRow("done, No keeps") << u"STATUS = 1"_s << u"已完成"_s << false << true;
}

void TestCatalogue::uncheckingAWorkedOnTaskAsksFirst()
{
    QFETCH(QString, work);
    QFETCH(QString, named);
    QFETCH(bool, yes);
    QFETCH(bool, kept);
    CatalogueFixture f;
    f.addEntry(1, u"购买喜糖"_s, 20, 7);
    f.addTask(1, u"购买喜糖"_s, 20);
    if (!work.isEmpty()) {
        // The SET clause from the data row is appended to the statement text before exec.
        const QString sql = u"UPDATE TASK SET "_s + work + u" WHERE ID = 1"_s;
        f.exec(reinterpret_cast<const char16_t*>(sql.utf16()));
    }
    TFormSelectTask window(f.db());
    window.Prepare();
    ScriptedDialogs dialogs;
    // A confirmation is scripted only for rows with work; allShown then checks that the scripted
    // question came up.
    if (!named.isEmpty())
        dialogs.expect(DialogService::Kind::Confirm, yes);
    itemNamed(window.listOf(20), u"购买喜糖"_s)->setCheckState(Qt::Unchecked);
    QVERIFY(dialogs.allShown());
    if (!named.isEmpty())
        QVERIFY2(dialogs.lastText().contains(u"购买喜糖（"_s + named + u"）"_s),
                 qPrintable(dialogs.lastText()));
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE ID = 1"), kept ? 1 : 0);
    // A kept task keeps its entry in the styles and its mark in the list.
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 1"), kept ? 7 : 0);
    QCOMPARE(itemNamed(window.listOf(20), u"购买喜糖"_s)->checkState(),
             kept ? Qt::Checked : Qt::Unchecked);
}

void TestCatalogue::styleDiyShowsAndStoresBits()
{
    CatalogueFixture f;
    // Entry 1 is in styles 1 and 3 (5) and entry 2 in style 2 (2); the list shows CONTENT.
    f.addEntry(1, u"购买喜糖"_s, 20, 5, u"0"_s, 2, u"买喜糖"_s);
    f.addEntry(2, u"预订婚车"_s, 30, 2, u"0"_s, 2, u"订婚车"_s);
    TFormStyleDiy diy(f.db());
    for (int style : {1, 2, 3}) {
        diy.Prepare(style);
        QCOMPARE(diy.list()->item(0)->text(), u"买喜糖"_s); // CONTENT, not NAME
        QCOMPARE(diy.list()->item(0)->checkState() == Qt::Checked, style != 2);
        QCOMPARE(diy.list()->item(1)->checkState() == Qt::Checked, style == 2);
    }
    // In 豪华, weight 4, unchecking entry 1 gives 5 − 4 = 1 and checking entry 2 gives 2 + 4 = 6,
    // but only OK writes them.
    diy.Prepare(WeddingStyles::Luxury);
    diy.list()->item(0)->setCheckState(Qt::Unchecked);
    diy.list()->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 1"), 5); // held back
    QSignalSpy finished(&diy, &QDialog::finished);
    click(&diy, u"ButtonOk"_s);
    // OK finishes the dialog once with Accepted, and only then are the stored values checked.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 1"), 1);
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 2"), 6);
}

void TestCatalogue::styleDiyCancelUndoesOnlyItsOwn()
{
    CatalogueFixture f;
    f.addEntry(1, u"购买喜糖"_s, 20, 7);
    f.addEntry(2, u"预订婚车"_s, 30, 7);
    f.addEntry(3, u"拍婚纱照"_s, 40, 0);
    TFormStyleDiy diy(f.db());
    QSignalSpy tasksChanged(&diy, &TFormStyleDiy::tasksChanged);
    // In 简洁, weight 1, unchecking the first item below is only a held-back change.
    diy.Prepare(WeddingStyles::Simple);
    diy.list()->item(0)->setCheckState(Qt::Unchecked); // dropped by "高级..."

    // "高级...": the selection window writes at once; here it makes the task of entry 3.
    WhenModal<TFormSelectTask>([](TFormSelectTask* selection) {
        itemNamed(selection->listOf(40), u"拍婚纱照"_s)->setCheckState(Qt::Checked);
        selection->accept();
    });
    // The link opens the selection window, which writes at once. The style list then reloads from
    // the database, so the held change is gone and entry 3 shows checked.
    click(&diy, u"LinkAdvanced"_s);
    QCOMPARE(tasksChanged.count(), 1);
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 3"), 7);
    QCOMPARE(diy.list()->item(2)->checkState(), Qt::Checked);
    QCOMPARE(diy.list()->item(0)->checkState(), Qt::Checked);
    QVERIFY(!diy.choice().hasChanges());

    diy.list()->item(1)->setCheckState(Qt::Unchecked);
    // Cancel drops only what this dialog held; entry 3's task, made through the selection window,
    // stays.
    click(&diy, u"ButtonCancel"_s);
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 1"), 7);
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 2"), 7);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE NAME = '拍婚纱照'"), 1);
}

void TestCatalogue::addDialogChecks_data()
{
    QTest::addColumn<int>("category"); // index in the box; -1 none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Each row fails one check: the message names the field, focus moves to it, the dialog stays
    // open and nothing is written.
    QTest::newRow("no category") << -1 << u""_s << u""_s << u"事项类别不能为空"_s
                                 << u"ComboCategory"_s;
    QTest::newRow("blank name") << 0 << u"   "_s << u"说明"_s << u"事项名称不能为空"_s
                                << u"EditName"_s;
    QTest::newRow("blank description")
        << 0 << u"请化妆师"_s << u" \n "_s << u"事项描述不能为空"_s << u"MemoContent"_s;
    QTest::newRow("name taken") << 2 << u"购买喜糖"_s << u"说明"_s << u"事项名称购买喜糖已经存在"_s
                                << u"EditName"_s;
}

void TestCatalogue::addDialogChecks()
{
    QFETCH(int, category);
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    CatalogueFixture f;
    f.addEntry(1, u"购买喜糖"_s, 20, 7);
    TFormTaskAdd dialog(f.db());
    dialog.Prepare();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Focus starts in the category box; QTRY_COMPARE polls because the window takes focus
    // asynchronously.
    QTRY_COMPARE(QApplication::focusWidget(), dialog.categoryBox());
    // Index -1 clears the category, and index 2 with an existing name reaches the name check.
    dialog.categoryBox()->setCurrentIndex(category);
    dialog.nameEdit()->insert(name);
    dialog.contentEdit()->setPlainText(content);
    ScriptedDialogs boxes;
    // One information box is scripted, and its text is compared below.
    boxes.expect(DialogService::Kind::Info);
    click(&dialog, u"ButtonOk"_s);
    QCOMPARE(boxes.lastText(), message);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QVERIFY(dialog.isVisible());
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DEFINE"), 1);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK"), 0);
}

void TestCatalogue::nameLookupIsExact_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    // The name is looked up as a value: a quote matches its own entry, a trailing blank makes
    // another name, and SQL text is only a name.
    QTest::newRow("a quote is found") << u"O'Neil婚礼"_s << true;
    QTest::newRow("a trailing blank is another name") << u"O'Neil婚礼 "_s << false;
    QTest::newRow("SQL text is a name") << u"x' OR '1'='1"_s << false;
}

void TestCatalogue::nameLookupIsExact()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    CatalogueFixture f;
    f.addEntry(1, u"O'Neil婚礼"_s, 20, 7);
    TFormTaskAdd dialog(f.db());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.Prepare();
    dialog.categoryBox()->setCurrentIndex(dialog.categoryBox()->findData(40));
    dialog.nameEdit()->setText(typed);
    dialog.contentEdit()->setPlainText(u"描述"_s);
    // With the budget box unchecked the task gets FLAG 1; addLinkKeepsItsCategory leaves it
    // checked and gets 2.
    dialog.budgetBox()->setChecked(false);
    ScriptedDialogs boxes;
    if (taken)
        boxes.expect(DialogService::Kind::Info);
    click(&dialog, u"ButtonOk"_s);
    if (taken) {
        QCOMPARE(boxes.lastText(), u"事项名称"_s + typed + u"已经存在"_s);
        QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DEFINE"), 1);
        return;
    }
    QCOMPARE(finished.count(), 1);
    // Stored as typed, in every style and in none by default, with its task.
    Statement entry(f.db(), u"SELECT ITEM_ID, FLAG, DEFAULT_STYLE, CURRENT_STYLE, ID FROM DEFINE "
                            "WHERE NAME = ?"_s);
    entry.bind(typed).exec();
    QVERIFY(entry.next());
    QCOMPARE(entry.integer(0), 40);
    // The entry stores FLAG 1, DEFAULT_STYLE 0 and CURRENT_STYLE 7, the sum of all three styles.
    QCOMPARE(entry.integer(1), 1);
    QCOMPARE(entry.integer(2), 0);
    QCOMPARE(entry.integer(3), 7);
    // The task matches the entry by name, DEFINE_ID and category, and its ID is the one the dialog
    // reports.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE NAME = ? AND DEFINE_ID = ? AND FLAG = 1 "
                     u"AND ITEM_ID = 40 AND CONTENT = '描述' AND ID = ?",
                     {typed, entry.integer(4), dialog.addedTaskId()}),
             1);
}

void TestCatalogue::entryAndTaskBothOrNeither()
{
    CatalogueFixture f;
    // A trigger aborts every insert into TASK with the given message.
    f.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON TASK BEGIN SELECT RAISE(ABORT, 'disk full'); "
           u"END");
    TFormTaskAdd dialog(f.db());
    dialog.Prepare();
    dialog.categoryBox()->setCurrentIndex(0);
    dialog.nameEdit()->setText(u"请化妆师"_s);
    dialog.contentEdit()->setPlainText(u"描述"_s);
    ScriptedDialogs boxes;
    boxes.expect(DialogService::Kind::Warning);
    click(&dialog, u"ButtonOk"_s);
    // The warning carries the database message. The entry written before the task is undone with
    // it, so both tables stay empty and no task ID is reported.
    QVERIFY(boxes.lastText().contains(u"disk full"_s));
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DEFINE"), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK"), 0);
    QCOMPARE(dialog.addedTaskId(), 0);
}

void TestCatalogue::addLinkKeepsItsCategory()
{
    CatalogueFixture f;
    f.addEntry(1, u"购买喜糖"_s, 20, 7);
    TFormSelectTask window(f.db());
    QSignalSpy changed(&window, &TFormSelectTask::tasksChanged);
    window.Prepare();
    WhenModal<TFormAddTask>([](TFormAddTask* dialog) {
        // The category's add link opens the dialog with category 40 fixed and shown by name, focus
        // in the name field and the budget box checked.
        QVERIFY(!dialog->categoryBox()->isEnabled());
        QCOMPARE(dialog->categoryBox()->currentText(), u"婚礼筹备"_s);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->nameEdit());
        QVERIFY(dialog->budgetBox()->isChecked());
        dialog->nameEdit()->insert(u"请化妆师"_s);
        dialog->contentEdit()->setPlainText(u"新娘化妆"_s);
        click(dialog, u"ButtonOk"_s);
    });
    click(&window, u"LinkAdd40"_s);
    // The new entry appears in category 40 checked, and its task carries FLAG 2 from the checked
    // budget box.
    QCOMPARE(window.listOf(40)->count(), 1);
    QCOMPARE(window.listOf(40)->item(0)->checkState(), Qt::Checked);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE NAME = '请化妆师' AND ITEM_ID = 40 AND "
                     u"FLAG = 2"),
             1);
    window.reject();
    // After the add, rejecting the window emits tasksChanged once.
    QCOMPARE(changed.count(), 1);
}

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
