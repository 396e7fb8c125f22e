#include "TaskStore.h"

#include "Statement.h"
#include "TaskRules.h"
#include "Transaction.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
// Preparer names per task, in the order of their assignments.
QHash<qint64, QStringList> assignedNames(const QSqlDatabase& db)
{
    QHash<qint64, QStringList> names;
    Statement s(db, u"SELECT D.TASK_ID, P.NAME FROM DISPATCH D, PERSON P "
                    "WHERE D.PERSON_ID = P.ID ORDER BY D.ID"_s);
    for (s.exec(); s.next();)
        names[s.integer(0)].append(s.text(1));
    return names;
}
} // namespace

void RebuildPersonTexts(const QSqlDatabase& db)
{
    Transaction transaction(db);
    Statement(db, u"DELETE FROM DISPATCH WHERE PERSON_ID NOT IN (SELECT ID FROM PERSON)"_s).exec();
    Statement(db, u"DELETE FROM DISPATCH WHERE TASK_ID NOT IN (SELECT ID FROM TASK)"_s).exec();
    const QHash<qint64, QStringList> names = assignedNames(db);

    // Read the tasks first so the updates never run under an open cursor on TASK.
    QList<QPair<qint64, QString>> tasks;
    Statement select(db, u"SELECT ID, PERSONS FROM TASK ORDER BY ID"_s);
    for (select.exec(); select.next();)
        tasks.append({select.integer(0), select.text(1)});

    Statement update(db, u"UPDATE TASK SET PERSONS = ? WHERE ID = ?"_s);
    for (const auto& [id, stored] : std::as_const(tasks)) {
        const QString persons = JoinPersonNames(names.value(id));
        if (persons != stored)
            update.bind(persons).bind(id).exec();
    }
    transaction.commit();
}

void DeleteTask(const QSqlDatabase& db, qint64 taskId, const QString& taskName)
{
    Transaction transaction(db);
    Statement(db, u"UPDATE DEFINE SET CURRENT_STYLE = 0 WHERE NAME = ?"_s).bind(taskName).exec();
    Statement(db, u"DELETE FROM TASK WHERE ID = ?"_s).bind(taskId).exec();
    transaction.commit();
}

QString ReadMarryDate(const QSqlDatabase& db)
{
    Statement s(db, u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'MARRY_DATE'"_s);
    s.exec();
    return s.next() ? s.text(0).trimmed() : QString();
}
