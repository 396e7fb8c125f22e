/*
 * Deletes a task together with its catalogue choice, and reads the stored wedding date; both go
 * through the store's statement and account-parameter helpers.
 */
#include "tasks/TaskStore.h"

#include "store/AccountParams.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "tasks/Assignments.h"

using namespace Qt::StringLiterals;

void DeleteTask(const QSqlDatabase& db, qint64 taskId, const QString& taskName)
{
    Transaction transaction(db);
    Statement(db, u"UPDATE DEFINE SET CURRENT_STYLE = 0 WHERE NAME = ?"_s).bind(taskName).exec();
    Assignments::DeleteTask(db, taskId);
    // Reached only when both steps ran without raising.
    transaction.commit();
}

QString ReadMarryDate(const QSqlDatabase& db)
{
    return AccountParams(db).text(AccountParams::MarryDate).value_or(QString()).trimmed();
}
