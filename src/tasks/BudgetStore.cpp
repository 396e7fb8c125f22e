/*
 * Reads and writes the budget window's data through Statement: the FLAG 2 tasks, the ITEM category
 * names, the CASH ledger's sum, and one task's budget at a time. It also builds the two summary
 * lines shown under the budget, with every amount formatted by YuanText.
 */
#include "tasks/BudgetStore.h"

#include "report/ReportFormats.h"
#include "store/SqlError.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

namespace BudgetStore {

QList<BudgetRow> ReadRows(const QSqlDatabase& db)
{
    QList<BudgetRow> rows;
    Statement s(db, u"SELECT ID, ITEM_ID, NAME, BUDGET, FACT FROM TASK WHERE FLAG = 2 "
                    "ORDER BY ID"_s);
    for (s.exec(); s.next();)
        rows.append({s.integer(0), s.integer(1), s.text(2), s.money(3), s.money(4)});
    return rows;
}

QHash<qint64, QString> ReadCategories(const QSqlDatabase& db)
{
    QHash<qint64, QString> names;
    Statement s(db, u"SELECT ID, NAME FROM ITEM"_s);
    for (s.exec(); s.next();)
        names.insert(s.integer(0), s.text(1));
    return names;
}

Money ReadGiftTotal(const QSqlDatabase& db)
{
    // The ledger's sum: amounts are whole ten-thousandths, so the engine's SUM is exact.
    Statement sum(db, u"SELECT SUM(CASH) FROM CASH"_s);
    sum.exec();
    return sum.next() ? sum.money(0) : Money();
}

void WriteBudget(const QSqlDatabase& db, qint64 taskId, Money budget)
{
    Statement update(db, u"UPDATE TASK SET BUDGET = ? WHERE ID = ?"_s);
    update.bind(budget).bind(taskId).exec();
    // A row count of zero means no task has that ID, and that is raised as RowGoneError rather
    // than passing without notice.
    if (update.rowsAffected() == 0)
        throw RowGoneError(budget.toText());
}

QString PaymentTotalsText(const Payments::Totals& totals)
{
    return u"已付："_s + YuanText(totals.paid) + u"　未付："_s + YuanText(totals.open);
}

QString GiftsText(Money gifts, Money spent)
{
    // The last figure is spent minus gifts: 3,000 in gifts against 20,000 spent shows 17,000, and
    // it goes negative when gifts exceed spending.
    return u"收到红包："_s + YuanText(gifts) + u"　实际花费："_s + YuanText(spent) +
           u"　扣除红包后："_s + YuanText(spent - gifts);
}

} // namespace BudgetStore
