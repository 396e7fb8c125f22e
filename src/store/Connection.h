#pragma once

#include <QSqlDatabase>
#include <QString>

// Opens a named QSQLITE connection on an existing database file. The file is never created
// here, other processes and connections may open it at the same time (they wait up to a few
// seconds for a lock), and no password or login applies.
//
// With checkUsable set, a file that is not a usable account database fails here, at open,
// rather than at first use: the engine's page check must pass and the schema must be present;
// a file of an earlier schema version is then brought up to date (Schema::Upgrade).
// Raises SqlError with the engine's message; the connection is then left closed.
QSqlDatabase OpenConnection(const QString& file, const QString& connectionName,
                            bool checkUsable = true);

// Raises SqlError unless the open connection passes the engine's page check and carries the
// schema (PRAGMA user_version set).
void CheckUsable(const QSqlDatabase& db);

// A connection of its own on a database file for the lifetime of this object, for a thread
// other than the GUI thread (such as the sync worker): create it on that thread, use
// database() only there, and let it go there too. The destructor closes and removes it.
class ScopedConnection
{
public:
    ScopedConnection(const QString& file, const QString& connectionName, bool checkUsable = true);
    ~ScopedConnection();

    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    QSqlDatabase database() const { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};
