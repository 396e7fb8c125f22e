/*
 * Reads and writes the banquet table capacity, kept among the account parameters as decimal text.
 */
#include "store/TableCapacity.h"

#include "store/AccountParams.h"

using namespace Qt::StringLiterals;

int ReadTableCapacity(const QSqlDatabase& db)
{
    bool isNumber = false;
    const int capacity = AccountParams(db)
                             .text(AccountParams::DeskCapacity)
                             .value_or(QString())
                             .trimmed()
                             .toInt(&isNumber);
    // A missing value, text such as "abc", 0 or -3 all fall back to kDefaultTableCapacity.
    return isNumber && capacity > 0 ? capacity : kDefaultTableCapacity;
}

void WriteTableCapacity(const QSqlDatabase& db, int capacity)
{
    AccountParams(db).setValue(AccountParams::DeskCapacity, QString::number(capacity));
}
