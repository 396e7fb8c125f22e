#pragma once

#include "report/PageModel.h"
#include "report/ReportModel.h"

#include <QDate>
#include <QSqlDatabase>

// The payment plan "付款计划": every payment of the budget lines by due date (payments without
// one last), with its budget line, kind, amount and the date paid ("未付" while open), and
// under them what is paid, what is open and the whole.
class PaymentPlanReport
{
public:
    static Report definition();

    // Reads the payments from db and lays the plan out. A print date that is not valid prints
    // today. Raises SqlError when the payments cannot be read.
    static RenderedReport render(const QSqlDatabase& db, const QDate& printDate = QDate());
};
