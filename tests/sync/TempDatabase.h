#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// An account database with the real schema in a temporary folder, on a connection of its own.
class TempDatabase
{
public:
    // In a folder of its own, or at file (whose folder must exist) when one is given.
    explicit TempDatabase(const QString& file = QString());
    ~TempDatabase();

    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }
    QString file() const { return m_file; }

    void exec(const QString& sql);
    // The first column of the first row (an invalid variant when there is no row).
    QVariant value(const QString& sql);
    int count(const QString& table);
    // Every row of a table, its columns joined by "|", rows by "\n": a snapshot to compare.
    QString dump(const QString& table);

private:
    QTemporaryDir m_dir;
    QString m_file;
    QString m_name;
};
