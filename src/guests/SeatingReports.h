#pragma once

#include "report/PageModel.h"
#include "report/ReportModel.h"

#include <QDate>
#include <QImage>
#include <QRect>
#include <QSqlDatabase>

// The seating printouts of the help window: the two seating lists "嘉宾坐席安排表" and the
// seating chart (a picture of the plan on landscape Letter).

enum class SeatingOrder
{
    ByTable, // "打印座位安排(按桌子排)": table, guest name, telephone; ordered by table, then name
    ByGuest // "打印座位安排(按人名排)": guest name, telephone, "请就座于:" + table; by name
};

// The text a guest without a table prints instead of a table name.
inline const QString kUnseatedText = QStringLiteral("暂未安排座位");

// The list's query: seated guests with their table, then everyone whose DESK names no table as
// unseated. Both parts are kept whole (UNION ALL), so two guests of the same name, telephone and
// table both print.
QString SeatingListSql(SeatingOrder order);

Report SeatingListDefinition(SeatingOrder order);
// Reads the guests and lays the list out; an invalid print date prints today. Raises SqlError.
RenderedReport RenderSeatingList(const QSqlDatabase& db, SeatingOrder order,
                                 const QDate& printDate = QDate());

// The part of the plan the chart shows, from where the rows are drawn (a negative position is
// drawn at 0): from the leftmost row to 300 pixels past the rightmost (a table's guest text is
// 300 wide), from 30 pixels above the highest (its name stands 28 above it, never above 0) to
// 130 below the lowest. The stage row counts; an empty DESK gives (0, 0) to (300, 130).
QRect SeatingChartRect(const QSqlDatabase& db);

// Landscape Letter without header or footer; the picture fills a 254.794 x 187.061 mm box at
// (4.763, 1.323) keeping its proportions.
Report SeatingChartDefinition(const QImage& chart);
RenderedReport RenderSeatingChart(const QImage& chart);
