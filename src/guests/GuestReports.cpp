/*
 * Builds three printable reports, the guest list, the cash-gift ledger and name plates, as Report
 * definitions whose bands hold labels, rules and database fields placed in millimetres. The guest
 * list and ledger each run one SQL query in pinyin name order through layoutQuery. The ledger
 * reads its total first so the summary band can carry it. Name plates keep only the chosen guests
 * in an in-memory table, lay them out, then shrink any name wider than its field. Code columns
 * print through the GuestCodes print texts, wrapped by textFormat.
 */
#include "guests/GuestReports.h"

#include "guests/CashLedger.h"
#include "guests/GuestCodes.h"
#include "report/ReportData.h"
#include "report/ReportFonts.h"
#include "report/ReportFormats.h"
#include "report/ReportLayout.h"
#include "store/Statement.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Shared by both list reports so their headers, rules and row heights line up alike.
constexpr double kHeaderHeight = 39.952;
constexpr double kDetailHeight = 12.965;
constexpr double kRuleLeft = 10.848;
constexpr double kRuleTop = 35.719;
constexpr double kRuleLength = 182.298;
// Used as the full width of the name-plate field, which starts at 0.
constexpr double kPrintableWidth = 215.9 - 2 * 6.35;

ValueFormat textFormat(QString (*text)(const QVariant&))
{
    // The lambda captures the function pointer by value, so the format stays usable after this
    // returns.
    return [text](const QVariant& value) { return text(value); };
}

ReportItem title(const QString& text, double left)
{
    return ReportItem::label(text, left, 11.906).withFont(20, true, true);
}

Band guestHeader()
{
    Band header;
    header.heightMm = kHeaderHeight;
    header.items = {
        title(u"客人名单"_s, 96.044),
        ReportItem::label(u"姓名"_s, 11.113, 30.163),
        ReportItem::label(u"关系"_s, 49.477, 29.898),
        ReportItem::label(u"是否参加"_s, 84.667, 29.633),
        ReportItem::label(u"电话"_s, 120.65, 29.633),
        ReportItem::label(u"Email"_s, 157.957, 29.633),
        ReportItem::line(kRuleLeft, kRuleTop, kRuleLength),
    };
    return header;
}

Band guestDetail()
{
    // Each value keeps to its column: a long name or address is cut at the next column.
    Band detail;
    detail.heightMm = kDetailHeight;
    detail.items = {
        ReportItem::field(u"NAME"_s, 11.642, 4.763, 37),
        ReportItem::field(u"RELATION"_s, 49.742, 4.763, 34)
            .withFormat(textFormat(GuestCodes::RelationPrintText)),
        ReportItem::field(u"COME"_s, 84.667, 5.556, 36)
            .withFormat(textFormat(GuestCodes::AttendancePrintText)),
        ReportItem::field(u"TEL"_s, 121.444, 5.821, 35),
        ReportItem::field(u"EMAIL"_s, 157.692, 5.821, kRuleLeft + kRuleLength - 157.692),
    };
    return detail;
}

Band cashHeader()
{
    Band header;
    header.heightMm = kHeaderHeight;
    header.items = {
        title(u"客人红包"_s, 88.636),
        ReportItem::label(u"姓名"_s, 11.113, 30.163),
        ReportItem::label(u"所属"_s, 60.061, 29.633),
        ReportItem::label(u"关系"_s, 103.981, 29.898),
        ReportItem::label(u"红包金额"_s, 150.019, 29.369),
        ReportItem::line(kRuleLeft, kRuleTop, kRuleLength),
    };
    return header;
}

// Amounts and the total share one right edge.
constexpr double kAmountLeft = 149.225;
// 149.225 + 24.606 = 173.831 mm is the right edge to which both the CASH field and the total
// align.
constexpr double kAmountWidth = 24.606;

Band cashDetail()
{
    Band detail;
    detail.heightMm = kDetailHeight;
    detail.items = {
        ReportItem::field(u"NAME"_s, 11.642, 4.763, 48),
        ReportItem::field(u"FLAG"_s, 60.854, 4.233, 40)
            .withFormat(textFormat(GuestCodes::LedgerSidePrintText)),
        ReportItem::field(u"RELATION"_s, 104.775, 3.969, 40)
            .withFormat(textFormat(GuestCodes::RelationPrintText)),
        ReportItem::field(u"CASH"_s, kAmountLeft, 3.44, kAmountWidth)
            .withAlignment(Qt::AlignRight | Qt::AlignTop)
            .withFormat(YuanFormat()),
    };
    return detail;
}

Band cashSummary(Money total)
{
    Band summary;
    summary.heightMm = 13.229;
    summary.items = {
        ReportItem::label(u"红包金额合计："_s, 119.327, 3.969),
        ReportItem::label(CashLedger::totalText(total), kAmountLeft, 3.969, kAmountWidth)
            .withAlignment(Qt::AlignRight | Qt::AlignTop),
        ReportItem::line(110.596, 9.26, 69.586),
    };
    return summary;
}

RenderedReport layoutQuery(Report report, const QSqlDatabase& db, const QString& sql,
                           const QDate& printDate)
{
    // The query runs here, so a failure to read the rows surfaces before any layout starts.
    Statement rows(db, sql);
    rows.exec();
    // source reads from the query held by rows, so the layout has to finish inside this function
    // while rows is still alive.
    const QueryDataSource source(rows.query());
    report.printDate = printDate;
    return LayoutReport(report, source);
}

// The width a text takes in a font, in millimetres.
double textWidthMm(const ReportFont& font, const QString& text)
{
    QImage device(1, 1, QImage::Format_Mono);
    // 72 / 0.0254 is about 2834 dots per metre, which makes one dot one point, so advances come
    // back in points; multiplying by 25.4 / 72 turns them into millimetres, for example 72 points
    // into 25.4 mm.
    const int dotsPerMeter = int(72 / 0.0254); // one dot per point
    device.setDotsPerMeterX(dotsPerMeter);
    device.setDotsPerMeterY(dotsPerMeter);
    const QFontMetricsF metrics(ToQFont(font), &device);
    return metrics.horizontalAdvance(text) * 25.4 / 72;
}

// A name wider than the plate is set smaller so it stays whole on the plate.
void fitPlateNames(RenderedReport& rendered)
{
    for (ReportPage& page : rendered.pages) {
        for (PlacedItem& item : page.items) {
            const double width = textWidthMm(item.font, item.text);
            if (width > item.mm.width())
                item.font.pointSize *= item.mm.width() / width;
        }
    }
}

} // namespace

Report GuestListReport::definition()
{
    Report report;
    report.documentName = u"客人名单"_s;
    report.pageHeader = guestHeader();
    report.detail = guestDetail();
    report.pageFooter = StandardPageFooter(14.817, 5.292, 11.642, 31.75, 179.123, 191.294);
    return report;
}

RenderedReport GuestListReport::render(const QSqlDatabase& db, const QDate& printDate)
{
    return layoutQuery(
        definition(), db,
        u"SELECT NAME, RELATION, COME, TEL, EMAIL FROM GUEST ORDER BY NAME COLLATE PINYIN, ID"_s,
        printDate);
}

Report CashLedgerReport::definition(Money total)
{
    Report report;
    report.documentName = u"客人红包"_s;
    report.pageHeader = cashHeader();
    report.detail = cashDetail();
    report.summary = cashSummary(total);
    Band footer = StandardPageFooter(9.79, 4.233, 10.848, 30.956, 178.33, 190.5);
    // moveTop keeps the item's height and shifts it to 3.969 mm from the band's top.
    footer.items.last().mm.moveTop(3.969);
    report.pageFooter = footer;
    return report;
}

RenderedReport CashLedgerReport::render(const QSqlDatabase& db, const QDate& printDate)
{
    // The total comes from its own read before the rows are queried, so the summary text is fixed
    // before layout begins.
    const Money total = CashLedger(db).total();
    return layoutQuery(
        definition(total), db,
        u"SELECT NAME, [FLAG], [RELATION], CASH FROM CASH ORDER BY NAME COLLATE PINYIN, ID"_s,
        printDate);
}

QString NamePlateReport::kaiFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        // Candidates are tried in this order and the first installed one wins; the result is
        // cached for the life of the process, so a face installed later is not seen.
        for (const QString& candidate : {u"AR PL UKai CN"_s, u"AR PL KaitiM GB"_s, u"KaiTi"_s,
                                         u"楷体"_s, u"楷体_GB2312"_s, u"STKaiti"_s}) {
            if (installed.contains(candidate))
                return candidate;
        }
        return QString();
    }();
    return family;
}

Report NamePlateReport::definition()
{
    ReportFont font;
    font.pointSize = 72;
    font.bold = true;
    font.serif = true;
    font.family = kaiFamily();
    ReportItem name = ReportItem::field(u"NAME"_s, 0, 66.411, kPrintableWidth, 28.956);
    name.font = font;
    name.alignment = Qt::AlignHCenter | Qt::AlignTop;

    Report report;
    report.documentName = u"名牌"_s;
    report.detail.heightMm = 109.273;
    report.detail.items = {name};
    return report;
}

RenderedReport NamePlateReport::render(const QSqlDatabase& db, const QList<qint64>& guestIds)
{
    // The ids become a set for the membership test; a repeated id still gives one plate, an id
    // with no guest gives none, and the plates follow the query's name order, not the order of the
    // ids.
    const QSet<qint64> chosen(guestIds.cbegin(), guestIds.cend());
    TableDataSource plates({u"NAME"_s});
    Statement guests(db, u"SELECT ID, NAME FROM GUEST ORDER BY NAME COLLATE PINYIN, ID"_s);
    guests.exec();
    while (guests.next()) {
        if (chosen.contains(guests.integer(0)))
            plates.appendRow({guests.text(1)});
    }
    RenderedReport rendered = LayoutReport(definition(), plates);
    fitPlateNames(rendered);
    return rendered;
}

QString NamePlateReport::announcement(int plates)
{
    // pageCount rounds up, so 5 plates give (5 + 1) / 2 = 3 pages.
    return u"共生成"_s + QString::number(pageCount(plates)) +
           u"页，每页打印2个名牌，点击确定开始预览!"_s;
}
