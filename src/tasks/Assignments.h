#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Who carries which task. DISPATCH holds one row per task and preparer; a task's PERSONS is its
// readable copy: the names of its preparers in preparer order (PERSON.ID, the order of every
// preparer check list) joined by JoinPersonNames ("; ", shortened at 50 characters, never
// refused). Every change of DISPATCH goes through here, so PERSONS always follows it.
//
// Two forms of each change:
// - the functions of namespace Assignments run inside a transaction the caller already holds
//   (the wizard and the catalogue write many changes as one batch) and open none themselves;
// - AssignmentService runs each one in a transaction of its own: all or nothing.
// All raise SqlError with the engine's message; the caller's Transaction then rolls back.
//
//     AssignmentService(db).Assign(taskId, personId);   // one change, its own transaction
//
//     Transaction transaction(db);                      // many changes, one transaction
//     Assignments::SetPreparers(db, taskId, {1, 3});
//     Assignments::DeletePreparer(db, 2);
//     transaction.commit();
// One row of PERSON.
struct Preparer
{
    qint64 id = 0;
    QString name;
    QString mobile;
    QString email;
};

namespace Assignments {

// Adds the preparer under NextId(PERSON) and sets preparer.id.
void AddPreparer(const QSqlDatabase& db, Preparer& preparer);
// Writes the preparer's name, mobile and e-mail and rewrites PERSONS of the tasks he carries.
void UpdatePreparer(const QSqlDatabase& db, const Preparer& preparer);
// The stored preparer (id 0 when there is none of that id).
Preparer ReadPreparer(const QSqlDatabase& db, qint64 personId);

// The preparers of a task (PERSON ids, in preparer order, each once).
QList<qint64> PreparersOf(const QSqlDatabase& db, qint64 taskId);
// The PERSONS text the task should carry now.
QString PersonsText(const QSqlDatabase& db, qint64 taskId);
// Writes the task's PERSONS from DISPATCH (only when it differs).
void RewritePersons(const QSqlDatabase& db, qint64 taskId);

// Makes the preparer carry the task: one DISPATCH row for the pair (none added when the pair
// already has one), then the task's PERSONS rewritten.
void Assign(const QSqlDatabase& db, qint64 taskId, qint64 personId);
// Removes every DISPATCH row of the pair, then rewrites the task's PERSONS.
void Unassign(const QSqlDatabase& db, qint64 taskId, qint64 personId);
// Makes exactly these preparers carry the task (the picker's "确定"): rows of preparers not
// listed are removed, listed preparers without a row get one, PERSONS is rewritten.
void SetPreparers(const QSqlDatabase& db, qint64 taskId, const QList<qint64>& personIds);

// Deletes the preparer (PERSON row) and his DISPATCH rows and rewrites PERSONS of the tasks he
// carried, so a preparer added later under a reused id inherits nothing.
void DeletePreparer(const QSqlDatabase& db, qint64 personId);
// Rewrites PERSONS of every task the preparer carries (after his name changed).
void RewritePersonsOf(const QSqlDatabase& db, qint64 personId);
// Deletes the TASK row and its DISPATCH rows.
void DeleteTask(const QSqlDatabase& db, qint64 taskId);

// Drops DISPATCH rows whose preparer or task no longer exists and rewrites every task's
// PERSONS (only the rows whose text differs are written).
void RebuildPersons(const QSqlDatabase& db);

} // namespace Assignments

// The same changes, each in one transaction of its own on the connection.
class AssignmentService
{
public:
    explicit AssignmentService(QSqlDatabase db) : m_db(std::move(db)) {}

    void AddPreparer(Preparer& preparer);
    void UpdatePreparer(const Preparer& preparer);
    void Assign(qint64 taskId, qint64 personId);
    void Unassign(qint64 taskId, qint64 personId);
    void SetPreparers(qint64 taskId, const QList<qint64>& personIds);
    void DeletePreparer(qint64 personId);
    void RewritePersonsOf(qint64 personId);
    void DeleteTask(qint64 taskId);
    void RebuildPersons();

    QList<qint64> PreparersOf(qint64 taskId) const;

private:
    QSqlDatabase m_db;
};
