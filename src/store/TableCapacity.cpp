#include "store/TableCapacity.h"

#include "store/Statement.h"

using namespace Qt::StringLiterals;

int ReadTableCapacity(const QSqlDatabase& db)
{
    Statement row(db, u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = ?"_s);
    row.bind(kTableCapacityKey).exec();
    bool isNumber = false;
    const int capacity = row.next() ? row.text(0).trimmed().toInt(&isNumber) : 0;
    return isNumber && capacity > 0 ? capacity : kDefaultTableCapacity;
}

void WriteTableCapacity(const QSqlDatabase& db, int capacity)
{
    Statement update(db, u"UPDATE PARAM SET PARAM_VALUE = ? WHERE PARAM_NAME = ?"_s);
    update.bind(QString::number(capacity)).bind(kTableCapacityKey).exec();
    if (update.rowsAffected() == 0) {
        Statement(db, u"INSERT INTO PARAM (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"_s)
            .bind(kTableCapacityKey)
            .bind(QString::number(capacity))
            .exec();
    }
}
