#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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

// The first task of a name; 0 for none.
qint64 FirstTaskNamed(const QSqlDatabase& db, const QString& name);

// A task that carries work a person did on it: the task's name and what it carries.
struct WorkedTask
{
    qint64 id = 0;
    QString name;
    QStringList work; // "实际花费", "日期", "已完成", "备注", "分工"
};
// The tasks of ids that carry work (an actual cost, a date, status done, a remark,
// assignments), in ID order; tasks without work are left out.
QList<WorkedTask> WorkedOn(const QSqlDatabase& db, const QList<qint64>& ids);
// The question before worked-on tasks are deleted, listing them: Yes deletes, No keeps.
QString DeleteWorkedQuestion(const QList<WorkedTask>& tasks);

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
