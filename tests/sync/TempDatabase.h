#pragma once

#include "TempAccount.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// An account database with the real schema in a temporary folder, on a connection of its own,
// with helpers to read it back.
class TempDatabase : public TempAccount
{
public:
    // In a folder of its own, or at file (whose folder must exist) when one is given.
    explicit TempDatabase(const QString& file = QString());

    // Every row of a table, its columns joined by "|", rows by "\n": a snapshot to compare.
    QString dump(const QString& table);
};
