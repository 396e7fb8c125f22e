#pragma once

#include "report/PageModel.h"
#include "report/ReportModel.h"

#include <QDate>
#include <QSqlDatabase>

// Which tasks the task list shows: its buttons "全部", "已办" and "未办".
enum class TaskFilter
{
    All,
    Done,
    Open
};

// The task schedule "结婚事项进度安排表": one line per task in catalogue order with its name,
// budget, preparers, dates and whether it is done, on landscape Letter paper.
class TaskScheduleReport
{
public:
    // The bands of the schedule.
    static Report definition();

    // Reads the tasks that pass the filter from db and lays the schedule out. A print date
    // that is not valid prints today. Raises SqlError when the tasks cannot be read.
    static RenderedReport render(const QSqlDatabase& db, TaskFilter filter,
                                 const QDate& printDate = QDate());
};
