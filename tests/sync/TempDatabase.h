#pragma once

#include "TempAccount.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// An account database with the real schema in a temporary folder, on a connection of its own,
// with helpers to read it back.
class TempDatabase
{
public:
    // In a folder of its own, or at file (whose folder must exist) when one is given.
    explicit TempDatabase(const QString& file = QString());

    QSqlDatabase db() const { return m_account.db(); }
    QString file() const { return m_account.file(); }

    void exec(const QString& sql);
    // The first column of the first row (an invalid variant when there is no row).
    QVariant value(const QString& sql);
    int count(const QString& table);
    // Every row of a table, its columns joined by "|", rows by "\n": a snapshot to compare.
    QString dump(const QString& table);

private:
    TempAccount m_account;
};
