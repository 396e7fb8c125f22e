#pragma once

#include "report/PageModel.h"
#include "report/ReportModel.h"

#include <QDate>
#include <QSqlDatabase>

// The two printouts of the preparers, on portrait Letter paper. A print date that is not valid
// prints today. render raises SqlError when the rows cannot be read.

// "婚礼筹备人员名单": every preparer with mobile and e-mail, names in pinyin order.
class PreparerListReport
{
public:
    static Report definition();
    static RenderedReport render(const QSqlDatabase& db, const QDate& printDate = QDate());
};

// "人员分工表": the tasks of each preparer, one group per preparer (by id, so two preparers of
// one name stay two groups), preparers in pinyin order of their names.
class AssignmentSheetReport
{
public:
    static Report definition();
    static RenderedReport render(const QSqlDatabase& db, const QDate& printDate = QDate());
};
