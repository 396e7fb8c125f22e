#pragma once

#include <QSqlDatabase>
#include <QString>

// Changes of the catalogue that also change the task list: checking an entry in the task
// selection window and adding an entry of the couple's own. Each runs in one transaction (all
// or nothing) and raises SqlError with the engine's message.
namespace Catalogue {

// Whether an entry has exactly this name (as typed: blanks count, quotes are plain text).
bool NameExists(const QSqlDatabase& db, const QString& name);
// Whether a task carries this name.
bool TaskNamed(const QSqlDatabase& db, const QString& name);

// The selection window's check of the entry named name. Checked: the first entry of the name
// belongs to every style and, when no task carries the name, a task is made from it. Unchecked:
// the entry belongs to no style and the first task of the name is deleted with its assignments.
void SetChosen(const QSqlDatabase& db, const QString& name, bool checked);

// A new entry of the couple's own and its task.
struct NewEntry
{
    QString name;
    QString content;
    qint64 itemId = 0;
    int flag = 2; // 2: a budget item, 1: costs nothing
};
// Adds the entry (in every style, in none by default) and makes its task by the copy rule;
// returns the task's ID.
qint64 AddEntryWithTask(const QSqlDatabase& db, const NewEntry& entry);

} // namespace Catalogue
