/*
 * Builds the two printed seating lists and the landscape seating chart. Each list runs
 * SeatingListSql for its order and hands the rows to LayoutReport with a layout from
 * SeatingListDefinition, whose column positions come from columnsOf. The chart works differently:
 * SeatingChartRect measures the area the DESK rows cover, and the picture, drawn elsewhere, is
 * passed in whole. RenderSeatingChart lays that picture out against one placeholder row, so it
 * prints once.
 */
#include "guests/SeatingReports.h"

#include "report/ReportData.h"
#include "report/ReportLayout.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"嘉宾坐席安排表"_s;

// One column of a list: its caption and field, where each stands (millimetres, left and top
// inside the band) and how wide the field may print.
struct ListColumn
{
    QString caption;
    double captionLeft;
    double captionTop;
    QString field;
    double fieldLeft;
    double fieldTop;
    double width;
};

// ByTable puts the table column first and ByGuest puts it last. Each column's caption and field
// sit at their own offsets, so a caption and its field line up only through these numbers.
QList<ListColumn> columnsOf(SeatingOrder order)
{
    if (order == SeatingOrder::ByTable) {
        return {{u"桌子"_s, 11.113, 30.163, u"DESK"_s, 11.642, 4.763, 70},
                {u"嘉宾姓名"_s, 84.931, 29.898, u"NAME"_s, 84.667, 4.498, 68},
                {u"电话"_s, 156.104, 29.104, u"TEL"_s, 155.84, 3.969, 46}};
    }
    return {{u"嘉宾姓名"_s, 11.113, 30.163, u"NAME"_s, 11.642, 4.763, 67},
            {u"电话"_s, 82.286, 29.369, u"TEL"_s, 81.756, 4.763, 66},
            {u"桌子"_s, 150.548, 29.633, u"DESK"_s, 151.342, 3.44, 51}};
}

// The page header holds the title, a rule across the page under it, and one caption per column in
// columnsOf order.
Band listHeader(SeatingOrder order)
{
    Band header;
    header.heightMm = 39.952;
    header.items = {ReportItem::label(kTitle, 75.936, 12.171).withFont(20, true, true),
                    ReportItem::line(10.848, 35.719, 182.298)};
    for (const ListColumn& column : columnsOf(order))
        header.items << ReportItem::label(column.caption, column.captionLeft, column.captionTop);
    return header;
}

// One field per column, in the same order as the captions, so a change to columnsOf moves the
// caption and its field together.
Band listDetail(SeatingOrder order)
{
    Band detail;
    detail.heightMm = 12.965;
    for (const ListColumn& column : columnsOf(order)) {
        // A long name wraps inside its column instead of running into the next one.
        detail.items << ReportItem::field(column.field, column.fieldLeft, column.fieldTop,
                                          column.width)
                            .wrapped();
    }
    return detail;
}

} // namespace

// Seated guests come from a join that skips a table with ID 0. The second part uses COALESCE so a
// NULL DESK counts as 0, then takes every guest whose DESK is not a nonzero table id.
// kUnseatedText goes between quotes inside the SQL, so it must contain no apostrophe. For ByGuest,
// DESK already carries the "请就座于:" prefix when ORDER BY runs on the outer select.
QString SeatingListSql(SeatingOrder order)
{
    const QString seatedDesk =
        order == SeatingOrder::ByTable ? u"D.NAME"_s : u"'请就座于:' || D.NAME"_s;
    // Chinese names and table names in pinyin order, as every list of the program.
    const QString orderBy = order == SeatingOrder::ByTable
                                ? u"DESK COLLATE PINYIN, NAME COLLATE PINYIN"_s
                                : u"NAME COLLATE PINYIN, DESK COLLATE PINYIN"_s;
    return u" SELECT * FROM ( "_s + u" SELECT G.NAME, G.TEL, "_s + seatedDesk +
           u" AS DESK FROM GUEST G, DESK D "_s + u" WHERE G.DESK = D.ID AND D.ID <> 0"_s +
           u" UNION ALL "_s + u" SELECT G.NAME, G.TEL, '"_s + kUnseatedText +
           u"' AS DESK FROM GUEST G "_s +
           u" WHERE COALESCE(G.DESK, 0) NOT IN (SELECT ID FROM DESK WHERE ID <> 0)) A ORDER BY "_s +
           orderBy + u" "_s;
}

Report SeatingListDefinition(SeatingOrder order)
{
    Report report;
    report.documentName = kTitle;
    report.pageHeader = listHeader(order);
    report.detail = listDetail(order);
    report.pageFooter = StandardPageFooter(20.108, 3.175, 11.906, 32.015, 179.388, 191.559);
    return report;
}

// rows reads from the query that guests owns, so guests stays alive until LayoutReport returns.
RenderedReport RenderSeatingList(const QSqlDatabase& db, SeatingOrder order, const QDate& printDate)
{
    Statement guests(db, SeatingListSql(order));
    guests.exec();
    const QueryDataSource rows(guests.query());
    Report report = SeatingListDefinition(order);
    report.printDate = printDate;
    return LayoutReport(report, rows);
}

// Example: with LEFT from 10 to 500 and TOP from 40 to 200, the result is left 10, top 10, right
// 800 and bottom 330, which gives a QRect from (10, 10) to (799, 329).
QRect SeatingChartRect(const QSqlDatabase& db)
{
    Statement extent(db, u"SELECT MIN(MAX([LEFT], 0)), MAX(MAX([LEFT], 0)), MIN(MAX([TOP], 0)), "
                         u"MAX(MAX([TOP], 0)) FROM DESK"_s);
    extent.exec();
    const bool any = extent.next();
    // If no row comes back, every edge reads as 0.
    auto read = [&](int column) { return any ? int(extent.integer(column)) : 0; };
    const int left = read(0);
    const int right = read(1) + 300;
    const int top = qMax(0, read(2) - 30);
    const int bottom = read(3) + 130;
    // QRect with two points includes both corners, so 1 comes off each far edge to keep the width
    // at right minus left.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

Report SeatingChartDefinition(const QImage& chart)
{
    Report report;
    report.documentName = u"座位图"_s;
    report.orientation = QPageLayout::Landscape;
    report.detail.heightMm = 191.294;
    // Round tables stay round: the picture fills the box as far as its shape allows, centred.
    report.detail.items = {ReportItem::image(chart, QRectF(4.763, 1.323, 254.794, 187.061), true)};
    return report;
}

RenderedReport RenderSeatingChart(const QImage& chart)
{
    // The detail band prints once per data row. This single row with an empty CHART column makes
    // it print once, and the image comes from the definition, not from the data.
    TableDataSource onePicture(QStringList{u"CHART"_s});
    onePicture.appendRow({QVariant()});
    return LayoutReport(SeatingChartDefinition(chart), onePicture);
}
