#pragma once

#include <QSqlDatabase>
#include <QString>

// The task list's own writes and reads beyond the grid. Each raises SqlError on failure.

// Purges assignments whose preparer or task is gone and rewrites every task's PERSONS from
// DISPATCH (names in assignment order joined by "; ", shortened by JoinPersonNames). All in
// one transaction: a failure leaves every row as it was.
void RebuildPersonTexts(const QSqlDatabase& db);

// Deletes a task and marks its catalogue entry (same NAME) as not chosen (CURRENT_STYLE 0), in
// one transaction. Its DISPATCH rows stay until the next rebuild.
void DeleteTask(const QSqlDatabase& db, qint64 taskId, const QString& taskName);

// The stored wedding date (MARRY_DATE); empty when there is no row or no value.
QString ReadMarryDate(const QSqlDatabase& db);
