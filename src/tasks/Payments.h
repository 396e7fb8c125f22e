#pragma once

#include "store/Money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The payments of budget lines: 定金, 尾款 or any text, an amount, the date it is due and the
// date it was paid (none while it is open).
struct Payment
{
    qint64 id = 0; // 0 for a payment not stored yet
    qint64 taskId = 0;
    QString name;
    Money amount;
    QDate due;
    QDate paid;

    bool isPaid() const { return paid.isValid(); }
};

namespace Payments {

struct Totals
{
    Money paid;
    Money open;
};

// The kinds offered in the editor; any other text is taken too.
QStringList SuggestedNames();

Totals TotalsOf(const QList<Payment>& payments);
// The totals of each task's payments, by task ID.
QHash<qint64, Totals> TotalsByTask(const QList<Payment>& payments);

// An open payment due soon or already due, with the name of its budget line.
struct DuePayment
{
    Payment payment;
    QString taskName;
    int days = 0; // from today to the due date; below 0 for a payment overdue
};
// "3 天后付 酒店尾款 ￥20,000"; "今天付 …" on the day itself; "已逾期 2 天 …" once it has passed.
QString DueText(const DuePayment& due);

// Store side. Each raises SqlError.
// Every payment, by due date (payments without one last), then by ID.
QList<Payment> ReadAll(const QSqlDatabase& db);
QList<Payment> ReadOfTask(const QSqlDatabase& db, qint64 taskId);
// The open payments of budget lines due up to days ahead, soonest first: those overdue lead.
QList<DuePayment> ReadDueSoon(const QSqlDatabase& db, const QDate& today, int days = 14);
// Stores a payment (a new one takes the next ID, written back) or removes one. The task's
// actual cost follows the sum of its paid amounts unless the couple typed a cost of their own:
// it moves only while it equals what the payments added up to before the change.
void Save(const QSqlDatabase& db, Payment& payment);
void Remove(const QSqlDatabase& db, qint64 paymentId);

} // namespace Payments
