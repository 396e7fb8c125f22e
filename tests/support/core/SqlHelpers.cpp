/*
 * Runs test SQL through Statement, binding values by position in the order given; value() returns
 * the first column of the first row, and integer() and count() build on it.
 */
#include "SqlHelpers.h"

#include "store/Statement.h"

using namespace Qt::StringLiterals;

void SqlHelpers::exec(QStringView sql, const QVariantList& values) const
{
    Statement statement(db(), sql.toString());
    for (const QVariant& value : values)
        statement.bind(value);
    statement.exec();
}

QVariant SqlHelpers::value(QStringView sql, const QVariantList& values) const
{
    Statement statement(db(), sql.toString());
    for (const QVariant& value : values)
        statement.bind(value);
    statement.exec();
    return statement.next() ? statement.value(0) : QVariant();
}

int SqlHelpers::integer(QStringView sql, const QVariantList& values) const
{
    return value(sql, values).toInt();
}

int SqlHelpers::count(QStringView tableAndCondition) const
{
    // The argument is pasted into the SQL text, so it must be a table name, optionally followed by
    // a condition.
    return integer(QString(u"SELECT COUNT(*) FROM "_s + tableAndCondition.toString()));
}
