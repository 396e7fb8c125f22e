/*
 * Lays a report out on pages in a single pass over the rows, with the Layout class holding the
 * state of one run. computeGroupBreaks first records, for each row, the outermost group whose
 * field changes there. run then closes and opens groups at each break, places the detail band and
 * finally the summary. Before each band, makeRoomFor starts a new page when the band would reach
 * into the page footer. Band heights grow for wrapped text measured by TextHeightMm at the PDF
 * resolution, and detail heights are cached per row because keeping groups together measures them
 * again.
 */
#include "report/ReportLayout.h"

#include "report/ReportFonts.h"
#include "store/Money.h"
#include "store/Statement.h"

#include <QFontMetricsF>

#include <limits>

namespace {

constexpr double kMeasureDpi = 1200; // the resolution PDFs are written at
constexpr double kMmPerInch = 25.4;
constexpr double kSlackMm = 0.001; // rounding slack when a band just fits

// Rows [first, last) of the data: a group's rows or the whole report.
struct RowRange
{
    int first = 0;
    int last = 0;
};

// State for one layout run. LayoutReport makes a fresh object for each call, so the per-row caches
// never carry over between reports.
class Layout
{
public:
    Layout(const Report& report, const ReportDataSource& data);
    RenderedReport run();

private:
    void computeGroupBreaks();
    int groupEnd(int level, int row) const;
    double detailHeight(int row);
    double blockHeight(int level, RowRange rows);
    double bandHeight(const Band& band, int row, RowRange scope) const;

    void startPage();
    void finishPage();
    void makeRoomFor(double heightMm);
    void place(const Band& band, int row, RowRange scope);
    void placeItem(const ReportItem& item, double bandTop, int row, RowRange scope);
    QString itemText(const ReportItem& item, int row, RowRange scope) const;
    void openGroups(int fromLevel, int row);
    void closeGroups(int downToLevel, int endRow);

    const Report& m_report;
    const ReportDataSource& m_data;
    RenderedReport m_out;
    QRectF m_bodyMm; // paper minus margins
    // Top of the next band, in millimetres from the paper's top edge.
    double m_y = 0;
    double m_freshY = 0;     // where the body starts on the current page
    QList<int> m_breakLevel; // per row: the outermost group that starts at it
    // Filled with -1 to mark rows not measured yet.
    QList<double> m_detailHeights;
    QList<int> m_groupStart; // per level: first row of the open group
};

Layout::Layout(const Report& report, const ReportDataSource& data) : m_report(report), m_data(data)
{
    m_out.documentName = report.documentName;
    m_out.layout = report.pageLayout();
    // Every band position is offset from the top-left of this rectangle.
    m_bodyMm = m_out.layout.paintRect(QPageLayout::Millimeter);
    // Holds one start row per group level. It is written as each group opens and read when that
    // group closes, to give footers their row range.
    m_groupStart.resize(report.groups.size());
}

RenderedReport Layout::run()
{
    computeGroupBreaks();
    const int rows = m_data.rowCount();
    const RowRange all{0, rows};
    startPage();
    if (m_report.title) {
        // With no rows the title is evaluated at row -1, which a TableDataSource answers with null
        // for every field.
        place(*m_report.title, rows > 0 ? 0 : -1, all);
        // Moves the fresh-page mark below the title. On the first page, as on later ones, a band
        // then counts as oversized only when it fails to fit under the headings.
        m_freshY = m_y;
    }
    for (int row = 0; row < rows; ++row) {
        // Row 0 always has break level 0 and nothing is open yet, so there is nothing to close
        // before it.
        if (row > 0)
            closeGroups(m_breakLevel.at(row), row);
        // Both calls use the same level. Example: with groups [region, city], a row where the
        // region changes has level 0, so the city and region footers close and then the region and
        // city headers open.
        openGroups(m_breakLevel.at(row), row);
        makeRoomFor(detailHeight(row));
        place(m_report.detail, row, all);
    }
    // Closes every group after the last row. This is skipped when there are no rows, because no
    // group was opened and its footer would read row -1.
    if (rows > 0)
        closeGroups(0, rows);
    if (m_report.summary) {
        // The summary aggregates over all rows and reads plain fields from the last row; with no
        // rows that row is -1.
        makeRoomFor(bandHeight(*m_report.summary, rows - 1, all));
        place(*m_report.summary, rows - 1, all);
    }
    finishPage();
    return m_out;
}

void Layout::computeGroupBreaks()
{
    const int rows = m_data.rowCount();
    const int levels = int(m_report.groups.size());
    m_breakLevel.resize(rows);
    for (int row = 0; row < rows; ++row) {
        // The group count means no group breaks at this row. Example: groups [region, city] and a
        // row with the same region but a new city gives 1, so only the city group restarts. Row 0
        // gets 0, so every group opens.
        int level = row == 0 ? 0 : levels;
        for (int g = 0; row > 0 && g < levels; ++g) {
            const QString& field = m_report.groups.at(g).field;
            // Only the first differing level matters, since an outer break closes every inner
            // group as well.
            if (m_data.value(row, field) != m_data.value(row - 1, field)) {
                level = g;
                break;
            }
        }
        m_breakLevel[row] = level;
    }
    // Also sizes the cache to the row count.
    m_detailHeights.fill(-1, rows);
}

int Layout::groupEnd(int level, int row) const
{
    // Scans forward while later rows break only at deeper levels; the first row breaking at this
    // level or an outer one starts the next group. Example: break levels [0,1,2,1,0] and level 1
    // from row 1 give end 3.
    int end = row + 1;
    while (end < m_breakLevel.size() && m_breakLevel.at(end) > level)
        ++end;
    return end;
}

double Layout::detailHeight(int row)
{
    if (m_detailHeights.at(row) < 0)
        m_detailHeights[row] = bandHeight(m_report.detail, row, {0, m_data.rowCount()});
    return m_detailHeights.at(row);
}

// The height of a whole group: its header, its rows (or inner groups) and its footer.
double Layout::blockHeight(int level, RowRange rows)
{
    const ReportGroup& group = m_report.groups.at(level);
    // The header is measured at the group's first row and the footer at its last, matching where
    // openGroups and closeGroups place them.
    double height =
        bandHeight(group.header, rows.first, rows) + bandHeight(group.footer, rows.last - 1, rows);
    // Inner levels recurse over their own sub-groups; only the innermost level adds detail rows
    // directly.
    if (level + 1 < m_report.groups.size()) {
        for (int row = rows.first; row < rows.last;) {
            const int end = groupEnd(level + 1, row);
            height += blockHeight(level + 1, {row, end});
            row = end;
        }
    } else {
        for (int row = rows.first; row < rows.last; ++row)
            height += detailHeight(row);
    }
    return height;
}

// A band grows when a wrapped text needs more room than the band was drawn with.
double Layout::bandHeight(const Band& band, int row, RowRange scope) const
{
    double height = band.heightMm;
    for (const ReportItem& item : band.items) {
        // Unwrapped items never grow the band, even though placeItem may still grow the item's own
        // rectangle.
        if (!item.wordWrap)
            continue;
        const double textHeight =
            TextHeightMm(item.font, itemText(item, row, scope), item.mm.width());
        // Example: an item at top 2 mm with height 5 mm whose text measures 12 mm makes a band
        // drawn 8 mm tall into 14 mm.
        height = qMax(height, item.mm.top() + qMax(item.mm.height(), textHeight));
    }
    return height;
}

void Layout::startPage()
{
    m_out.pages.append(ReportPage());
    m_y = m_bodyMm.top();
    if (m_report.pageHeader)
        place(*m_report.pageHeader, -1, {0, m_data.rowCount()});
    m_freshY = m_y;
}

void Layout::finishPage()
{
    if (!m_report.pageFooter)
        return;
    // The footer is pinned to the body's bottom, wherever the last band ended.
    m_y = m_bodyMm.bottom() - m_report.pageFooter->heightMm;
    place(*m_report.pageFooter, -1, {0, m_data.rowCount()});
}

// Starts a new page unless the band fits; a band taller than an empty page stays where it is.
void Layout::makeRoomFor(double heightMm)
{
    const double footer = m_report.pageFooter ? m_report.pageFooter->heightMm : 0;
    const double bottom = m_bodyMm.bottom() - footer;
    // The second test catches a page holding nothing past its headings. A new page would not help
    // there, so the band overflows in place instead of looping.
    if (m_y + heightMm <= bottom + kSlackMm || m_y <= m_freshY + kSlackMm)
        return;
    finishPage();
    startPage();
}

void Layout::openGroups(int fromLevel, int row)
{
    const double footer = m_report.pageFooter ? m_report.pageFooter->heightMm : 0;
    for (int level = fromLevel; level < m_report.groups.size(); ++level) {
        const ReportGroup& group = m_report.groups.at(level);
        const RowRange rows{row, groupEnd(level, row)};
        m_groupStart[level] = row;
        // The header always travels with the group's first row.
        double needed = bandHeight(group.header, row, rows) + detailHeight(row);
        // Keeping together only applies when the whole group fits on an empty page. Otherwise it
        // falls back to the header plus the first row, so a huge group does not leave a blank page
        // behind it.
        if (group.keepTogether) {
            const double whole = blockHeight(level, rows);
            // Measured from the current page's fresh mark, which on the first page lies below the
            // title.
            const double emptyPage = m_bodyMm.bottom() - footer - m_freshY;
            if (whole <= emptyPage + kSlackMm)
                needed = whole;
        }
        makeRoomFor(needed);
        place(group.header, row, rows);
    }
}

void Layout::closeGroups(int downToLevel, int endRow)
{
    // Runs from the innermost level outwards, so inner footers print above outer ones.
    for (int level = int(m_report.groups.size()) - 1; level >= downToLevel; --level) {
        // The range runs from the group's first row to just before the breaking row, so Sum and
        // Count in the footer cover exactly that group.
        const RowRange rows{m_groupStart.at(level), endRow};
        const Band& footer = m_report.groups.at(level).footer;
        makeRoomFor(bandHeight(footer, endRow - 1, rows));
        place(footer, endRow - 1, rows);
    }
}

void Layout::place(const Band& band, int row, RowRange scope)
{
    // Measured before placing so that growth from wrapped text is added once to m_y.
    const double height = bandHeight(band, row, scope);
    for (const ReportItem& item : band.items)
        placeItem(item, m_y, row, scope);
    m_y += height;
}

void Layout::placeItem(const ReportItem& item, double bandTop, int row, RowRange scope)
{
    PlacedItem placed;
    placed.mm = item.mm.translated(m_bodyMm.left(), bandTop);
    // Text, rectangles and pictures with no width stretch to the body's right edge. Lines keep
    // their length, even zero.
    if (placed.mm.width() <= 0 && item.kind != ItemKind::Line)
        placed.mm.setRight(m_bodyMm.right());
    placed.font = item.font;
    placed.alignment = item.alignment;
    placed.penPoints = item.penPoints;
    switch (item.kind) {
    case ItemKind::Line:
        placed.kind = PlacedItem::Line;
        break;
    case ItemKind::Rectangle:
        placed.kind = PlacedItem::Rectangle;
        break;
    case ItemKind::Picture:
        placed.kind = PlacedItem::Picture;
        placed.picture = item.picture;
        placed.keepAspect = item.keepAspect;
        break;
    default:
        placed.kind = PlacedItem::Text;
        placed.text = itemText(item, row, scope);
        placed.wordWrap = item.wordWrap;
        placed.frame = item.frame;
        // Unwrapped text is measured as one line; the rectangle only ever grows, never shrinks.
        const double width = item.wordWrap ? placed.mm.width() : 0;
        const double textHeight = TextHeightMm(item.font, placed.text, width);
        if (placed.mm.height() < textHeight)
            placed.mm.setHeight(textHeight);
        break;
    }
    // Items go onto the page being filled, which is always the last one.
    m_out.pages.last().items.append(placed);
}

QString Layout::itemText(const ReportItem& item, int row, RowRange scope) const
{
    QVariant value;
    switch (item.kind) {
    case ItemKind::Text:
        return item.text;
    case ItemKind::PageNumber:
        // The page count so far is the number of the page being laid out; no total page count
        // exists at this point.
        return QString::number(m_out.pages.size());
    case ItemKind::PrintDate: {
        // An invalid printDate means the day of layout.
        const QDate date = m_report.printDate.isValid() ? m_report.printDate : QDate::currentDate();
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    }
    case ItemKind::Field:
        value = m_data.value(row, item.text);
        break;
    case ItemKind::Sum: {
        Money sum;
        // Sum spans the scope the band was placed with: one group for group bands, all rows for
        // the summary and detail.
        for (int r = scope.first; r < scope.last; ++r)
            sum += ReadMoney(m_data.value(r, item.text));
        // The total is handed on as raw(), so the item's format receives a plain number rather
        // than a Money.
        value = sum.raw();
        break;
    }
    case ItemKind::Count:
        value = scope.last - scope.first;
        break;
    default:
        return QString();
    }
    // Without a format, QVariant's own text conversion is printed.
    return item.format ? item.format(value) : value.toString();
}

} // namespace

RenderedReport LayoutReport(const Report& report, const ReportDataSource& data)
{
    return Layout(report, data).run();
}

double TextHeightMm(const ReportFont& font, const QString& text, double widthMm)
{
    // Measured on an image at the PDF resolution, so a layout made without a device matches
    // what the device draws.
    static thread_local const QImage measureDevice = [] {
        QImage image(1, 1, QImage::Format_Mono);
        // 1200 / 25.4 × 1000 gives about 47244 dots per metre, since QImage stores resolution per
        // metre.
        const int dotsPerMeter = qRound(kMeasureDpi / kMmPerInch * 1000);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    const QFontMetricsF metrics(ToQFont(font), &measureDevice);
    // Empty text or no width gives the height of a single line.
    if (widthMm <= 0 || text.isEmpty())
        return metrics.height() * kMmPerInch / kMeasureDpi;
    const double widthPx = widthMm * kMeasureDpi / kMmPerInch;
    // The rectangle is tall enough that only the width limits wrapping.
    const QRectF bounds = metrics.boundingRect(
        QRectF(0, 0, widthPx, std::numeric_limits<int>::max() / 2.0), Qt::TextWordWrap, text);
    return bounds.height() * kMmPerInch / kMeasureDpi;
}
