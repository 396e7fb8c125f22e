#pragma once

#include "report/PageModel.h"
#include "report/ReportModel.h"

#include <QDate>
#include <QSqlDatabase>

// The budget sheet "婚礼预算表": the budget items grouped by category name, each with its
// amount and, for a line priced per table or guest, its rule ("￥3,888 × 18 桌"); under them the
// total of the printed lines and the payments and red envelopes lines of the budget window.
class BudgetSheetReport
{
public:
    static Report definition();

    // Reads the budget items from db and lays the sheet out. A task whose category ITEM does not
    // hold prints under an empty category. A print date that is not valid prints today. Raises
    // SqlError when the tasks cannot be read.
    static RenderedReport render(const QSqlDatabase& db, const QDate& printDate = QDate());
};
