#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

// The statement helpers every test fixture offers over its database: values bind in order, and
// a failure raises SqlError as the program's own statements do.
class SqlHelpers
{
public:
    virtual ~SqlHelpers() = default;
    virtual QSqlDatabase db() const = 0;

    void exec(QStringView sql, const QVariantList& values = {}) const;
    // The first column of the first row; an invalid variant when there is no row.
    QVariant value(QStringView sql, const QVariantList& values = {}) const;
    // value() as a whole number (0 without a row).
    int integer(QStringView sql, const QVariantList& values = {}) const;
    // The rows of a table, or of a table with a condition ("GUEST WHERE DESK = 0").
    int count(QStringView tableAndCondition) const;
};
