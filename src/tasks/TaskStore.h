#pragma once

#include <QSqlDatabase>
#include <QString>

// The task list's own writes and reads beyond the grid. Each raises SqlError on failure.

// Deletes a task with its assignments (DISPATCH rows) and marks its catalogue entry (same NAME)
// as not chosen (CURRENT_STYLE 0), in one transaction. PERSONS texts are rewritten through
// AssignmentService (Assignments.h).
void DeleteTask(const QSqlDatabase& db, qint64 taskId, const QString& taskName);

// The stored wedding date (MARRY_DATE); empty when there is no row or no value.
QString ReadMarryDate(const QSqlDatabase& db);
