/*
 * Builds the payment plan as a report definition with page header, detail, summary and footer
 * bands, then fills it from one query over PAYMENT joined to TASK. Each detail row shows one
 * payment. The summary adds up paid and open columns that the SQL computes for each row, so the
 * layout itself needs no logic to split the amounts. render takes the definition, sets the print
 * date and hands the query rows to LayoutReport.
 */
#include "tasks/PaymentPlanReport.h"

#include "report/ReportData.h"
#include "report/ReportFormats.h"
#include "report/ReportLayout.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

namespace {

// Column positions in millimetres from the left margin of the band.
constexpr double kDueLeft = 10.8;
constexpr double kTaskLeft = 38;
constexpr double kNameLeft = 92;
constexpr double kAmountLeft = 122;
constexpr double kAmountWidth = 32;
constexpr double kPaidLeft = 160;
constexpr double kRuleLength = 182.3;

Band pageHeader()
{
    Band header;
    header.heightMm = 32;
    header.items = {
        ReportItem::label(u"付款计划"_s, 88.9, 8).withFont(20, true, true),
        ReportItem::label(u"应付日期"_s, kDueLeft, 22),
        ReportItem::label(u"预算项目"_s, kTaskLeft, 22),
        ReportItem::label(u"款项"_s, kNameLeft, 22),
        ReportItem::label(u"金额(元)"_s, kAmountLeft, 22, kAmountWidth)
            .withAlignment(Qt::AlignRight | Qt::AlignTop),
        ReportItem::label(u"付款日期"_s, kPaidLeft, 22),
        ReportItem::line(kDueLeft, 28, kRuleLength),
    };
    return header;
}

Band detail()
{
    Band band;
    band.heightMm = 8;
    // Each field ends 2 mm short of the next column: the due date is 38 − 10.8 − 2 = 25.2 mm wide,
    // the task name 52 mm and the payment name 28 mm.
    band.items = {
        ReportItem::field(u"DUE_DATE"_s, kDueLeft, 1.5, kTaskLeft - kDueLeft - 2)
            .withFormat(DateFormat()),
        ReportItem::field(u"TASK_NAME"_s, kTaskLeft, 1.5, kNameLeft - kTaskLeft - 2).wrapped(),
        ReportItem::field(u"PAYMENT_NAME"_s, kNameLeft, 1.5, kAmountLeft - kNameLeft - 2).wrapped(),
        ReportItem::field(u"AMOUNT"_s, kAmountLeft, 1.5, kAmountWidth)
            .withAlignment(Qt::AlignRight | Qt::AlignTop)
            .withFormat(YuanFormat()),
        ReportItem::field(u"PAID_DATE"_s, kPaidLeft, 1.5, 30).withFormat([](const QVariant& value) {
            const QString date = DateFormat()(value);
            // A payment with no paid date formats as an empty string, which is shown as 未付.
            return date.isEmpty() ? u"未付"_s : date;
        }),
    };
    return band;
}

ReportItem sum(const QString& field, double top)
{
    ReportItem item = ReportItem::calculated(ItemKind::Sum, kAmountLeft, top, kAmountWidth)
                          .withAlignment(Qt::AlignRight | Qt::AlignTop)
                          .withFormat(YuanFormat());
    // For a Sum item the text holds the name of the field to add up, not printed text.
    item.text = field;
    return item;
}

Band summary()
{
    Band band;
    band.heightMm = 30;
    // The three totals sit 7 mm apart in the amount column. 合计 sums AMOUNT, which equals 已付 plus
    // 未付 because each row puts its amount into exactly one of the two.
    band.items = {
        ReportItem::line(kDueLeft, 2, kRuleLength),
        ReportItem::label(u"已付："_s, kNameLeft, 5),
        sum(u"PAID_AMOUNT"_s, 5),
        ReportItem::label(u"未付："_s, kNameLeft, 12),
        sum(u"OPEN_AMOUNT"_s, 12),
        ReportItem::label(u"合计："_s, kNameLeft, 19),
        sum(u"AMOUNT"_s, 19),
    };
    return band;
}

} // namespace

Report PaymentPlanReport::definition()
{
    Report report;
    report.documentName = u"付款计划"_s;
    report.pageHeader = pageHeader();
    report.detail = detail();
    report.summary = summary();
    report.pageFooter = StandardPageFooter(10.319, 4.763, 10.583, 30.692, 178.065, 190.236);
    return report;
}

RenderedReport PaymentPlanReport::render(const QSqlDatabase& db, const QDate& printDate)
{
    // The LEFT JOIN keeps a payment whose task is missing and prints an empty task name. NULL due
    // dates sort last because IS NULL orders false before true.
    Statement payments(
        db, u"SELECT P.DUE_DATE, IFNULL(T.NAME, '') AS TASK_NAME, P.NAME AS PAYMENT_NAME, "
            u"P.AMOUNT, P.PAID_DATE, "
            u"CASE WHEN P.PAID_DATE IS NULL THEN 0 ELSE P.AMOUNT END AS PAID_AMOUNT, "
            u"CASE WHEN P.PAID_DATE IS NULL THEN P.AMOUNT ELSE 0 END AS OPEN_AMOUNT "
            u"FROM PAYMENT P LEFT JOIN TASK T ON T.ID = P.TASK_ID "
            u"ORDER BY P.DUE_DATE IS NULL, P.DUE_DATE, P.ID"_s);
    payments.exec();
    const QueryDataSource rows(payments.query());
    Report report = definition();
    report.printDate = printDate;
    return LayoutReport(report, rows);
}
