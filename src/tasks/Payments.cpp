/*
 * Handles the payments of budget lines: totals split into paid and open, reads by task or by due
 * window, and saves and removes that keep each task's actual cost in step. A payment counts as
 * paid exactly when it has a valid paid date. Save and Remove read the task's paid sum before
 * writing, then write, then call followFact, all in one transaction; the cost moves correctly only
 * if that order holds. A new payment takes MAX(ID) + 1 as its ID.
 */
#include "tasks/Payments.h"

#include "store/Statement.h"
#include "store/Transaction.h"
#include "tasks/BudgetRules.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace Payments {

QStringList SuggestedNames()
{
    return {u"定金"_s, u"尾款"_s};
}

Totals TotalsOf(const QList<Payment>& payments)
{
    Totals totals;
    for (const Payment& payment : payments)
        (payment.isPaid() ? totals.paid : totals.open) += payment.amount;
    return totals;
}

QHash<qint64, Totals> TotalsByTask(const QList<Payment>& payments)
{
    QHash<qint64, Totals> byTask;
    for (const Payment& payment : payments) {
        // operator[] inserts a default Totals the first time a task ID is seen.
        Totals& totals = byTask[payment.taskId];
        (payment.isPaid() ? totals.paid : totals.open) += payment.amount;
    }
    return byTask;
}

QString DueText(const DuePayment& due)
{
    // A days value of −2 reads 已逾期 2 天, 0 reads 今天付 and 3 reads 3 天后付. The task and payment names
    // are joined with no space between them, as in 酒店尾款.
    const QString when = due.days < 0    ? u"已逾期 %1 天"_s.arg(-due.days)
                         : due.days == 0 ? u"今天付"_s
                                         : u"%1 天后付"_s.arg(due.days);
    return when + u" "_s + due.taskName + due.payment.name + u" "_s +
           BudgetRules::PriceText(due.payment.amount);
}

namespace {

const QString kColumns = u"P.ID, P.TASK_ID, P.NAME, P.AMOUNT, P.DUE_DATE, P.PAID_DATE"_s;
// DUE_DATE IS NULL is 0 for dated payments and 1 for the others, so undated payments sort after
// all dated ones, then by date and by ID.
const QString kOrder = u" ORDER BY P.DUE_DATE IS NULL, P.DUE_DATE, P.ID"_s;

Payment readPayment(const Statement& s)
{
    return {s.integer(0), s.integer(1), s.text(2), s.money(3), s.date(4), s.date(5)};
}

Money paidOfTask(const QSqlDatabase& db, qint64 taskId)
{
    // The rows are added up in code; with no paid rows the result stays a default Money.
    Statement sum(db, u"SELECT AMOUNT FROM PAYMENT WHERE TASK_ID = ? AND PAID_DATE IS NOT NULL"_s);
    sum.bind(taskId).exec();
    Money paid;
    while (sum.next())
        paid += sum.money(0);
    return paid;
}

// Moves the task's actual cost from what its payments added up to before to what they add up
// to now, unless it holds a figure of the couple's own.
void followFact(const QSqlDatabase& db, qint64 taskId, Money paidBefore)
{
    // The WHERE clause is the guard: FACT moves only while it still equals the old paid sum, with
    // NULL counted as 0. For example, with 1,000 paid and FACT at 1,000, marking a further 500 as
    // paid makes FACT 1,500, while a typed FACT of 1,200 stays as it is.
    Statement(db, u"UPDATE TASK SET FACT = ? WHERE ID = ? AND IFNULL(FACT, 0) = ?"_s)
        .bind(paidOfTask(db, taskId))
        .bind(taskId)
        .bind(paidBefore)
        .exec();
}

qint64 taskOf(const QSqlDatabase& db, qint64 paymentId)
{
    Statement s(db, u"SELECT TASK_ID FROM PAYMENT WHERE ID = ?"_s);
    s.bind(paymentId).exec();
    return s.next() ? s.integer(0) : 0;
}

} // namespace

QList<Payment> ReadAll(const QSqlDatabase& db)
{
    QList<Payment> payments;
    Statement s(db, u"SELECT "_s + kColumns + u" FROM PAYMENT P"_s + kOrder);
    for (s.exec(); s.next();)
        payments.append(readPayment(s));
    return payments;
}

QList<Payment> ReadOfTask(const QSqlDatabase& db, qint64 taskId)
{
    QList<Payment> payments;
    Statement s(db, u"SELECT "_s + kColumns + u" FROM PAYMENT P WHERE P.TASK_ID = ?"_s + kOrder);
    for (s.bind(taskId).exec(); s.next();)
        payments.append(readPayment(s));
    return payments;
}

QList<DuePayment> ReadDueSoon(const QSqlDatabase& db, const QDate& today, int days)
{
    QList<DuePayment> due;
    Statement s(db, u"SELECT "_s + kColumns +
                        u", T.NAME FROM PAYMENT P JOIN TASK T ON T.ID = P.TASK_ID "
                        u"WHERE P.PAID_DATE IS NULL AND P.DUE_DATE <> '' AND P.DUE_DATE <= ?"_s +
                        kOrder);
    // The cut-off is today plus days, passed as text. Rows whose due date is empty or NULL fail
    // the filter, and overdue rows come first through the shared order.
    s.bind(DateText(today.addDays(days))).exec();
    while (s.next()) {
        const Payment payment = readPayment(s);
        due.append({payment, s.text(6), int(today.daysTo(payment.due))});
    }
    return due;
}

void Save(const QSqlDatabase& db, Payment& payment)
{
    Transaction transaction(db);
    // A stored ID whose row is gone, so that taskOf gives 0, falls to the insert branch and gets a
    // fresh ID.
    const qint64 formerTask = payment.id > 0 ? taskOf(db, payment.id) : 0;
    const Money paidBefore = paidOfTask(db, payment.taskId);
    const Money formerPaidBefore =
        formerTask > 0 && formerTask != payment.taskId ? paidOfTask(db, formerTask) : Money();
    // Invalid dates bind as NULL, which the IS NULL checks read as open or undated.
    const QVariant due = payment.due.isValid() ? QVariant(DateText(payment.due)) : QVariant();
    const QVariant paid = payment.paid.isValid() ? QVariant(DateText(payment.paid)) : QVariant();
    const QString now = DateTimeText(QDateTime::currentDateTime());
    if (payment.id > 0 && formerTask > 0) {
        Statement(db, u"UPDATE PAYMENT SET TASK_ID = ?, NAME = ?, AMOUNT = ?, DUE_DATE = ?, "
                      u"PAID_DATE = ?, OPER_DATE = ? WHERE ID = ?"_s)
            .bind(payment.taskId)
            .bind(payment.name)
            .bind(payment.amount)
            .bind(due)
            .bind(paid)
            .bind(now)
            .bind(payment.id)
            .exec();
    } else {
        Statement next(db, u"SELECT IFNULL(MAX(ID), 0) + 1 FROM PAYMENT"_s);
        next.exec();
        // The new ID is written back into payment, so a later Save of the same object runs the
        // update branch.
        payment.id = next.next() ? next.integer(0) : 1;
        Statement(db, u"INSERT INTO PAYMENT (ID, TASK_ID, NAME, AMOUNT, DUE_DATE, PAID_DATE, "
                      u"OPER_DATE) VALUES (?, ?, ?, ?, ?, ?, ?)"_s)
            .bind(payment.id)
            .bind(payment.taskId)
            .bind(payment.name)
            .bind(payment.amount)
            .bind(due)
            .bind(paid)
            .bind(now)
            .exec();
    }
    followFact(db, payment.taskId, paidBefore);
    if (formerTask > 0 && formerTask != payment.taskId)
        followFact(db, formerTask, formerPaidBefore);
    transaction.commit();
}

void Remove(const QSqlDatabase& db, qint64 paymentId)
{
    Transaction transaction(db);
    // The task and its paid sum are read before the delete, because afterwards the row and its
    // amount are gone.
    const qint64 task = taskOf(db, paymentId);
    const Money paidBefore = paidOfTask(db, task);
    Statement(db, u"DELETE FROM PAYMENT WHERE ID = ?"_s).bind(paymentId).exec();
    followFact(db, task, paidBefore);
    transaction.commit();
}

} // namespace Payments
