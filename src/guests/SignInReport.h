#pragma once

#include "report/PageModel.h"
#include "report/ReportModel.h"

#include <QDate>
#include <QSqlDatabase>

class QWidget;

// "签到表": the day at the door, table by table: every party that came, when, and how many
// of how many expected (walk-ins marked), then the parties that were expected and did not come,
// and under the last row how many came and the envelopes the desk booked.
class SignInReport
{
public:
    static Report definition(const QString& summary);
    // Raises SqlError when the list cannot be read. An invalid print date prints today.
    static RenderedReport render(const QSqlDatabase& db, const QDate& printDate = QDate());
    static void preview(const QSqlDatabase& db, QWidget* parent = nullptr);
};
