/*
 * Drives the TFormGuide wizard against a small catalogue database held by WizardFixture. runWizard
 * starts the wizard and performs each test's steps inside its modal loop through WhenModal, while
 * ScriptedDialogs answers the questions it raises. Helpers press named buttons, type budget
 * amounts, pick tasks and preparers on the assignment page and step the completion window by hand.
 * Some choices are written at once (the guide flag, style defaults, added or deleted preparers),
 * while budgets, assignments and the chosen style's tasks are held until finish; the tests tell
 * these apart with table snapshots and the planWritten signal.
 */
#include "CatalogueFixture.h"
#include "ScriptedDialogs.h"
#include "Unnamed.h"
#include "WhenModal.h"
#include "tasks/BudgetGrid.h"
#include "tasks/PreparerCheckList.h"
#include "tasks/TFormPersonEdit.h"
#include "widgets/TFormHint.h"
#include "wizard/GuidePages.h"
#include "wizard/TFormGuide.h"
#include "wizard/TFormGuideComplete.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;
using Kind = DialogService::Kind;

namespace {

// The question that both the cancel button and the close box raise; the tests compare the last
// box's text with it.
const QString kCancelQuestion = u"此操作将会使您本次在向导中填写的数据丢失，是否真的要取消?"_s;

// The catalogue of these tests: style bits 1 简洁, 2 时尚, 4 豪华.
//   1 预订婚宴酒店  every style, 20000      4 选定结婚吉日  every style, not a budget item
//   2 预订婚车      豪华 only, 5000          5 聘请婚礼摄像  时尚 and 豪华, 3000
//   3 购买喜糖      简洁 only, 300
// and two tasks: 1 预订婚宴酒店 (30000) and 9 神秘事项, which is in no entry.
class WizardFixture : public CatalogueFixture
{
public:
    // Entry styles are bit sums: 7 means every style, 6 means 时尚 and 豪华, and 4 and 1 are single
    // styles. DISPLAY_GUIDE starts at 1, which shows the first page's box unchecked.
    WizardFixture()
    {
        addEntry(1, u"预订婚宴酒店"_s, 30, 7, u"20000"_s);
        addEntry(2, u"预订婚车"_s, 30, 4, u"5000"_s);
        addEntry(3, u"购买喜糖"_s, 20, 1, u"300"_s);
        addEntry(4, u"选定结婚吉日"_s, 10, 7, u"0"_s, 1);
        addEntry(5, u"聘请婚礼摄像"_s, 40, 6, u"3000"_s);
        addTask(1, u"预订婚宴酒店"_s, 30, u"30000"_s);
        addTask(9, u"神秘事项"_s, 90, u"50"_s);
        exec(u"INSERT INTO PARAM VALUES ('DISPLAY_GUIDE', '1')");
    }

    void addPerson(int id, const QString& name)
    {
        // Only ID and NAME are filled; the preparer pages list people from this table.
        exec(u"INSERT INTO PERSON (ID, NAME) VALUES (?, ?)", {id, name});
    }
    void assign(int id, int taskId, int personId)
    {
        // One DISPATCH row links a task and a person. TASK.PERSONS is not touched here, so tests
        // that check it set it themselves.
        exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (?, ?, ?)",
             {id, taskId, personId});
    }
    QString text(const char16_t* sql, const QVariantList& values = {})
    {
        return value(sql, values).toString();
    }
    // Every row of the tables the wizard may change, as text.
    QString snapshot()
    {
        // Concatenates every column of every row of the five tables, one line per row, so
        // comparing two snapshots tells whether the wizard wrote anything to them at all.
        QString all;
        for (const char* table : {"TASK", "DISPATCH", "PERSON", "PARAM", "DEFINE"}) {
            QSqlQuery q(db());
            q.exec(u"SELECT * FROM %1"_s.arg(QLatin1StringView(table)));
            while (q.next()) {
                all += QLatin1StringView(table);
                for (int c = 0; c < q.record().count(); ++c)
                    all += u'|' + q.value(c).toString();
                all += u'\n';
            }
        }
        return all;
    }
};

void click(QWidget& window, const QString& name)
{
    // A missing, hidden or disabled button fails the check with its name, rather than getting a
    // click that does nothing.
    auto* button = window.findChild<QAbstractButton*>(name);
    QVERIFY2(button, qPrintable(name));
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

void next(TFormGuide& guide)
{
    click(guide, u"ButtonNext"_s);
}
void back(TFormGuide& guide)
{
    click(guide, u"ButtonBack"_s);
}

// The budget items the budget page shows, by name, with their amounts.
QMap<QString, QString> budgetShown(TFormGuide& guide)
{
    QMap<QString, QString> shown;
    const BudgetModel* model = guide.budgetPage()->grid()->model();
    // Keyed by name, so two rows with one name would show as one; the amounts come as the money's
    // text, e.g. "30000".
    for (const BudgetRow& row : model->rows())
        shown.insert(row.name, row.budget.toText());
    return shown;
}

// Types an amount into a task's cell of the budget page and leaves the cell with Enter.
void typeBudget(TFormGuide& guide, qint64 taskId, const QString& amount)
{
    BudgetGrid* grid = guide.budgetPage()->grid();
    QTreeView* view = grid->view();
    // amountIndex gives an invalid index when the task has no row on the page.
    const QModelIndex cell = grid->model()->amountIndex(taskId);
    QVERIFY(cell.isValid());
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    QVERIFY(editor);
    // Selecting all makes the typed amount replace the old one instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, amount);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor is gone once Enter has committed the value, so waiting for that lets the next
    // step see the new amount.
    QTRY_VERIFY(!view->indexWidget(cell));
}

// Puts the assignment page's cursor on the task of that name.
void chooseTask(TFormGuide& guide, const QString& name)
{
    QTableView* grid = guide.dispatchPage()->grid();
    // The assignment grid's model is a QStandardItemModel; findItems matches the whole name in
    // column 0.
    const auto* model = static_cast<QStandardItemModel*>(grid->model());
    const QList<QStandardItem*> found = model->findItems(name);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    const QModelIndex cell = model->indexFromItem(found.first());
    // Clicking the cell centre moves the cursor the way a user would, so the page's own reaction
    // to a new current task runs.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QCOMPARE(grid->currentIndex().row(), cell.row());
}

QString personsShown(TFormGuide& guide, const QString& task)
{
    const auto* model = static_cast<QStandardItemModel*>(guide.dispatchPage()->grid()->model());
    const QList<QStandardItem*> found = model->findItems(task);
    return found.isEmpty() ? u"<none>"_s : model->item(found.first()->row(), 1)->text();
}

void clickPerson(TFormGuide& guide, int row)
{
    PreparerCheckList* list = guide.dispatchPage()->checkList();
    QVERIFY(row < list->count());
    const QRect rect = list->visualItemRect(list->item(row));
    // Clicking the row's centre toggles that person for the current task.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

void goToPage(TFormGuide& guide, int page)
{
    // Steps one page at a time, so each page in between is entered and left; every press must find
    // its button enabled.
    while (guide.currentPage() < page)
        next(guide);
    while (guide.currentPage() > page)
        back(guide);
    QCOMPARE(guide.currentPage(), page);
}

// Answers the progress window: its steps run by hand, then "确定".
void answerProgress(bool* shown)
{
    // Arms a callback for the next modal TFormGuideComplete. Stopping its timer leaves the steps
    // to this code: 49 steps reach 98 percent with OK still disabled, and the 50th reaches 100 and
    // changes the text before OK is clicked.
    WhenModal<TFormGuideComplete>([shown](TFormGuideComplete* progress) {
        *shown = true;
        progress->timer()->stop();
        QCOMPARE(progress->text(), u"向导设置完成，系统正在生成婚庆事项安排表"_s);
        QVERIFY(!progress->okButton()->isEnabled());
        for (int step = 0; step < 49; ++step)
            progress->Step();
        QCOMPARE(progress->percent(), 98);
        QVERIFY(!progress->okButton()->isEnabled());
        progress->Step();
        QCOMPARE(progress->percent(), 100);
        QCOMPARE(progress->text(),
                 u"婚庆事项安排表生成完成，点击确定进入事项表开始管理您的结婚进程"_s);
        QTest::mouseClick(progress->okButton(), Qt::LeftButton);
    });
}

// Finishes from wherever the wizard stands: on to page 4, then "完成(&F)".
void finish(TFormGuide& guide, bool* progressShown)
{
    // The callback must be armed before the click, since finishing opens the progress window
    // modally inside the click.
    goToPage(guide, 4);
    answerProgress(progressShown);
    click(guide, u"ButtonFinish"_s);
}

// "取消" answered Yes.
void cancel(TFormGuide& guide, ScriptedDialogs& dialogs)
{
    // Queued before the click because the question opens inside it.
    dialogs.expect(Kind::Confirm, true);
    click(guide, u"ButtonCancel"_s);
}

// Starts the wizard and runs the steps inside its modal loop; the steps end it. A wizard the
// steps left open is cancelled so the test never hangs.
void runWizard(TFormGuide& guide, ScriptedDialogs& dialogs, std::function<void()> steps)
{
    // Runs once the wizard's modal loop is up. If the steps left the wizard open, a Yes is queued
    // and the wizard rejected so StartWizard returns, and then the test is failed.
    WhenModal<TFormGuide>([&guide, &dialogs, steps](TFormGuide*) {
        steps();
        if (guide.isVisible()) {
            dialogs.expect(Kind::Confirm, true);
            guide.reject();
            QFAIL("the wizard was left open");
        }
    });
    // StartWizard returns only once the wizard has closed.
    guide.StartWizard();
    QVERIFY(!guide.isVisible());
}

} // namespace

class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void displayGuideReadAtStart_data();
    void displayGuideReadAtStart();
    void checkBoxFollowsAcrossPages();
    void luxuryThenSimpleBudgetItems();
    void defaultResetsOnlyTheChosenStyle();
    void taskOutsideStyleDeletedOnFinish();
    void workedOnTaskDeletedOnlyAfterYes_data();
    void workedOnTaskDeletedOnlyAfterYes();
    void heldChangesStayWithTheirTask();
    void escapeClosesTheProgressWindowAndStopsItsTimer();
    void finishWithNoChanges();
    void preparerWithoutTasks();
    void twiceAssignedPreparerUnchecked();
    void deletedPreparerLosesAssignments();
    void budgetsAndAssignmentsSurviveNavigation();
    void refusalDuringFinishChangesNothing();
    void cancelKeepsWhatIsWrittenAtOnce();
    void closeBoxAsksLikeCancel();
    void amountLeftOpenIsDroppedWithTheRun();
    void taskAddedMeanwhileIsNotMadeTwice();
    void helpWindowBesideTheWizard();
    void everyControlNamed();
};

void TestWizard::displayGuideReadAtStart_data()
{
    QTest::addColumn<QString>("stored"); // empty: no row
    QTest::addColumn<bool>("boxChecked");
    QTest::addColumn<QString>("after");
    // The box stands for not showing the guide: a stored 1 shows it unchecked and a 0 checked, and
    // a missing row is added with 1.
    QTest::newRow("missing row added with 1") << QString() << false << u"1"_s;
    QTest::newRow("1 shows unchecked") << u"1"_s << false << u"1"_s;
    QTest::newRow("0 shows checked") << u"0"_s << true << u"0"_s;
}

void TestWizard::displayGuideReadAtStart()
{
    QFETCH(QString, stored);
    QFETCH(bool, boxChecked);
    QFETCH(QString, after);
    WizardFixture f;
    f.exec(u"DELETE FROM PARAM WHERE PARAM_NAME = 'DISPLAY_GUIDE'");
    if (!stored.isEmpty())
        f.exec(u"INSERT INTO PARAM VALUES ('DISPLAY_GUIDE', ?)", {stored});
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    runWizard(guide, dialogs, [&] {
        QCOMPARE(guide.currentPage(), 0);
        auto* box = guide.findChild<QCheckBox*>(u"CheckBoxNoGuide"_s);
        QVERIFY(box->isVisible());
        QCOMPARE(box->isChecked(), boxChecked);
        cancel(guide, dialogs);
    });
    // Exactly one row afterwards: a missing row is added and an existing one is not duplicated.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PARAM WHERE PARAM_NAME = 'DISPLAY_GUIDE'"), 1);
    QCOMPARE(f.text(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'DISPLAY_GUIDE'"), after);
}

void TestWizard::checkBoxFollowsAcrossPages()
{
    WizardFixture f;
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    const auto stored = [&] {
        return f.text(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'DISPLAY_GUIDE'");
    };
    runWizard(guide, dialogs, [&] {
        auto* box = guide.findChild<QCheckBox*>(u"CheckBoxNoGuide"_s);
        // Each click on the box writes DISPLAY_GUIDE at once: checking writes 0, unchecking writes
        // 1.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(box->isChecked());
        QCOMPARE(stored(), u"0"_s);
        next(guide);
        QVERIFY(!box->isVisible()); // the box belongs to the first page
        next(guide);
        // Jumping straight back to page 0 must show the box in the state it was left in.
        click(guide, u"ButtonStep0"_s); // "开始" in the step list
        QCOMPARE(guide.currentPage(), 0);
        QVERIFY(box->isVisible());
        QVERIFY(box->isChecked());
        QCOMPARE(stored(), u"0"_s);
        // And back again.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        // The second click unchecks and writes 1. After a round trip the box is still unchecked,
        // and the third click checks it again before cancelling.
        QCOMPARE(stored(), u"1"_s);
        next(guide);
        back(guide);
        QVERIFY(!box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        cancel(guide, dialogs);
    });
    // The choice is written at once, so "取消" keeps it; the next start shows it.
    QCOMPARE(stored(), u"0"_s);
    // A second run of the same wizard object reads the stored 0 and shows the box checked.
    runWizard(guide, dialogs, [&] {
        QVERIFY(guide.findChild<QCheckBox*>(u"CheckBoxNoGuide"_s)->isChecked());
        cancel(guide, dialogs);
    });
    QCOMPARE(stored(), u"0"_s);
}

void TestWizard::luxuryThenSimpleBudgetItems()
{
    WizardFixture f;
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    const QString before = f.snapshot();
    runWizard(guide, dialogs, [&] {
        next(guide);
        // 豪华 is bit 4, covering entries 1, 2, 4 and 5, so four lines. 简洁 is bit 1, covering
        // entries 1, 3 and 4, so three lines.
        click(guide, u"ButtonStyle3"_s); // 豪华婚礼
        auto* list = guide.stylePage()->list();
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->item(0)->text(), u"1、预订婚宴酒店的说明"_s);
        QCOMPARE(list->item(1)->text(), u"2、预订婚车的说明"_s);
        next(guide);
        // The stored task keeps its budget, new ones carry the entry's; 神秘事项 is in no
        // entry and stays; 选定结婚吉日 is no budget item.
        QMap<QString, QString> luxury{{u"预订婚宴酒店"_s, u"30000"_s},
                                      {u"预订婚车"_s, u"5000"_s},
                                      {u"聘请婚礼摄像"_s, u"3000"_s},
                                      {u"神秘事项"_s, u"50"_s}};
        QCOMPARE(budgetShown(guide), luxury);
        back(guide);
        click(guide, u"ButtonStyle1"_s); // 简洁婚礼
        QCOMPARE(guide.stylePage()->list()->count(), 3);
        next(guide);
        QMap<QString, QString> simple{
            {u"预订婚宴酒店"_s, u"30000"_s}, {u"购买喜糖"_s, u"300"_s}, {u"神秘事项"_s, u"50"_s}};
        QCOMPARE(budgetShown(guide), simple);
        // 30000 for the stored task, 300 for 购买喜糖 and 50 for 神秘事项 make 30350.
        QCOMPARE(guide.budgetPage()->grid()->footerText(), u"总计： ￥30,350.00"_s);
        cancel(guide, dialogs);
    });
    QCOMPARE(f.snapshot(), before); // choosing styles writes nothing
}

void TestWizard::defaultResetsOnlyTheChosenStyle()
{
    WizardFixture f;
    // Entries 6 to 8 start in styles 7, 4 and 1 and are then changed by hand. On the default 时尚
    // page (bit 2) the list holds entries 1, 4, 5 and 7.
    f.addEntry(6, u"定制喜帖"_s, 20, 7);
    f.addEntry(7, u"租用婚纱"_s, 20, 4);
    f.addEntry(8, u"购买红包"_s, 20, 1);
    f.exec(u"UPDATE DEFINE SET CURRENT_STYLE = 0 WHERE ID = 6"); // in no style now
    f.exec(u"UPDATE DEFINE SET CURRENT_STYLE = 6 WHERE ID = 7"); // 时尚 added by hand
    f.exec(u"UPDATE DEFINE SET CURRENT_STYLE = 4 WHERE ID = 8"); // moved to 豪华 only
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    runWizard(guide, dialogs, [&] {
        next(guide);
        QCOMPARE(guide.stylePage()->list()->count(), 4); // 1, 4, 5 and 7
        click(guide, u"ButtonDefault"_s);
        // Written at once: 6 and 7 go back to their own styles, 8 belongs to another style only.
        QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 6"), 7);
        QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 7"), 4);
        QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 8"), 4);
        QCOMPARE(guide.stylePage()->list()->count(), 4); // 1, 4, 5 and 6
        QCOMPARE(guide.stylePage()->list()->item(3)->text(), u"4、定制喜帖的说明"_s);
        cancel(guide, dialogs);
    });
    QCOMPARE(f.integer(u"SELECT CURRENT_STYLE FROM DEFINE WHERE ID = 6"), 7);
}

void TestWizard::taskOutsideStyleDeletedOnFinish()
{
    WizardFixture f;
    // Task 2 belongs to 豪华 only and carries one assignment; task 1 carries the other.
    f.addTask(2, u"预订婚车"_s, 30, u"8000"_s); // 豪华 only
    f.addPerson(1, u"张三"_s);
    f.assign(1, 2, 1);
    f.assign(2, 1, 1);
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    QSignalSpy written(&guide, &TFormGuide::planWritten);
    bool progress = false;
    runWizard(guide, dialogs, [&] {
        next(guide);
        // chosenStyle 2 is 时尚, bit 2, which task 2's entry lacks.
        QCOMPARE(guide.chosenStyle(), 2); // 时尚婚礼 until another is chosen
        next(guide);
        QVERIFY(!budgetShown(guide).contains(u"预订婚车"_s));
        // The task carries an assignment: deleted after a Yes.
        dialogs.expect(Kind::Confirm, true);
        // Queued before finish because the question about task 2 opens inside the click on finish.
        finish(guide, &progress);
        QVERIFY2(dialogs.shown().first().text.contains(u"预订婚车（分工）"_s),
                 qPrintable(dialogs.shown().first().text));
    });
    QVERIFY(progress);
    QCOMPARE(written.count(), 1);
    QVERIFY(guide.isCompleted());
    // Deleting task 2 also drops its DISPATCH row, while task 1's row stays.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE NAME = '预订婚车'"), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 2"), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 1"), 1);
    // The style's missing tasks were added under fresh ids, the stray one kept.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE NAME IN ('选定结婚吉日', '聘请婚礼摄像') "
                     u"AND ID > 9"),
             2);
    // 时尚 covers entries 1, 4 and 5. Entry 1 already exists as a task, so 4 and 5 are added with
    // ids above 9, and task 9, which is in no entry, stays.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE ID = 9"), 1);
    // On finish, task 1's PERSONS is filled in from its assignment.
    QCOMPARE(f.text(u"SELECT PERSONS FROM TASK WHERE ID = 1"), u"张三"_s);
}

void TestWizard::workedOnTaskDeletedOnlyAfterYes_data()
{
    QTest::addColumn<QString>("work");  // on task 2 预订婚车, which leaves the style
    QTest::addColumn<QString>("named"); // what the question names; empty: no question
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("kept");

    // work is a SET fragment applied to task 2 before the run, and kept says whether task 2
    // survives finish. With no work the task goes without a question.
    QTest::newRow("no work: no question") << QString() << QString() << false << false;
    QTest::newRow("a remark, Yes") << u"REMARK = '已联系车队'"_s << u"备注"_s << true << false;
    QTest::newRow("a remark, No") << u"REMARK = '已联系车队'"_s << u"备注"_s << false << true;
    QTest::newRow("an actual cost, No") << u"FACT = 12000000"_s << u"实际花费"_s << false << true;
    QTest::newRow("a date, No") << u"END_DATE = '2027-04-30'"_s << u"日期"_s << false << true;
    QTest::newRow("done, No") << u"STATUS = 1"_s << u"已完成"_s << false << true;
    QTest::newRow("two at once") << u"STATUS = 1, REMARK = '付清'"_s << u"已完成、备注"_s << false
                                 << true;
}

void TestWizard::workedOnTaskDeletedOnlyAfterYes()
{
    QFETCH(QString, work);
    QFETCH(QString, named);
    QFETCH(bool, yes);
    QFETCH(bool, kept);
    WizardFixture f;
    f.addTask(2, u"预订婚车"_s, 30, u"8000"_s); // 豪华 only: leaves the 时尚 style
    if (!work.isEmpty()) {
        const QString sql = u"UPDATE TASK SET "_s + work + u" WHERE ID = 2"_s;
        // exec takes UTF-16, and sql outlives the call, so its buffer stays valid.
        f.exec(reinterpret_cast<const char16_t*>(sql.utf16()));
    }
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    bool progress = false;
    runWizard(guide, dialogs, [&] {
        // Only a worked-on task brings a question, and its answer decides task 2 alone.
        if (!named.isEmpty())
            dialogs.expect(Kind::Confirm, yes);
        finish(guide, &progress);
    });
    QVERIFY(dialogs.allShown());
    if (named.isEmpty()) {
        QVERIFY(dialogs.shown().isEmpty());
    } else {
        // The question names the task with its kinds of work in full-width brackets, two kinds
        // joined by "、".
        QVERIFY2(dialogs.shown().first().text.contains(u"预订婚车（"_s + named + u"）"_s),
                 qPrintable(dialogs.shown().first().text));
    }
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE ID = 2"), kept ? 1 : 0);
    // The rest of the plan is written either way.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE NAME = '聘请婚礼摄像'"), 1);
}

void TestWizard::heldChangesStayWithTheirTask()
{
    WizardFixture f;
    f.addPerson(1, u"张三"_s);
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    bool progress = false;
    runWizard(guide, dialogs, [&] {
        goToPage(guide, 2);
        // A budget and an assignment are held against task 9. Then, outside the wizard, task 9 is
        // replaced by another task under the same id.
        typeBudget(guide, 9, u"777"_s);
        goToPage(guide, 4);
        chooseTask(guide, u"神秘事项"_s);
        clickPerson(guide, 0);
        goToPage(guide, 1);
        // "高级..." writes at once: it deletes task 9 and makes another under the same id.
        f.exec(u"DELETE FROM TASK WHERE ID = 9");
        f.addTask(9, u"新的事项"_s, 90, u"60"_s);
        goToPage(guide, 2);
        // Returning to the budget page shows the new task's own 60, not the 777 held for the old
        // one, and the held assignment is dropped with it.
        QCOMPARE(budgetShown(guide).value(u"新的事项"_s), u"60"_s);
        goToPage(guide, 4);
        QCOMPARE(personsShown(guide, u"新的事项"_s), QString());
        finish(guide, &progress);
    });
    // BUDGET holds the raw money value as text, so the expected value goes through Money::parse.
    QCOMPARE(f.text(u"SELECT BUDGET FROM TASK WHERE ID = 9"),
             QString::number(Money::parse(u"60"_s)->raw()));
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 9"), 0);
    QCOMPARE(f.text(u"SELECT IFNULL(PERSONS, '') FROM TASK WHERE ID = 9"), QString());
}

void TestWizard::escapeClosesTheProgressWindowAndStopsItsTimer()
{
    // Standalone, outside the wizard: showing the window starts its timer.
    TFormGuideComplete progress;
    progress.show();
    QVERIFY(progress.timer()->isActive());
    progress.Step();
    QTest::keyClick(&progress, Qt::Key_Escape);
    QVERIFY(!progress.isVisible());
    QVERIFY(!progress.timer()->isActive());
    QCOMPARE(progress.percent(), 0); // back to its first look, as "确定" leaves it
}

void TestWizard::finishWithNoChanges()
{
    WizardFixture f;
    // With no catalogue entries the plan adds and removes nothing, so finish writes nothing, yet
    // it still emits planWritten and closes the wizard.
    f.exec(u"DELETE FROM DEFINE");
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    QSignalSpy written(&guide, &TFormGuide::planWritten);
    QSignalSpy closed(&guide, &TFormGuide::wizardClosed);
    const QString before = f.snapshot();
    bool progress = false;
    runWizard(guide, dialogs, [&] {
        // At the start both Back and Finish are disabled; finish() then walks to page 4.
        QVERIFY(!guide.findChild<QPushButton*>(u"ButtonFinish"_s)->isEnabled());
        QVERIFY(!guide.findChild<QPushButton*>(u"ButtonBack"_s)->isEnabled());
        finish(guide, &progress);
    });
    QVERIFY(progress);
    QCOMPARE(written.count(), 1); // the task list is reloaded all the same
    QCOMPARE(closed.count(), 1);
    QVERIFY(dialogs.shown().isEmpty());
    QCOMPARE(f.snapshot(), before);
    // There may be no hint window at all; if there is one, it must be hidden.
    QVERIFY(!HintWindowOf(&guide) || !HintWindowOf(&guide)->isVisible());
}

void TestWizard::preparerWithoutTasks()
{
    WizardFixture f;
    f.exec(u"DELETE FROM DEFINE");
    f.exec(u"DELETE FROM TASK");
    f.addPerson(1, u"张三"_s);
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    runWizard(guide, dialogs, [&] {
        goToPage(guide, 4);
        PreparerCheckList* list = guide.dispatchPage()->checkList();
        QCOMPARE(list->count(), 1);
        // With no tasks, clicking a preparer raises an information box and leaves the person
        // unchecked, and finish then writes no assignment.
        dialogs.expect(Kind::Info);
        clickPerson(guide, 0);
        QCOMPARE(dialogs.lastText(), u"请在左边选择事项"_s);
        QVERIFY(!list->isChecked(0));
        bool progress = false;
        answerProgress(&progress);
        click(guide, u"ButtonFinish"_s);
        QVERIFY(progress);
    });
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH"), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PERSON"), 1);
}

void TestWizard::twiceAssignedPreparerUnchecked()
{
    WizardFixture f;
    f.exec(u"DELETE FROM DEFINE");
    f.addPerson(1, u"张三"_s);
    f.addPerson(2, u"李四"_s);
    // The first person is assigned to task 1 twice and PERSONS repeats the name, yet the page
    // shows each person once.
    f.assign(1, 1, 1);
    f.assign(2, 1, 1);
    f.assign(3, 1, 2);
    f.exec(u"UPDATE TASK SET PERSONS = '张三; 张三; 李四' WHERE ID = 1");
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    runWizard(guide, dialogs, [&] {
        goToPage(guide, 4);
        chooseTask(guide, u"预订婚宴酒店"_s);
        PreparerCheckList* list = guide.dispatchPage()->checkList();
        QVERIFY(list->isChecked(0));
        QVERIFY(list->isChecked(1));
        QCOMPARE(personsShown(guide, u"预订婚宴酒店"_s), u"张三; 李四"_s);
        // Unchecking the first person removes the name on the page but leaves both DISPATCH rows
        // until finish, which removes both.
        clickPerson(guide, 0);
        QVERIFY(!list->isChecked(0));
        QCOMPARE(personsShown(guide, u"预订婚宴酒店"_s), u"李四"_s);
        // Held back until "完成(&F)".
        QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE PERSON_ID = 1"), 2);
        bool progress = false;
        answerProgress(&progress);
        click(guide, u"ButtonFinish"_s);
    });
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 1 AND PERSON_ID = 1"), 0);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = 1 AND PERSON_ID = 2"), 1);
    QCOMPARE(f.text(u"SELECT PERSONS FROM TASK WHERE ID = 1"), u"李四"_s);
}

void TestWizard::deletedPreparerLosesAssignments()
{
    WizardFixture f;
    f.exec(u"DELETE FROM DEFINE");
    f.addPerson(1, u"张三"_s);
    f.addPerson(2, u"李四"_s);
    f.assign(1, 1, 1);
    f.assign(2, 1, 2);
    f.exec(u"UPDATE TASK SET PERSONS = '张三; 李四' WHERE ID = 1");
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    runWizard(guide, dialogs, [&] {
        goToPage(guide, 3);
        QTableView* grid = guide.personPage()->grid();
        // Two preparers; the grid's order puts the first one added on row 1.
        QCOMPARE(grid->model()->rowCount(), 2);
        grid->setCurrentIndex(grid->model()->index(1, 1)); // 张三 (pinyin after 李四)
        QCOMPARE(grid->currentIndex().data().toString(), u"张三"_s);
        dialogs.expect(Kind::Confirm, true);
        // Deleting a person is written at once together with the person's assignments and name in
        // task 1's PERSONS; cancelling afterwards does not bring them back.
        click(guide, u"ButtonDelete"_s);
        QCOMPARE(dialogs.lastText(), u"是否真的要删除?"_s);
        QCOMPARE(grid->model()->rowCount(), 1);
        // Written at once, with his assignments.
        QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE PERSON_ID = 1"), 0);
        QCOMPARE(f.text(u"SELECT PERSONS FROM TASK WHERE ID = 1"), u"李四"_s);
        next(guide);
        QCOMPARE(guide.dispatchPage()->checkList()->count(), 1);
        QCOMPARE(personsShown(guide, u"预订婚宴酒店"_s), u"李四"_s);
        cancel(guide, dialogs);
    });
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PERSON"), 1);
}

void TestWizard::budgetsAndAssignmentsSurviveNavigation()
{
    WizardFixture f;
    f.addPerson(1, u"张三"_s);
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    runWizard(guide, dialogs, [&] {
        goToPage(guide, 2);
        typeBudget(guide, 1, u"45000"_s);
        // A generated task's amount is held under its id until it is written.
        const BudgetModel* model = guide.budgetPage()->grid()->model();
        // A generated task already has an id on the budget page before it is written; it is found
        // by name.
        qint64 camera = 0;
        for (const BudgetRow& row : model->rows()) {
            if (row.name == u"聘请婚礼摄像"_s)
                camera = row.id;
        }
        QVERIFY(camera != 0);
        typeBudget(guide, camera, u"4200.5"_s);
        goToPage(guide, 4);
        chooseTask(guide, u"预订婚宴酒店"_s);
        clickPerson(guide, 0);
        chooseTask(guide, u"聘请婚礼摄像"_s);
        clickPerson(guide, 0);
        QCOMPARE(personsShown(guide, u"聘请婚礼摄像"_s), u"张三"_s);

        // Leaving for page 1 and coming back must keep both amounts and both assignments held.
        goToPage(guide, 1); // through pages 3 and 2 to the style page
        goToPage(guide, 2);
        QCOMPARE(budgetShown(guide).value(u"预订婚宴酒店"_s), u"45000"_s);
        QCOMPARE(budgetShown(guide).value(u"聘请婚礼摄像"_s), u"4200.5"_s);
        click(guide, u"ButtonStep4"_s); // straight to "筹备人员分工"
        QCOMPARE(guide.currentPage(), 4);
        QCOMPARE(personsShown(guide, u"预订婚宴酒店"_s), u"张三"_s);
        QCOMPARE(personsShown(guide, u"聘请婚礼摄像"_s), u"张三"_s);
        chooseTask(guide, u"预订婚宴酒店"_s);
        QVERIFY(guide.dispatchPage()->checkList()->isChecked(0));
        // Assignments are still held: DISPATCH stays empty until finish.
        QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH"), 0);
        bool progress = false;
        answerProgress(&progress);
        click(guide, u"ButtonFinish"_s);
    });
    QCOMPARE(f.text(u"SELECT BUDGET FROM TASK WHERE ID = 1"),
             QString::number(Money::parse(u"45000"_s)->raw()));
    const qint64 camera = f.value(u"SELECT ID FROM TASK WHERE NAME = '聘请婚礼摄像'").toLongLong();
    QCOMPARE(f.text(u"SELECT BUDGET FROM TASK WHERE ID = ?", {camera}),
             QString::number(Money::parse(u"4200.5"_s)->raw()));
    // Two rows for the first person: task 1 and the generated camera task.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE PERSON_ID = 1"), 2);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = ?", {camera}), 1);
    QCOMPARE(f.text(u"SELECT PERSONS FROM TASK WHERE ID = ?", {camera}), u"张三"_s);
}

void TestWizard::refusalDuringFinishChangesNothing()
{
    WizardFixture f;
    f.addTask(2, u"预订婚车"_s, 30, u"8000"_s); // leaves the style: deleted on finish
    f.addPerson(1, u"张三"_s);
    f.assign(1, 2, 1);
    // The trigger aborts every insert into TASK, so finishing fails when it adds the style's
    // missing tasks.
    f.exec(u"CREATE TRIGGER refuse_task BEFORE INSERT ON TASK "
           u"BEGIN SELECT RAISE(ABORT, '事项表已锁定'); END");
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    QSignalSpy written(&guide, &TFormGuide::planWritten);
    const QString before = f.snapshot();
    runWizard(guide, dialogs, [&] {
        goToPage(guide, 2);
        typeBudget(guide, 1, u"1000"_s);
        goToPage(guide, 4);
        chooseTask(guide, u"预订婚宴酒店"_s);
        clickPerson(guide, 0);
        // The boxes come in this order: the question about task 2, then the warning carrying the
        // database's error.
        dialogs.expect(Kind::Confirm, true); // 预订婚车 carries an assignment
        dialogs.expect(Kind::Warning);
        click(guide, u"ButtonFinish"_s);
        QVERIFY2(dialogs.lastText().contains(u"事项表已锁定"_s), qPrintable(dialogs.lastText()));
        QVERIFY(guide.isVisible());
        QCOMPARE(guide.currentPage(), 4);
        QVERIFY(!guide.isCompleted());
        // An unchanged snapshot shows that the deletion of task 2, allowed by the Yes, did not
        // stick either.
        QCOMPARE(f.snapshot(), before);
        // What the couple made is still there to finish once the refusal is gone.
        QCOMPARE(personsShown(guide, u"预订婚宴酒店"_s), u"张三"_s);
        // Once the trigger is gone the same held changes finish, and task 2 is asked about again.
        f.exec(u"DROP TRIGGER refuse_task");
        bool progress = false;
        answerProgress(&progress);
        dialogs.expect(Kind::Confirm, true);
        click(guide, u"ButtonFinish"_s);
    });
    QCOMPARE(written.count(), 1);
    QCOMPARE(f.text(u"SELECT PERSONS FROM TASK WHERE ID = 1"), u"张三"_s);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE ID = 2"), 0);
}

void TestWizard::cancelKeepsWhatIsWrittenAtOnce()
{
    WizardFixture f;
    f.addPerson(1, u"张三"_s);
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    QSignalSpy written(&guide, &TFormGuide::planWritten);
    runWizard(guide, dialogs, [&] {
        auto* box = guide.findChild<QCheckBox*>(u"CheckBoxNoGuide"_s);
        // The box click and the person added on page 3 are written at once; the style, the budget
        // and the assignment are held.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        next(guide);
        click(guide, u"ButtonStyle3"_s);
        next(guide);
        typeBudget(guide, 1, u"99999"_s);
        next(guide);
        // Armed before ButtonAdd, whose click opens the add window modally.
        WhenModal<TFormPersonAdd>([](TFormPersonAdd* add) {
            QTest::keyClicks(add->findChild<QLineEdit*>(u"EditName"_s), u"Wang Wu"_s);
            QTest::mouseClick(add->findChild<QPushButton*>(u"ButtonSave"_s), Qt::LeftButton);
        });
        click(guide, u"ButtonAdd"_s);
        QCOMPARE(guide.personPage()->grid()->model()->rowCount(), 2);
        next(guide);
        chooseTask(guide, u"预订婚宴酒店"_s);
        clickPerson(guide, 0);
        // No keeps the wizard open with everything still held.
        dialogs.expect(Kind::Confirm, false); // No keeps the wizard as it is
        click(guide, u"ButtonCancel"_s);
        QCOMPARE(dialogs.lastText(), kCancelQuestion);
        QVERIFY(guide.isVisible());
        QCOMPARE(personsShown(guide, u"预订婚宴酒店"_s), u"张三"_s);
        cancel(guide, dialogs);
        QCOMPARE(dialogs.lastText(), kCancelQuestion);
    });
    QCOMPARE(written.count(), 0);
    QVERIFY(!guide.isCompleted());
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PERSON WHERE NAME = 'Wang Wu'"), 1);
    QCOMPARE(f.text(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'DISPLAY_GUIDE'"), u"0"_s);
    // Only tasks 1 and 9 remain: the 豪华 tasks were never added.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK"), 2);
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DISPATCH"), 0);
    QCOMPARE(f.text(u"SELECT BUDGET FROM TASK WHERE ID = 1"),
             QString::number(Money::parse(u"30000"_s)->raw()));
    // The next start begins afresh from what the database holds.
    runWizard(guide, dialogs, [&] {
        // A new start reads the database afresh: 30000 again and no persons on task 1.
        goToPage(guide, 2);
        QCOMPARE(budgetShown(guide).value(u"预订婚宴酒店"_s), u"30000"_s);
        goToPage(guide, 4);
        chooseTask(guide, u"预订婚宴酒店"_s);
        QCOMPARE(personsShown(guide, u"预订婚宴酒店"_s), QString());
        cancel(guide, dialogs);
    });
}

void TestWizard::closeBoxAsksLikeCancel()
{
    WizardFixture f;
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    const QString before = f.snapshot();
    runWizard(guide, dialogs, [&] {
        goToPage(guide, 2);
        typeBudget(guide, 1, u"1"_s);
        // The close box and Escape both raise the cancel question; No keeps the wizard open with
        // the typed amount.
        dialogs.expect(Kind::Confirm, false);
        guide.close(); // the close box
        QCOMPARE(dialogs.lastText(), kCancelQuestion);
        QVERIFY(guide.isVisible());
        QCOMPARE(budgetShown(guide).value(u"预订婚宴酒店"_s), u"1"_s);
        dialogs.expect(Kind::Confirm, false);
        QTest::keyClick(&guide, Qt::Key_Escape);
        QVERIFY(guide.isVisible());
        dialogs.expect(Kind::Confirm, true);
        guide.close();
        // Yes closes the wizard, and the snapshot shows the typed amount was never written.
        QVERIFY(!guide.isVisible());
    });
    QVERIFY(dialogs.allShown());
    QCOMPARE(f.snapshot(), before);
}

void TestWizard::amountLeftOpenIsDroppedWithTheRun()
{
    WizardFixture f;
    // Without catalogue entries the second run's finish adds nothing, so only task 1's budget
    // matters.
    f.exec(u"DELETE FROM DEFINE");
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    runWizard(guide, dialogs, [&] {
        goToPage(guide, 2);
        QTreeView* view = guide.budgetPage()->grid()->view();
        const QModelIndex cell = guide.budgetPage()->grid()->model()->amountIndex(1);
        view->setCurrentIndex(cell);
        view->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, u"777"_s); // still being typed when the wizard is closed
        dialogs.expect(Kind::Confirm, true);
        // Closing with Yes drops the uncommitted editor; the second run starts from the database
        // and finishes with 30000.
        guide.close();
    });
    bool progress = false;
    runWizard(guide, dialogs, [&] { finish(guide, &progress); });
    QCOMPARE(f.text(u"SELECT BUDGET FROM TASK WHERE ID = 1"),
             QString::number(Money::parse(u"30000"_s)->raw()));
}

void TestWizard::taskAddedMeanwhileIsNotMadeTwice()
{
    WizardFixture f;
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    bool progress = false;
    runWizard(guide, dialogs, [&] {
        goToPage(guide, 2);
        QVERIFY(budgetShown(guide).contains(u"聘请婚礼摄像"_s));
        back(guide);
        // The task selection window behind "自定义(&D)..." writes its tasks at once.
        f.addTask(20, u"聘请婚礼摄像"_s, 40, u"2500"_s);
        // The stored task 20 takes the generated task's place: the page shows its 2500 and three
        // rows, 预订婚宴酒店, 聘请婚礼摄像 and 神秘事项, and finish makes no second copy.
        next(guide);
        QCOMPARE(budgetShown(guide).value(u"聘请婚礼摄像"_s), u"2500"_s);
        QCOMPARE(guide.budgetPage()->grid()->model()->rows().size(), 3);
        finish(guide, &progress);
    });
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM TASK WHERE NAME = '聘请婚礼摄像'"), 1);
}

void TestWizard::helpWindowBesideTheWizard()
{
    WizardFixture f;
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    runWizard(guide, dialogs, [&] {
        QVERIFY(!HintWindowOf(&guide) || !HintWindowOf(&guide)->isVisible());
        const QString firstLines[] = {
            u"1.点击按钮 \"简洁婚礼\" 或 \"时尚婚礼\" 或 \"豪华婚礼\"后，婚礼事项就基本上确定下来了"_s,
            u"1.请在左边表格中 \"预算金额\"  列中填写您的预算金额"_s,
            u"1.点击 \"新增\" 按钮新加一个筹备人员资料"_s,
            u"1.点击某个事项，在右边框中选择办理此事项的人员，一个事项可以同时选多个人来办理"_s};
        // Pages 1 to 4 each show the help window to the right of the wizard, aligned with its top,
        // 166 wide and as tall as the wizard, starting with the page's first help line.
        for (int page = 1; page <= 4; ++page) {
            next(guide);
            TFormHint* hint = HintWindowOf(&guide);
            QVERIFY(hint);
            QVERIFY(hint->isVisible());
            QCOMPARE(hint->windowTitle(), u"帮助信息"_s);
            const QRect wizard = guide.frameGeometry();
            const QRect frame = hint->frameGeometry();
            QCOMPARE(frame.x(), wizard.x() + wizard.width());
            QCOMPARE(frame.y(), wizard.y());
            QCOMPARE(frame.width(), 166);
            QCOMPARE(frame.height(), wizard.height());
            QVERIFY(
                hint->text().startsWith(u"操作方法：\n\n"_s + firstLines[page - 1] + u"\n\n"_s));
        }
        QCOMPARE(HintWindowOf(&guide)->text(),
                 u"操作方法：\n\n"_s + firstLines[3] +
                     u"\n\n2.如果在右边框中没有看到筹备人员，可点击 \"上一步\" "
                     u"进入上一步骤可设置有哪些筹备人员\n\n"_s);
        click(guide, u"ButtonStep0"_s);
        QVERIFY(!HintWindowOf(&guide)->isVisible()); // the introduction needs no help
        next(guide);
        QVERIFY(HintWindowOf(&guide)->isVisible());
        cancel(guide, dialogs);
    });
    QVERIFY(!HintWindowOf(&guide)->isVisible());
}

void TestWizard::everyControlNamed()
{
    WizardFixture f;
    f.addPerson(1, u"张三"_s);
    ScriptedDialogs dialogs;
    TFormGuide guide(f.db());
    QStringList unnamed;
    // Unnamed controls of the wizard, its help window and the progress window are collected and
    // reported together at the end.
    const auto look = [&unnamed](QWidget* window) { unnamed += UnnamedControls(window); };
    runWizard(guide, dialogs, [&] {
        goToPage(guide, 4);
        look(&guide);
        look(HintWindowOf(&guide));
        WhenModal<TFormGuideComplete>([&](TFormGuideComplete* window) {
            look(window);
            window->timer()->stop();
            // The same 50 steps that answerProgress runs, taken before OK is clicked.
            for (int step = 0; step < 50; ++step)
                window->Step();
            QTest::mouseClick(window->okButton(), Qt::LeftButton);
        });
        click(guide, u"ButtonFinish"_s);
    });
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
}

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
