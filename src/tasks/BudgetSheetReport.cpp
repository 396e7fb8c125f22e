#include "tasks/BudgetSheetReport.h"

#include "tasks/BudgetRules.h"

#include "report/ReportData.h"
#include "report/ReportFormats.h"
#include "report/ReportLayout.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

namespace {

Band pageHeader()
{
    Band header;
    header.heightMm = 39.952;
    header.items = {
        ReportItem::label(u"婚礼预算表"_s, 88.9, 11.906).withFont(20, true, true),
        ReportItem::label(u"预算类别"_s, 10.848, 28.84),
        ReportItem::label(u"预算项目"_s, 71.438, 29.898),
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
    // Long names wrap before the amount column.
    constexpr double amountLeft = 166.159;
    constexpr double amountWidth = 22;
    Band band;
    band.heightMm = 12.965;
    band.items = {
        ReportItem::field(u"TASK_NAME"_s, 71.173, 3.704, 90).wrapped(),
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

Band summary()
{
    Band band;
    band.heightMm = 25.4;
    band.items = {
        ReportItem::label(u"预算合计："_s, 129.911, 9.525),
        // The sum of the lines printed above it, so the sheet always adds up.
        ReportItem::calculated(ItemKind::Sum, 163.513, 8.996).withFormat(plainYuanFormat()),
        ReportItem::line(111.919, 14.552, 69.586),
    };
    band.items[1].text = u"BUDGET"_s;
    return band;
}

} // namespace

Report BudgetSheetReport::definition()
{
    Report report;
    report.documentName = u"婚礼预算表"_s;
    report.pageHeader = pageHeader();
    report.groups = {categoryGroup()};
    report.detail = detail();
    report.summary = summary();
    report.pageFooter = StandardPageFooter(10.319, 4.763, 10.583, 30.692, 178.065, 190.236);
    return report;
}

RenderedReport BudgetSheetReport::render(const QSqlDatabase& db, const QDate& printDate)
{
    // Lines priced per table or per guest print what the guest list makes of them today.
    BudgetRules::Apply(db);
    Statement items(db, u"SELECT IFNULL(I.NAME, '') AS ITEM_NAME, T.NAME AS TASK_NAME, T.BUDGET "
                        "FROM TASK T LEFT JOIN ITEM I ON I.ID = T.ITEM_ID "
                        "WHERE T.FLAG = 2 "
                        "ORDER BY ITEM_NAME COLLATE PINYIN, TASK_NAME COLLATE PINYIN"_s);
    items.exec();
    const QueryDataSource rows(items.query());
    Report report = definition();
    report.printDate = printDate;
    return LayoutReport(report, rows);
}
