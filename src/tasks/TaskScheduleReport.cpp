#include "tasks/TaskScheduleReport.h"

#include "report/ReportData.h"
#include "report/ReportFormats.h"
#include "report/ReportLayout.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

namespace {

// Left edges of the columns, in millimetres from the left margin; captions and values share
// them. The budget is right-aligned inside its column.
constexpr double kNameLeft = 4.8;
constexpr double kBudgetLeft = 96.6;
constexpr double kPersonsLeft = 129.1;
constexpr double kBeginLeft = 189.2;
constexpr double kEndLeft = 214.8;
constexpr double kDoneLeft = 240.2;
constexpr double kRuleLength = 261.7;
constexpr double kGap = 2.0; // between a column's text and the next column

Band pageHeader()
{
    constexpr double captionTop = 20;
    Band header;
    header.heightMm = 27;
    header.items = {
        ReportItem::label(u"结婚事项进度安排表"_s, 85.7, 6).withFont(20, true, true),
        ReportItem::label(u"婚礼事项"_s, kNameLeft, captionTop),
        ReportItem::label(u"预算金额(元)"_s, kBudgetLeft, captionTop),
        ReportItem::label(u"办事人"_s, kPersonsLeft, captionTop),
        ReportItem::label(u"开始日期"_s, kBeginLeft, captionTop),
        ReportItem::label(u"结束日期"_s, kEndLeft, captionTop),
        ReportItem::label(u"是否完成"_s, kDoneLeft, captionTop),
        ReportItem::line(kNameLeft, 25.5, kRuleLength - kNameLeft),
    };
    return header;
}

Band detail()
{
    constexpr double top = 1.5;
    Band band;
    band.heightMm = 7;
    // Long names and preparer lists wrap inside their column and the line grows.
    band.items = {
        ReportItem::field(u"NAME"_s, kNameLeft, top, kBudgetLeft - kNameLeft - kGap).wrapped(),
        ReportItem::field(u"BUDGET"_s, kBudgetLeft, top, kPersonsLeft - kBudgetLeft - 2 * kGap)
            .withAlignment(Qt::AlignRight | Qt::AlignTop)
            .withFormat(YuanFormat()),
        ReportItem::field(u"PERSONS"_s, kPersonsLeft, top, kBeginLeft - kPersonsLeft - kGap)
            .wrapped(),
        ReportItem::field(u"BEGIN_DATE"_s, kBeginLeft, top, kEndLeft - kBeginLeft - kGap)
            .withFormat(DateFormat()),
        ReportItem::field(u"END_DATE"_s, kEndLeft, top, kDoneLeft - kEndLeft - kGap)
            .withFormat(DateFormat()),
        ReportItem::field(u"STATUS"_s, kDoneLeft, top, kRuleLength - kDoneLeft)
            .withFormat(CodeFormat({{u"1"_s, u"已完成"_s}}, u"待办"_s)),
    };
    return band;
}

QString taskQuery(TaskFilter filter)
{
    QString sql = u"SELECT NAME, BUDGET, PERSONS, BEGIN_DATE, END_DATE, STATUS FROM TASK"_s;
    if (filter != TaskFilter::All)
        sql += u" WHERE STATUS = ?"_s;
    // The task set's own order (its rows by ID); a sort chosen in the grid does not apply.
    return sql + u" ORDER BY ID"_s;
}

} // namespace

Report TaskScheduleReport::definition()
{
    Report report;
    report.documentName = u"结婚事项进度安排表"_s;
    report.orientation = QPageLayout::Landscape;
    report.pageHeader = pageHeader();
    report.detail = detail();
    report.pageFooter = StandardPageFooter(10, 3, kNameLeft, kNameLeft + 17, 222, 233);
    return report;
}

RenderedReport TaskScheduleReport::render(const QSqlDatabase& db, TaskFilter filter,
                                          const QDate& printDate)
{
    Statement tasks(db, taskQuery(filter));
    if (filter != TaskFilter::All)
        tasks.bind(filter == TaskFilter::Done ? 1 : 0);
    tasks.exec();
    const QueryDataSource rows(tasks.query());
    Report report = definition();
    report.printDate = printDate;
    return LayoutReport(report, rows);
}
