#pragma once

#include "store/Money.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// Budget lines whose amount follows the guest list: a price per table or per guest. A line
// without a rule keeps the amount the couple typed. The amounts of rule lines are written into
// TASK.BUDGET whenever they are recomputed, so every reader of budgets (the task list and its
// totals, the budget window and chart, the printed sheet, the portal) sees the same figures.
namespace BudgetRules {

enum class Kind
{
    Fixed = 0,
    PerTable = 1,
    PerGuest = 2
};

struct Rule
{
    qint64 taskId = 0;
    Kind kind = Kind::Fixed;
    Money price;
    bool withUndecided = false; // also count the guests who are still 待定
};

// What the rules count, read from the guest list and the seating plan.
struct Headcount
{
    int coming = 0;       // seats of the guests who come (赴约)
    int undecided = 0;    // seats of the guests still 待定
    int seatedTables = 0; // tables the seating plan uses
    int capacity = 10;    // seats per table (DESK_CAPACITY)
};

// The guests a rule counts: the seats of those coming, with those 待定 when it says so.
int GuestsCounted(const Headcount& count, bool withUndecided);
// The tables a rule counts: the tables seated guests use; before any seating, the guests it
// counts divided by the capacity, rounded up.
int TablesCounted(const Headcount& count, bool withUndecided);
// The count a rule multiplies its price by (0 for a fixed line).
int CountOf(const Rule& rule, const Headcount& count);
// The amount of a rule line.
Money AmountOf(const Rule& rule, const Headcount& count);
// How a rule line is worked out, "￥3,888 × 18 桌" or "￥88 × 200 人"; empty for a fixed line.
QString RuleText(const Rule& rule, const Headcount& count);
// An amount for people: "￥3,888" when whole, "￥3,888.50" otherwise.
QString PriceText(Money amount);

// Store side. Each raises SqlError.
Headcount ReadHeadcount(const QSqlDatabase& db);
// The rule of each task that has one, by task ID (the newest row when a merge left two).
QHash<qint64, Rule> ReadRules(const QSqlDatabase& db);
// Stores a task's rule (a fixed rule removes it) and, for a rule line, its amount.
void WriteRule(const QSqlDatabase& db, const Rule& rule);
// The same inside the caller's transaction.
void StoreRule(const QSqlDatabase& db, const Rule& rule);
// Recomputes every rule line and writes the amounts that changed; returns how many changed.
int Apply(const QSqlDatabase& db);

} // namespace BudgetRules
