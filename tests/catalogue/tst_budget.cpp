// The budget window: its grid (red amounts at 0, the footer total), the chart beside it, the
// reload of the task list on close, and the printed budget sheet.
#include "CatalogueFixture.h"
#include "PdfText.h"
#include "ScriptedDialogs.h"
#include "report/ReportPainter.h"
#include "store/SqlError.h"
#include "tasks/BudgetChart.h"
#include "tasks/BudgetGrid.h"
#include "tasks/BudgetModel.h"
#include "tasks/BudgetSheetReport.h"
#include "tasks/TFormBudget.h"
#include "widgets/ReportPreview.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed print date lets the sheet's date text be compared exactly.
const QDate kPrintDate(2008, 4, 1);

// Three budget items in two categories, one of a category ITEM does not hold, and a task that
// costs nothing.
void addBudgetTasks(CatalogueFixture& f)
{
    // The budget items add up to 30000 + 0 + 2000.5 + 50 = 32050.5. Task 4 has FLAG 1 and stays
    // out of every total.
    f.addTask(1, u"预订婚宴酒店"_s, 30, u"30000"_s, 2, u"28000"_s);
    f.addTask(2, u"购买喜糖"_s, 20, u"0"_s);
    f.addTask(3, u"预订婚车"_s, 30, u"2000.5"_s);
    f.addTask(4, u"选定结婚吉日"_s, 10, u"100"_s, 1);
    f.addTask(5, u"神秘事项"_s, 77, u"50"_s);
}

// Types an amount into a task's cell as a person would and leaves the cell with Enter.
void typeAmount(BudgetGrid& grid, qint64 taskId, const QString& text)
{
    QTreeView* view = grid.view();
    const QModelIndex cell = grid.model()->amountIndex(taskId);
    view->setCurrentIndex(cell);
    view->edit(cell);
    // The editor exists only after edit(); a failed cast means the cell did not open for editing.
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!view->indexWidget(cell)); // the grid posts the edit once Enter is handled
}

QStringList namesShown(const BudgetModel& model)
{
    QStringList names;
    // The model is two levels deep: category rows at the top, task rows under each.
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        for (int r = 0; r < model.rowCount(group); ++r)
            names.append(model.index(r, 0, group).data().toString());
    }
    return names;
}

} // namespace

class TestBudget : public QObject
{
    Q_OBJECT

private slots:
    void redExactlyAtZero_data();
    void redExactlyAtZero();
    void footerTotal_data();
    void footerTotal();
    void windowShowsBudgetItemsByCategory();
    void closingReloadsOnlyAfterAChange();
    void refusedAmountKeepsTheWindowOpen();
    void chartFollowsEdits();
    void heldBackGridWritesNothing();
    void modelKeepsTheItemModelContract_data();
    void modelKeepsTheItemModelContract();
    void sheetAddsUpItsLines();
    void printPostsThePendingEdit();
    void sheetAsPdf();
};

void TestBudget::redExactlyAtZero_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("red");
    QTest::newRow("zero") << u"0"_s << true;
    QTest::newRow("a ten-thousandth") << u"0.0001"_s << false;
    QTest::newRow("negative") << u"-5"_s << false;
    QTest::newRow("whole") << u"1500"_s << false;
}

void TestBudget::redExactlyAtZero()
{
    QFETCH(QString, amount);
    QFETCH(bool, red);
    BudgetModel model;
    // Amounts keep ten-thousandths, so 0.0001 is not zero and stays black. Only an amount equal to
    // zero is red; negative amounts are black.
    model.setRows({{1, 30, u"预订婚车"_s, *Money::parse(amount), Money()}});
    const QColor colour =
        model.index(0, BudgetModel::Budget).data(Qt::ForegroundRole).value<QColor>();
    QCOMPARE(colour, red ? QColor(Qt::red) : QColor(Qt::black));
}

void TestBudget::footerTotal_data()
{
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("footer");
    QTest::newRow("nothing") << QStringList() << u"总计： ￥0.00"_s;
    // 1000 + 500.5 = 1500.5, shown with a thousands separator and two decimals.
    QTest::newRow("positive") << QStringList{u"1000"_s, u"500.5"_s} << u"总计： ￥1,500.50"_s;
    // 100 − 300.25 = −200.25.
    QTest::newRow("negative") << QStringList{u"100"_s, u"-300.25"_s} << u"￥-200.25"_s;
}

void TestBudget::footerTotal()
{
    QFETCH(QStringList, amounts);
    QFETCH(QString, footer);
    BudgetModel model;
    QList<BudgetRow> rows;
    for (const QString& amount : amounts)
        rows.append({rows.size() + 1, 30, u"事项"_s, *Money::parse(amount), Money()});
    // The grid exists before the rows arrive, so its footer must follow the model's reset.
    BudgetGrid grid(&model);
    model.setRows(rows);
    QCOMPARE(grid.footerText(), footer);
}

void TestBudget::windowShowsBudgetItemsByCategory()
{
    CatalogueFixture f;
    addBudgetTasks(f);
    TFormBudget window(f.db());
    window.Prepare();
    const BudgetModel& model = *window.grid()->model();
    // Categories in ascending ITEM_ID; the one ITEM lacks still shows; FLAG 1 never does.
    QCOMPARE(namesShown(model),
             QStringList({u"购买喜糖"_s, u"预订婚宴酒店"_s, u"预订婚车"_s, u"神秘事项"_s}));
    // Top-level row 1 is the header for ITEM_ID 30, labelled with that category's name.
    QCOMPARE(model.index(1, 0).data().toString(), u"预算类别 : 婚礼预定"_s);
    // The same 32050.5 as the four budget items, with separators.
    QCOMPARE(window.grid()->footerText(), u"总计： ￥32,050.50"_s);
    // The first task row starts out current.
    QCOMPARE(window.grid()->view()->currentIndex().data().toString(), u"购买喜糖"_s);
}

void TestBudget::closingReloadsOnlyAfterAChange()
{
    CatalogueFixture f;
    addBudgetTasks(f);
    TFormBudget window(f.db());
    QSignalSpy reloads(&window, &TFormBudget::tasksChanged);
    window.Prepare();
    window.show();
    // Closing without an edit emits nothing.
    QTest::mouseClick(window.findChild<QPushButton*>(u"ButtonClose"_s), Qt::LeftButton);
    QCOMPARE(reloads.count(), 0);

    window.Prepare();
    window.show();
    typeAmount(*window.grid(), 2, u"888"_s);
    // The amount reaches TASK as soon as the cell is left, before the window closes.
    QCOMPARE(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 2").toLongLong(),
             Money::fromYuan(888).raw());
    QCOMPARE(window.grid()->model()->amountIndex(2).data(Qt::ForegroundRole).value<QColor>(),
             QColor(Qt::black));
    window.close();
    QCOMPARE(reloads.count(), 1);

    // A new opening starts unchanged again.
    window.Prepare();
    // Prepare clears the changed state, so rejecting a fresh opening emits nothing.
    window.reject();
    QCOMPARE(reloads.count(), 1);
}

void TestBudget::refusedAmountKeepsTheWindowOpen()
{
    CatalogueFixture f;
    addBudgetTasks(f);
    TFormBudget window(f.db());
    QSignalSpy reloads(&window, &TFormBudget::tasksChanged);
    window.Prepare();
    window.show();
    // The trigger makes every TASK update fail with a message that must reach the warning.
    f.exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON TASK BEGIN SELECT RAISE(ABORT, 'disk full'); "
           u"END");
    QTreeView* view = window.grid()->view();
    const QModelIndex cell = window.grid()->model()->amountIndex(2);
    view->setCurrentIndex(cell);
    view->edit(cell);
    // The text stays in the open editor. close() must commit it, and that write is the one that
    // fails.
    qobject_cast<QLineEdit*>(view->indexWidget(cell))->setText(u"999"_s);
    ScriptedDialogs boxes;
    boxes.expect(DialogService::Kind::Warning);
    window.close();
    QVERIFY(boxes.lastText().contains(u"disk full"_s));
    QVERIFY(window.isVisible());
    QCOMPARE(reloads.count(), 0);
    // After the failed write the model keeps task 2's old zero.
    QCOMPARE(window.grid()->model()->rows().at(1).budget, Money());
    f.exec(u"DROP TRIGGER refuse");
    window.close(); // nothing pending any more
    QVERIFY(!window.isVisible());
}

void TestBudget::chartFollowsEdits()
{
    CatalogueFixture f;
    addBudgetTasks(f);
    TFormBudget window(f.db());
    window.Prepare();
    window.show();
    const auto sumsOf = [&](const QString& category) {
        for (const BudgetChart::CategorySums& sums : window.chart()->shownSums()) {
            if (sums.category == category)
                return sums;
        }
        return BudgetChart::CategorySums{};
    };
    // Task 4's FLAG 1 keeps its category off the chart.
    QCOMPARE(window.chart()->shownSums().size(), 3);
    // 婚礼预定 holds tasks 1 and 3: 30000 + 2000.5 as budget, and task 1's 28000 as fact.
    QCOMPARE(sumsOf(u"婚礼预定"_s).budget, *Money::parse(u"32000.5"));
    QCOMPARE(sumsOf(u"婚礼预定"_s).fact, Money::fromYuan(28000));
    typeAmount(*window.grid(), 3, u"4000"_s);
    // Task 3 at 4000 makes 30000 + 4000.
    QCOMPARE(sumsOf(u"婚礼预定"_s).budget, Money::fromYuan(34000));
    window.reject();
}

void TestBudget::heldBackGridWritesNothing()
{
    CatalogueFixture f;
    addBudgetTasks(f);
    BudgetModel model; // no writer: the amounts wait for the page's own batch
    model.setRows(BudgetStore::ReadRows(f.db()));
    BudgetGrid grid(&model);
    QSignalSpy edited(&model, &BudgetModel::budgetEdited);
    grid.show();
    typeAmount(grid, 2, u"66"_s);
    // The edit is announced once and kept in the model, but TASK still holds 0 for task 2.
    QCOMPARE(edited.count(), 1);
    QCOMPARE(model.rows().at(1).budget, Money::fromYuan(66));
    QCOMPARE(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 2").toLongLong(), 0);
    // 32050.5 − 0 + 66 = 32116.5: the footer counts the amount that was not saved.
    QCOMPARE(grid.footerText(), u"总计： ￥32,116.50"_s);
    // Text that is no amount leaves the old one.
    QVERIFY(!model.setData(model.amountIndex(2), u"abc"_s, Qt::EditRole));
    QCOMPARE(model.rows().at(1).budget, Money::fromYuan(66));
}

void TestBudget::modelKeepsTheItemModelContract_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::newRow("flat") << false;
    QTest::newRow("by category") << true;
}

// Qt's model tester over the budget model, flat and grouped under categories, through every
// change: rows read and read again, regrouping, categories, rules, payments and edits, one of
// them refused by the writer.
void TestBudget::modelKeepsTheItemModelContract()
{
    QFETCH(bool, grouped);
    CatalogueFixture f;
    addBudgetTasks(f);
    BudgetModel model;
    // From here on the tester checks every signal and index the model produces and fails the test
    // through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setGrouped(grouped);
    model.setCategories(BudgetStore::ReadCategories(f.db()));
    model.setRows(BudgetStore::ReadRows(f.db()));
    model.setShowsPayments(true);
    model.setPayments({{1, {Money::fromYuan(5000), Money::fromYuan(25000)}}});

    bool refuse = false;
    // The writer reports failure by throwing SqlError. The model then shows a warning, returns
    // false and records the failure.
    model.setWriter([&](qint64, Money) {
        if (refuse)
            throw SqlError(u"refused"_s);
    });
    QVERIFY(model.setData(model.amountIndex(2), u"66"_s, Qt::EditRole));
    refuse = true;
    {
        ScriptedDialogs dialogs;
        dialogs.expect(DialogService::Kind::Warning);
        QVERIFY(!model.setData(model.amountIndex(3), u"77"_s, Qt::EditRole));
        QVERIFY(dialogs.allShown());
    }
    QVERIFY(model.lastWriteFailed());
    refuse = false;

    BudgetRules::Rule perGuest;
    perGuest.taskId = 1;
    perGuest.kind = BudgetRules::Kind::PerGuest;
    perGuest.price = Money::fromYuan(300);
    BudgetRules::Headcount count;
    count.coming = 20;
    // 20 coming guests at 300 each make task 1's amount 6000.
    model.setRules({{1, perGuest}}, count);
    QCOMPARE(model.amountIndex(1).data(Qt::EditRole).toString(), Money::fromYuan(6000).toText());
    // A rule with only taskId set replaces the per-guest one, and the cell must then be editable.
    BudgetRules::Rule fixed;
    fixed.taskId = 1;
    QVERIFY(model.setRule(fixed));
    QVERIFY(model.flags(model.amountIndex(1)) & Qt::ItemIsEditable);

    // Read again after a task moved to another category and one was added.
    f.exec(u"UPDATE TASK SET ITEM_ID = 20 WHERE ID = 3");
    f.addTask(6, u"婚礼主持"_s, 40, u"1500"_s);
    model.setRows(BudgetStore::ReadRows(f.db()));
    // Switching grouping off and back rebuilds the whole tree under the tester.
    model.setGrouped(!grouped);
    model.setGrouped(grouped);
    // Rows are read from the database, where this writer stored nothing: 30000 + 0 + 2000.5 + 50 +
    // 1500 = 33550.5. Neither task 2's 66 nor the refused 77 is in it.
    QCOMPARE(model.total(), *Money::parse(u"33550.5"_s));
    model.setRows({});
    QCOMPARE(model.rowCount(), 0);
}

void TestBudget::sheetAddsUpItsLines()
{
    CatalogueFixture f;
    addBudgetTasks(f);
    const RenderedReport sheet = BudgetSheetReport::render(f.db(), kPrintDate);
    // The texts come in order: five header cells, four cells per body line and eight closing
    // cells.
    QCOMPARE(sheet.pages.size(), 1);
    const QStringList texts = sheet.pages.first().texts();
    const QStringList header = {u"婚礼预算表"_s, u"预算类别"_s, u"预算项目"_s, u"计算方式"_s,
                                u"预算金额(元)"_s};
    QCOMPARE(texts.mid(0, 5), header);
    // The task of the missing category prints first, under an empty category; categories and
    // names in pinyin order. No line has a rule here, so the rule column stays empty.
    const QStringList body = texts.mid(5, texts.size() - 5 - 8);
    // Each line is category, name, rule and amount. A category prints only on the first line of
    // its group, so 预订婚宴酒店 follows with an empty category.
    const QStringList expected = {
        QString(),     u"神秘事项"_s,   QString(),         u"￥50.00"_s,  u"婚礼用品采购"_s,
        u"购买喜糖"_s, QString(),       u"￥0.00"_s,       u"婚礼预定"_s, u"预订婚车"_s,
        QString(),     u"￥2,000.50"_s, u"预订婚宴酒店"_s, QString(),     u"￥30,000.00"_s};
    QCOMPARE(body, expected);
    const QStringList tail = texts.mid(texts.size() - 8);
    // The sum is printed without a separator or trailing zero, unlike the line amounts.
    QCOMPARE(tail.mid(0, 2), QStringList({u"预算合计："_s, u"￥32050.5"_s}));
    QCOMPARE(tail.at(2), u"已付：￥0.00　未付：￥0.00"_s);
    QVERIFY2(tail.at(3).startsWith(u"收到红包：￥0.00　实际花费："_s), qPrintable(tail.at(3)));
    QCOMPARE(tail.mid(4), QStringList({u"打印日期："_s, u"2008-04-01"_s, u"页数："_s, u"1"_s}));
}

void TestBudget::printPostsThePendingEdit()
{
    CatalogueFixture f;
    addBudgetTasks(f);
    TFormBudget window(f.db());
    window.Prepare();
    window.show();
    QTreeView* view = window.grid()->view();
    const QModelIndex cell = window.grid()->model()->amountIndex(2);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    QVERIFY(editor);
    editor->setText(u"777"_s);
    // The preview is closed as soon as it shows.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget()))
            preview->reject();
    });
    // Every 20 ms the timer looks for a modal preview and rejects it. Without it the click below
    // would not return until someone closed the preview.
    closer.start(20);
    QTest::mouseClick(window.findChild<QPushButton*>(u"ButtonPrint"_s), Qt::LeftButton);
    // The editor still held 777 when Print was clicked, and the amount must be in TASK once the
    // click returns.
    QCOMPARE(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 2").toLongLong(),
             Money::fromYuan(777).raw());
    window.reject();
}

void TestBudget::sheetAsPdf()
{
    // PdfText and the font check need the poppler command-line tools.
    if (!HavePdfTools())
        QSKIP("pdftotext and pdffonts (poppler-utils) are not installed");
    CatalogueFixture f;
    addBudgetTasks(f);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"budget.pdf"_s);
    QVERIFY(WriteReportPdf(BudgetSheetReport::render(f.db(), kPrintDate), path));
    const QString text = PdfText(path);
    // pdftotext ends each page with a form feed, so one form feed means one page.
    QCOMPARE(text.count(u'\f'), 1);
    const QStringList expected = {
        u"婚礼预算表"_s, u"预算类别"_s,  u"预算项目"_s,     u"预算金额(元)"_s, u"婚礼用品采购"_s,
        u"购买喜糖"_s,   u"婚礼预定"_s,  u"预订婚宴酒店"_s, u"￥30,000.00"_s,  u"神秘事项"_s,
        u"预算合计："_s, u"￥32050.5"_s, u"打印日期："_s,   u"2008-04-01"_s,   u"页数："_s};
    for (const QString& printed : expected)
        QVERIFY2(text.contains(printed), qPrintable(printed + u" missing from\n"_s + text));
    QVERIFY(!text.contains(u"选定结婚吉日"_s)); // FLAG 1 is no budget item
    // Names in pinyin order: 婚车 (che) before 婚宴 (yan).
    QVERIFY(text.indexOf(u"预订婚车"_s) < text.indexOf(u"预订婚宴酒店"_s));
}

QTEST_MAIN(TestBudget)
#include "tst_budget.moc"
