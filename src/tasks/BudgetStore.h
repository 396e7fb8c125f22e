#pragma once

#include "store/Money.h"
#include "tasks/Payments.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// One budget item: a task that costs money (FLAG 2).
struct BudgetRow
{
    qint64 id = 0;
    qint64 itemId = 0; // category
    QString name;
    Money budget;
    Money fact; // what was spent (the chart compares it with the budget)
};

// The budget items and categories as the budget window reads and writes them. Each raises
// SqlError on failure.
namespace BudgetStore {

// Every task with FLAG 2, in ID order.
QList<BudgetRow> ReadRows(const QSqlDatabase& db);
// Category names of ITEM by ID.
QHash<qint64, QString> ReadCategories(const QSqlDatabase& db);
// The red envelopes received: the ledger's total.
Money ReadGiftTotal(const QSqlDatabase& db);
// Writes one task's budget at once.
void WriteBudget(const QSqlDatabase& db, qint64 taskId, Money budget);

// The two lines under the budget, in the window and on the printed sheet alike:
// "已付：￥1,000.00　未付：￥20,000.00" and
// "收到红包：…　实际花费：…　扣除红包后：…".
QString PaymentTotalsText(const Payments::Totals& totals);
QString GiftsText(Money gifts, Money spent);

} // namespace BudgetStore
