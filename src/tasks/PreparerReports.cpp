/*
 * Defines and renders the two preparer printouts. Each definition builds a Report with a page
 * header band, a detail band and the shared page footer, with positions and heights in
 * millimetres. Each render runs its SQL through layout, which executes the statement, wraps the
 * rows as a data source and hands them to LayoutReport together with the print date. Names are
 * sorted with the pinyin collation, and preparer ids break ties.
 */
#include "tasks/PreparerReports.h"

#include "report/ReportData.h"
#include "report/ReportLayout.h"
#include "store/Collation.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double kHeaderHeight = 39.952;
constexpr double kRuleLength = 182.298;

Band pageFooter()
{
    return StandardPageFooter(20.108, 3.175, 11.906, 32.015, 179.388, 191.559);
}

// Returns the COLLATE clause for the pinyin collation. Each render appends it right after the name
// column in its ORDER BY.
QString pinyin()
{
    return u" COLLATE "_s + QString::fromUtf16(kPinyinCollation);
}

// The Report is taken by value, so setting printDate changes only this copy and never the
// definition() result.
RenderedReport layout(const QSqlDatabase& db, const QString& sql, Report report,
                      const QDate& printDate)
{
    Statement rows(db, sql);
    rows.exec();
    const QueryDataSource data(rows.query());
    report.printDate = printDate;
    return LayoutReport(report, data);
}

} // namespace

Report PreparerListReport::definition()
{
    Report report;
    report.documentName = u"婚礼筹备人员名单"_s;
    Band header;
    header.heightMm = kHeaderHeight;
    header.items = {
        ReportItem::label(u"婚礼筹备人员名单"_s, 70.379, 12.171).withFont(20, true, true),
        ReportItem::label(u"姓名"_s, 11.113, 30.163),
        ReportItem::label(u"手机号"_s, 75.142, 29.633),
        ReportItem::label(u"Email"_s, 139.965, 29.104),
        ReportItem::line(10.848, 35.719, kRuleLength),
    };
    report.pageHeader = header;
    constexpr double top = 4.763;
    report.detail.heightMm = 12.965;
    // Each field runs from its own x to the next column's x minus a 2 mm gap. The name field, for
    // example, is 75.142 - 11.642 - 2 = 61.5 mm wide. The e-mail field runs to 193.0 with no gap.
    report.detail.items = {
        ReportItem::field(u"NAME"_s, 11.642, top, 75.142 - 11.642 - 2),
        ReportItem::field(u"MOBILE"_s, 75.142, top, 139.7 - 75.142 - 2),
        ReportItem::field(u"EMAIL"_s, 139.7, top, 193.0 - 139.7),
    };
    report.pageFooter = pageFooter();
    return report;
}

RenderedReport PreparerListReport::render(const QSqlDatabase& db, const QDate& printDate)
{
    // ID follows the collated name so that preparers with the same name always print in the same
    // order.
    return layout(db,
                  u"SELECT NAME, MOBILE, EMAIL FROM PERSON ORDER BY NAME"_s + pinyin() + u", ID"_s,
                  definition(), printDate);
}

Report AssignmentSheetReport::definition()
{
    Report report;
    report.documentName = u"人员分工表"_s;
    Band header;
    header.heightMm = kHeaderHeight;
    header.items = {
        ReportItem::label(u"人员分工表"_s, 96.044, 11.906).withFont(20, true, true),
        ReportItem::label(u"人员"_s, 11.113, 30.163).withFont(10, true),
        ReportItem::label(u"事项"_s, 87.313, 29.369).withFont(10, true),
    };
    report.pageHeader = header;

    // The preparer group opens with a rule and the name, and closes with a blank footer band.
    // keepTogether asks the layout to keep a preparer's tasks on one page.
    ReportGroup preparer;
    preparer.field = u"ID"_s; // one group per preparer, even when two share a name
    preparer.header.heightMm = 14.023;
    preparer.header.items = {
        ReportItem::line(10.583, 1.058, kRuleLength),
        ReportItem::field(u"NAME"_s, 12.171, 7.144, 83.873 - 12.171 - 2),
    };
    preparer.footer.heightMm = 8.467;
    preparer.keepTogether = true;
    report.groups = {preparer};

    report.detail.heightMm = 6.879;
    report.detail.items = {
        ReportItem::field(u"WORK_NAME"_s, 83.873, 1.588, 193.0 - 83.873).wrapped(),
    };
    report.pageFooter = pageFooter();
    return report;
}

RenderedReport AssignmentSheetReport::render(const QSqlDatabase& db, const QDate& printDate)
{
    // One line per task and preparer, however many rows the pair has.
    const QString sql = u"SELECT DISTINCT P.ID, P.NAME, W.ID AS WORK_ID, W.NAME AS WORK_NAME, "
                        u"W.CONTENT FROM DISPATCH D, TASK W, PERSON P "
                        u"WHERE D.TASK_ID = W.ID AND D.PERSON_ID = P.ID "
                        u"ORDER BY P.NAME"_s +
                        pinyin() + u", P.ID, W.ID"_s;
    // Ordering by name and then P.ID keeps each preparer's rows next to each other, which the
    // ID-keyed group needs. W.ID then fixes the order of the tasks inside a group.
    return layout(db, sql, definition(), printDate);
}
