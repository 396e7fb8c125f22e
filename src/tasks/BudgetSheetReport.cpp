#include "tasks/BudgetSheetReport.h"

#include "tasks/BudgetRules.h"
#include "tasks/BudgetStore.h"
#include "tasks/Payments.h"

#include "report/ReportData.h"
#include "report/ReportFormats.h"
#include "report/ReportLayout.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

namespace {

// A ruled line's rule ("￥3,888 × 18 桌") stands between its name and its amount.
constexpr double kRuleLeft = 117;
constexpr double kRuleWidth = 40;

Band pageHeader()
{
    Band header;
    header.heightMm = 39.952;
    header.items = {
        ReportItem::label(u"婚礼预算表"_s, 88.9, 11.906).withFont(20, true, true),
        ReportItem::label(u"预算类别"_s, 10.848, 28.84),
        ReportItem::label(u"预算项目"_s, 71.438, 29.898),
        ReportItem::label(u"计算方式"_s, kRuleLeft, 29.898, kRuleWidth)
            .withAlignment(Qt::AlignRight | Qt::AlignTop),
        ReportItem::label(u"预算金额(元)"_s, 159.809, 29.369),
        ReportItem::line(10.848, 35.719, 182.298),
    };
    return header;
}

ReportGroup categoryGroup()
{
    ReportGroup group;
    group.field = u"ITEM_NAME"_s;
    group.header.heightMm = 8.731;
    group.header.items = {ReportItem::field(u"ITEM_NAME"_s, 10.583, 2.381, 60)};
    group.footer.heightMm = 3.44;
    group.keepTogether = true;
    return group;
}

Band detail()
{
    // Long names wrap before the rule and amount columns.
    constexpr double amountLeft = 166.159;
    constexpr double amountWidth = 22;
    Band band;
    band.heightMm = 12.965;
    band.items = {
        ReportItem::field(u"TASK_NAME"_s, 71.173, 3.704, kRuleLeft - 71.173 - 2).wrapped(),
        ReportItem::field(u"RULE"_s, kRuleLeft, 3.704, kRuleWidth)
            .withAlignment(Qt::AlignRight | Qt::AlignTop),
        ReportItem::field(u"BUDGET"_s, amountLeft, 5.292, amountWidth)
            .withAlignment(Qt::AlignRight | Qt::AlignTop)
            .withFormat(YuanFormat()),
    };
    return band;
}

// "￥" and the amount in its shortest exact form: no grouping, no trailing zeros.
ValueFormat plainYuanFormat()
{
    return [](const QVariant& value) { return u"￥"_s + ReadMoney(value).toText(); };
}

// Under the total, the payments and red envelopes as the budget window shows them.
Band summary(const QString& paymentsLine, const QString& giftsLine)
{
    constexpr double linesLeft = 60;
    constexpr double linesWidth = 128;
    Band band;
    band.heightMm = 33;
    band.items = {
        ReportItem::label(u"预算合计："_s, 129.911, 9.525),
        // The sum of the lines printed above it, so the sheet always adds up.
        ReportItem::calculated(ItemKind::Sum, 163.513, 8.996).withFormat(plainYuanFormat()),
        ReportItem::line(111.919, 14.552, 69.586),
        ReportItem::label(paymentsLine, linesLeft, 18, linesWidth)
            .withAlignment(Qt::AlignRight | Qt::AlignTop),
        ReportItem::label(giftsLine, linesLeft, 24, linesWidth)
            .withAlignment(Qt::AlignRight | Qt::AlignTop),
    };
    band.items[1].text = u"BUDGET"_s;
    return band;
}

// The printed lines with the rule of each ruled line, in category and name order.
TableDataSource readLines(const QSqlDatabase& db)
{
    const QHash<qint64, BudgetRules::Rule> rules = BudgetRules::ReadRules(db);
    const BudgetRules::Headcount count = BudgetRules::ReadHeadcount(db);
    Statement items(db, u"SELECT IFNULL(I.NAME, '') AS ITEM_NAME, T.NAME AS TASK_NAME, T.BUDGET, "
                        "T.ID FROM TASK T LEFT JOIN ITEM I ON I.ID = T.ITEM_ID "
                        "WHERE T.FLAG = 2 "
                        "ORDER BY ITEM_NAME COLLATE PINYIN, TASK_NAME COLLATE PINYIN"_s);
    TableDataSource lines({u"ITEM_NAME"_s, u"TASK_NAME"_s, u"BUDGET"_s, u"RULE"_s});
    for (items.exec(); items.next();) {
        const auto rule = rules.constFind(items.integer(3));
        lines.appendRow(
            {items.text(0), items.text(1), items.value(2),
             rule == rules.constEnd() ? QString() : BudgetRules::RuleText(*rule, count)});
    }
    return lines;
}

Payments::Totals paymentTotals(const QSqlDatabase& db)
{
    Payments::Totals sum;
    for (const Payments::Totals& totals : Payments::TotalsByTask(Payments::ReadAll(db))) {
        sum.paid += totals.paid;
        sum.open += totals.open;
    }
    return sum;
}

Money spentTotal(const QSqlDatabase& db)
{
    Money spent;
    for (const BudgetRow& row : BudgetStore::ReadRows(db))
        spent += row.fact;
    return spent;
}

} // namespace

Report BudgetSheetReport::definition()
{
    Report report;
    report.documentName = u"婚礼预算表"_s;
    report.pageHeader = pageHeader();
    report.groups = {categoryGroup()};
    report.detail = detail();
    report.summary = summary(QString(), QString());
    report.pageFooter = StandardPageFooter(10.319, 4.763, 10.583, 30.692, 178.065, 190.236);
    return report;
}

RenderedReport BudgetSheetReport::render(const QSqlDatabase& db, const QDate& printDate)
{
    // Lines priced per table or per guest print what the guest list makes of them today.
    BudgetRules::Apply(db);
    const TableDataSource lines = readLines(db);
    Report report = definition();
    report.summary =
        summary(BudgetStore::PaymentTotalsText(paymentTotals(db)),
                BudgetStore::GiftsText(BudgetStore::ReadGiftTotal(db), spentTotal(db)));
    report.printDate = printDate;
    return LayoutReport(report, lines);
}
