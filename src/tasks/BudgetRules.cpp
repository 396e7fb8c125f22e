/*
 * Computes the amounts of budget lines priced per table or per guest from a headcount, and keeps
 * those amounts in the database. The pure functions chain together: GuestsCounted and
 * TablesCounted feed CountOf, AmountOf multiplies that count by the price, and RuleText spells it
 * out. ReadHeadcount and ReadRules load the inputs. StoreRule writes one rule and its task's
 * amount, WriteRule wraps that in its own transaction, and Apply rewrites every ruled task's
 * BUDGET for the current headcount.
 */
#include "tasks/BudgetRules.h"

#include "store/GuestSeats.h"
#include "store/Statement.h"
#include "store/TableCapacity.h"
#include "store/Transaction.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace BudgetRules {

int GuestsCounted(const Headcount& count, bool withUndecided)
{
    return count.coming + (withUndecided ? count.undecided : 0);
}

// A seating plan in use takes precedence. Before seating, the guests are divided by the capacity
// and rounded up, e.g. 95 coming plus 10 undecided at capacity 10 gives (105 + 9) / 10 = 11
// tables. The capacity is floored at 1 so the division never uses zero.
int TablesCounted(const Headcount& count, bool withUndecided)
{
    if (count.seatedTables > 0)
        return count.seatedTables;
    const int capacity = qMax(1, count.capacity);
    return (GuestsCounted(count, withUndecided) + capacity - 1) / capacity;
}

// A fixed line counts 0, so AmountOf gives a fixed rule a zero amount.
int CountOf(const Rule& rule, const Headcount& count)
{
    switch (rule.kind) {
    case Kind::PerTable:
        return TablesCounted(count, rule.withUndecided);
    case Kind::PerGuest:
        return GuestsCounted(count, rule.withUndecided);
    case Kind::Fixed:
        break;
    }
    return 0;
}

Money AmountOf(const Rule& rule, const Headcount& count)
{
    return rule.price * CountOf(rule, count);
}

QString PriceText(Money amount)
{
    // A zero remainder against Money::kScale means the amount has no fractional part, so no
    // decimals are printed.
    const bool whole = amount.raw() % Money::kScale == 0;
    return amount.formatted(whole ? 0 : 2, u"￥"_s);
}

QString RuleText(const Rule& rule, const Headcount& count)
{
    if (rule.kind == Kind::Fixed)
        return {};
    const QString unit = rule.kind == Kind::PerTable ? u"桌"_s : u"人"_s;
    return PriceText(rule.price) + u" × "_s + QString::number(CountOf(rule, count)) + u" "_s + unit;
}

namespace {

// Unknown codes read as Fixed, which ReadRules then treats as no rule.
Kind kindOf(qint64 code)
{
    if (code == qint64(Kind::PerTable))
        return Kind::PerTable;
    if (code == qint64(Kind::PerGuest))
        return Kind::PerGuest;
    return Kind::Fixed;
}

} // namespace

Headcount ReadHeadcount(const QSqlDatabase& db)
{
    Headcount count;
    const QString seats = QString::fromUtf16(GuestSeats::kSeatsOfRowSql);
    // Both sums run over GUEST in one query, each counting the seat expression only for rows whose
    // COME matches its bound status. IFNULL turns the NULL sums of an empty table into 0.
    Statement guests(db, u"SELECT IFNULL(SUM(CASE WHEN COME = ? THEN "_s + seats +
                             u" ELSE 0 END), 0), IFNULL(SUM(CASE WHEN COME = ? THEN "_s + seats +
                             u" ELSE 0 END), 0) FROM GUEST"_s);
    guests.bind(GuestSeats::kComing).bind(GuestSeats::kUndecided).exec();
    if (guests.next()) {
        count.coming = int(guests.integer(0));
        count.undecided = int(guests.integer(1));
    }
    // A table is in use when someone who has not declined sits at it (the head table, DESK 0,
    // is no banquet table).
    Statement tables(db, u"SELECT COUNT(DISTINCT DESK) FROM GUEST WHERE DESK <> 0 AND "
                         u"IFNULL(COME, 0) <> 3 AND DESK IN (SELECT ID FROM DESK WHERE ID <> 0)"_s);
    tables.exec();
    if (tables.next())
        count.seatedTables = int(tables.integer(0));
    count.capacity = ReadTableCapacity(db);
    return count;
}

QHash<qint64, Rule> ReadRules(const QSqlDatabase& db)
{
    QHash<qint64, Rule> rules;
    Statement s(db, u"SELECT TASK_ID, RULE, PRICE, WITH_UNDECIDED FROM BUDGET_RULE ORDER BY ID"_s);
    for (s.exec(); s.next();) {
        Rule rule{s.integer(0), kindOf(s.integer(1)), s.money(2), s.integer(3) != 0};
        // Rows are read in ascending ID order, so a later row for the same task replaces an
        // earlier one and a later fixed row deletes it.
        if (rule.kind != Kind::Fixed)
            rules.insert(rule.taskId, rule); // a later row overrides an earlier one
        else
            rules.remove(rule.taskId);
    }
    return rules;
}

void WriteRule(const QSqlDatabase& db, const Rule& rule)
{
    Transaction transaction(db);
    StoreRule(db, rule);
    transaction.commit();
}

void StoreRule(const QSqlDatabase& db, const Rule& rule)
{
    // A fixed rule only deletes the rule row; TASK.BUDGET keeps the amount it had.
    if (rule.kind == Kind::Fixed) {
        Statement(db, u"DELETE FROM BUDGET_RULE WHERE TASK_ID = ?"_s).bind(rule.taskId).exec();
        return;
    }
    const QString now = DateTimeText(QDateTime::currentDateTime());
    // One row per task keeps its ID, so two machines that change one rule meet on one row.
    Statement update(db, u"UPDATE BUDGET_RULE SET RULE = ?, PRICE = ?, WITH_UNDECIDED = ?, "
                         u"OPER_DATE = ? WHERE TASK_ID = ?"_s);
    update.bind(int(rule.kind))
        .bind(rule.price)
        .bind(rule.withUndecided ? 1 : 0)
        .bind(now)
        .bind(rule.taskId)
        .exec();
    // If no row exists for the task, the update touches nothing, so one is inserted with the next
    // ID after the current maximum.
    if (update.rowsAffected() == 0) {
        Statement(db, u"INSERT INTO BUDGET_RULE (ID, TASK_ID, RULE, PRICE, WITH_UNDECIDED, "
                      u"OPER_DATE) VALUES ((SELECT IFNULL(MAX(ID), 0) + 1 FROM BUDGET_RULE), "
                      u"?, ?, ?, ?, ?)"_s)
            .bind(rule.taskId)
            .bind(int(rule.kind))
            .bind(rule.price)
            .bind(rule.withUndecided ? 1 : 0)
            .bind(now)
            .exec();
    }
    // The amount uses a headcount read now from the same database, so the stored budget matches
    // the rule at once.
    Statement(db, u"UPDATE TASK SET BUDGET = ? WHERE ID = ?"_s)
        .bind(AmountOf(rule, ReadHeadcount(db)))
        .bind(rule.taskId)
        .exec();
}

int Apply(const QSqlDatabase& db)
{
    // With no rules it returns 0 before reading the headcount or opening a transaction.
    const QHash<qint64, Rule> rules = ReadRules(db);
    if (rules.isEmpty())
        return 0;
    const Headcount count = ReadHeadcount(db);
    Transaction transaction(db);
    // The IFNULL comparison skips tasks that already hold the amount, so rowsAffected counts only
    // real changes. A NULL budget counts as 0 and is left alone when the amount is 0.
    Statement update(db, u"UPDATE TASK SET BUDGET = ? WHERE ID = ? AND IFNULL(BUDGET, 0) <> ?"_s);
    int changed = 0;
    for (const Rule& rule : rules) {
        const Money amount = AmountOf(rule, count);
        update.bind(amount).bind(rule.taskId).bind(amount).exec();
        changed += update.rowsAffected();
    }
    transaction.commit();
    return changed;
}

} // namespace BudgetRules
