/*
 * Keeps DISPATCH and each task's PERSONS text in step: every change to assignments or preparers
 * ends by rewriting PERSONS of the tasks it touched from the DISPATCH rows. Helpers in the
 * anonymous namespace read names and task lists and insert or delete single pairs. The Assignments
 * functions run inside the caller's transaction. AssignmentService wraps each one in a transaction
 * of its own through inTransaction, so a SqlError leaves none of its steps committed.
 */
#include "tasks/Assignments.h"

#include "store/DataModule.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "tasks/TaskRules.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Preparer names per task, in preparer order, each preparer once.
QHash<qint64, QStringList> assignedNames(const QSqlDatabase& db)
{
    // A task that has no DISPATCH rows gets no entry here.
    QHash<qint64, QStringList> names;
    // DISTINCT over task and preparer id merges duplicate rows of a pair, so each name appears
    // once. Ordering by P.ID keeps preparer order within each task.
    Statement s(db, u"SELECT DISTINCT D.TASK_ID, P.ID, P.NAME FROM DISPATCH D, PERSON P "
                    "WHERE D.PERSON_ID = P.ID ORDER BY D.TASK_ID, P.ID"_s);
    for (s.exec(); s.next();)
        names[s.integer(0)].append(s.text(2));
    return names;
}

QStringList namesOf(const QSqlDatabase& db, qint64 taskId)
{
    QStringList names;
    // IN merges duplicate pairs. Two preparers who share a name still both appear, because the
    // result has one row per PERSON.
    Statement s(db, u"SELECT P.NAME FROM PERSON P WHERE P.ID IN "
                    "(SELECT PERSON_ID FROM DISPATCH WHERE TASK_ID = ?) ORDER BY P.ID"_s);
    for (s.bind(taskId).exec(); s.next();)
        names.append(s.text(0));
    return names;
}

QList<qint64> tasksOf(const QSqlDatabase& db, qint64 personId)
{
    QList<qint64> tasks;
    // DISTINCT because a pair may have more than one row, so each task is returned, and rewritten,
    // once.
    Statement s(db,
                u"SELECT DISTINCT TASK_ID FROM DISPATCH WHERE PERSON_ID = ? ORDER BY TASK_ID"_s);
    for (s.bind(personId).exec(); s.next();)
        tasks.append(s.integer(0));
    return tasks;
}

void insertPair(const QSqlDatabase& db, qint64 taskId, qint64 personId)
{
    // NextId is evaluated as a bind argument before the insert runs.
    Statement(db, u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (?, ?, ?)"_s)
        .bind(NextId(db, u"DISPATCH"_s))
        .bind(taskId)
        .bind(personId)
        .exec();
}

void deletePair(const QSqlDatabase& db, qint64 taskId, qint64 personId)
{
    // Removes every row of the pair, duplicates included.
    Statement(db, u"DELETE FROM DISPATCH WHERE TASK_ID = ? AND PERSON_ID = ?"_s)
        .bind(taskId)
        .bind(personId)
        .exec();
}

// Runs one change in a transaction of its own.
template <typename Change> void inTransaction(const QSqlDatabase& db, Change&& change)
{
    // If change throws, commit is never reached and the transaction stays uncommitted.
    Transaction transaction(db);
    change();
    transaction.commit();
}

} // namespace

namespace Assignments {

void AddPreparer(const QSqlDatabase& db, Preparer& preparer)
{
    // The id is written back to preparer only after the insert succeeded, so on SqlError
    // preparer.id keeps its old value.
    const qint64 id = NextId(db, u"PERSON"_s);
    Statement(db, u"INSERT INTO PERSON (ID, NAME, MOBILE, EMAIL) VALUES (?, ?, ?, ?)"_s)
        .bind(id)
        .bind(preparer.name)
        .bind(preparer.mobile)
        .bind(preparer.email)
        .exec();
    preparer.id = id;
}

void UpdatePreparer(const QSqlDatabase& db, const Preparer& preparer)
{
    Statement(db, u"UPDATE PERSON SET NAME = ?, MOBILE = ?, EMAIL = ? WHERE ID = ?"_s)
        .bind(preparer.name)
        .bind(preparer.mobile)
        .bind(preparer.email)
        .bind(preparer.id)
        .exec();
    // A renamed preparer's new name reaches PERSONS of every task he carries.
    RewritePersonsOf(db, preparer.id);
}

Preparer ReadPreparer(const QSqlDatabase& db, qint64 personId)
{
    Statement s(db, u"SELECT ID, NAME, MOBILE, EMAIL FROM PERSON WHERE ID = ?"_s);
    s.bind(personId).exec();
    // An unknown id yields a default Preparer: id 0 and empty texts.
    if (!s.next())
        return {};
    return {s.integer(0), s.text(1), s.text(2), s.text(3)};
}

QList<qint64> PreparersOf(const QSqlDatabase& db, qint64 taskId)
{
    QList<qint64> ids;
    Statement s(db,
                u"SELECT DISTINCT PERSON_ID FROM DISPATCH WHERE TASK_ID = ? ORDER BY PERSON_ID"_s);
    for (s.bind(taskId).exec(); s.next();)
        ids.append(s.integer(0));
    return ids;
}

QString PersonsText(const QSqlDatabase& db, qint64 taskId)
{
    return JoinPersonNames(namesOf(db, taskId));
}

void RewritePersons(const QSqlDatabase& db, qint64 taskId)
{
    // Only a differing text is written, so an unchanged task keeps its row untouched.
    const QString persons = PersonsText(db, taskId);
    // persons is bound twice. IFNULL treats NULL and an empty text as equal, so neither overwrites
    // the other.
    Statement(
        db, u"UPDATE TASK SET PERSONS = ? WHERE ID = ? AND IFNULL(PERSONS, '') <> IFNULL(?, '')"_s)
        .bind(persons)
        .bind(taskId)
        .bind(persons)
        .exec();
}

void Assign(const QSqlDatabase& db, qint64 taskId, qint64 personId)
{
    // The containment check keeps a repeated Assign from adding a second row for the same pair.
    if (!PreparersOf(db, taskId).contains(personId))
        insertPair(db, taskId, personId);
    RewritePersons(db, taskId);
}

void Unassign(const QSqlDatabase& db, qint64 taskId, qint64 personId)
{
    // Deleting a pair that has no row changes nothing, but PERSONS is still checked.
    deletePair(db, taskId, personId);
    RewritePersons(db, taskId);
}

void SetPreparers(const QSqlDatabase& db, qint64 taskId, const QList<qint64>& personIds)
{
    // Works from the difference with the current rows. For current {1, 2} and wanted {2, 3}, the
    // pair with 1 is deleted, the pair with 3 is inserted, and the pair with 2 is left as it is.
    const QList<qint64> current = PreparersOf(db, taskId);
    for (qint64 personId : current) {
        if (!personIds.contains(personId))
            deletePair(db, taskId, personId);
    }
    for (qint64 personId : personIds) {
        if (!current.contains(personId))
            insertPair(db, taskId, personId);
    }
    RewritePersons(db, taskId);
}

void DeletePreparer(const QSqlDatabase& db, qint64 personId)
{
    // The tasks are read before the DISPATCH rows go; afterwards tasksOf would find none to
    // rewrite.
    const QList<qint64> tasks = tasksOf(db, personId);
    Statement(db, u"DELETE FROM DISPATCH WHERE PERSON_ID = ?"_s).bind(personId).exec();
    Statement(db, u"DELETE FROM PERSON WHERE ID = ?"_s).bind(personId).exec();
    for (qint64 taskId : tasks)
        RewritePersons(db, taskId);
}

void RewritePersonsOf(const QSqlDatabase& db, qint64 personId)
{
    for (qint64 taskId : tasksOf(db, personId))
        RewritePersons(db, taskId);
}

void DeleteTask(const QSqlDatabase& db, qint64 taskId)
{
    // Dependent rows go before the TASK row so that none outlives it. No PERSONS rewrite is needed
    // because the task itself is removed.
    Statement(db, u"DELETE FROM DISPATCH WHERE TASK_ID = ?"_s).bind(taskId).exec();
    // The task's budget rule and payments go with it.
    Statement(db, u"DELETE FROM BUDGET_RULE WHERE TASK_ID = ?"_s).bind(taskId).exec();
    Statement(db, u"DELETE FROM PAYMENT WHERE TASK_ID = ?"_s).bind(taskId).exec();
    Statement(db, u"DELETE FROM TASK WHERE ID = ?"_s).bind(taskId).exec();
}

void RebuildPersons(const QSqlDatabase& db)
{
    // Orphan pairs are removed so that no row is left over for a reused id, and assignedNames
    // reads only live pairs.
    Statement(db, u"DELETE FROM DISPATCH WHERE PERSON_ID NOT IN (SELECT ID FROM PERSON)"_s).exec();
    Statement(db, u"DELETE FROM DISPATCH WHERE TASK_ID NOT IN (SELECT ID FROM TASK)"_s).exec();
    // One query gathers every task's names instead of one query per task.
    const QHash<qint64, QStringList> names = assignedNames(db);

    // Read the tasks first so the updates never run under an open cursor on TASK.
    QList<QPair<qint64, QString>> tasks;
    Statement select(db, u"SELECT ID, PERSONS FROM TASK ORDER BY ID"_s);
    for (select.exec(); select.next();)
        tasks.append({select.integer(0), select.text(1)});

    // One prepared statement serves every update. A task absent from names joins an empty list.
    Statement update(db, u"UPDATE TASK SET PERSONS = ? WHERE ID = ?"_s);
    for (const auto& [id, stored] : std::as_const(tasks)) {
        const QString persons = JoinPersonNames(names.value(id));
        // Only rows whose text differs are written.
        if (persons != stored)
            update.bind(persons).bind(id).exec();
    }
}

} // namespace Assignments

void AssignmentService::AddPreparer(Preparer& preparer)
{
    // Each service method runs the namespace function inside inTransaction. The lambda captures by
    // reference, which holds because it runs before the method returns.
    inTransaction(m_db, [&] { Assignments::AddPreparer(m_db, preparer); });
}

void AssignmentService::UpdatePreparer(const Preparer& preparer)
{
    inTransaction(m_db, [&] { Assignments::UpdatePreparer(m_db, preparer); });
}

void AssignmentService::Assign(qint64 taskId, qint64 personId)
{
    inTransaction(m_db, [&] { Assignments::Assign(m_db, taskId, personId); });
}

void AssignmentService::Unassign(qint64 taskId, qint64 personId)
{
    inTransaction(m_db, [&] { Assignments::Unassign(m_db, taskId, personId); });
}

void AssignmentService::SetPreparers(qint64 taskId, const QList<qint64>& personIds)
{
    inTransaction(m_db, [&] { Assignments::SetPreparers(m_db, taskId, personIds); });
}

void AssignmentService::DeletePreparer(qint64 personId)
{
    inTransaction(m_db, [&] { Assignments::DeletePreparer(m_db, personId); });
}

void AssignmentService::RewritePersonsOf(qint64 personId)
{
    inTransaction(m_db, [&] { Assignments::RewritePersonsOf(m_db, personId); });
}

void AssignmentService::DeleteTask(qint64 taskId)
{
    inTransaction(m_db, [&] { Assignments::DeleteTask(m_db, taskId); });
}

void AssignmentService::RebuildPersons()
{
    inTransaction(m_db, [&] { Assignments::RebuildPersons(m_db); });
}

QList<qint64> AssignmentService::PreparersOf(qint64 taskId) const
{
    // A read only, so no transaction is opened.
    return Assignments::PreparersOf(m_db, taskId);
}
