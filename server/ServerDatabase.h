#pragma once

#include "DatabaseLocation.h"
#include "DbLookup.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

// The server's database (accounts, profiles, sync documents, the sessions of every server):
// SQLite or PostgreSQL, through the same statements wherever the two speak the same SQL. Qt SQL
// connections must not cross threads, so every thread that asks gets a connection of its own,
// named after the database and the thread, and closed when that thread ends.
class ServerDatabase
{
public:
    explicit ServerDatabase(DatabaseLocation location);

    // Creates the tables or brings an older database up to date (SchemaUpgrade.h), and makes
    // an SQLite file readable by its owner only. Returns false with the reason on failure, a
    // database newer than this program included.
    bool open(QString* error);

    // Opens the database without changing it and reads its schema version; false with the
    // reason when it cannot be opened or is newer than this program.
    bool check(int* version, QString* error) const;

    // The calling thread's connection, opened on first use and opened again when the
    // database server dropped it.
    QSqlDatabase connection() const;
    // How many dropped connections this process has opened again so far (servers in one
    // process share the connections of a thread).
    static quint64 reopenedConnections();

    const DatabaseLocation& location() const { return m_location; }
    bool isPostgres() const { return m_location.isPostgres(); }

    // The engine's spelling of what differs: a column of bytes, an id the database counts up.
    QString blobType() const;
    QString autoIdColumn() const;

private:
    void closeSqliteFiles() const;

    DatabaseLocation m_location;
};

// Adds (without opening) a connection called name to the database at location.
QSqlDatabase AddDatabaseConnection(const DatabaseLocation& location, const QString& name);

// Runs a prepared query; a failure is logged with the statement (never its bound values).
bool RunQuery(QSqlQuery& query);

// An RAII write transaction: commits when commit() is called, rolls back otherwise. On SQLite it
// holds the write lock from its start (BEGIN IMMEDIATE), so concurrent writers wait out the busy
// timeout in turn instead of failing.
class DbTransaction
{
public:
    explicit DbTransaction(QSqlDatabase db);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;
    bool commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// Creates the data folder when missing and makes it, new or not, readable by its owner only
// (it holds password hashes and every member's documents).
bool PrepareDataDir(const QString& path, QString* error);
