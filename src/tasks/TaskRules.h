#pragma once

#include "store/PersonNames.h" // JoinPersonNames, the PERSONS rule

#include <QDate>
#include <QString>
#include <QStringList>

// Decisions of the task list that need no window or database.

// What a task's "办理" cell does for its GO text. Only the exact, case-sensitive "do://" names
// open windows; anything else non-empty is a portal address.
enum class TaskAction
{
    None,
    SelectDate,
    Desk,
    Cash,
    Budget,
    Guest,
    Dispatch,
    Portal
};
TaskAction ResolveTaskAction(const QString& go);

// The countdown label for the stored wedding date seen on `today`; empty when the label is
// hidden (no date stored, or a value that is not a "yyyy-MM-dd" date).
QString CountdownText(const QString& marryDate, const QDate& today);
