#pragma once

#include <QString>

// Where the server keeps its data: the embedded SQLite file in the data folder (the default),
// or a PostgreSQL database named by a postgresql:// URL, which several servers may share.
struct DatabaseLocation
{
    enum class Engine
    {
        Sqlite,
        Postgres
    };

    Engine engine = Engine::Sqlite;
    QString sqlitePath;
    // PostgreSQL: host is a name, an address or the folder of a Unix socket.
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString databaseName;

    // Reads the --database text: empty for <dataDir>/velamo-server.db, a file path (or
    // sqlite:PATH) for another SQLite file, or postgresql://[user[:password]@][host][:port]/db
    // with an optional ?host=/socket/folder. False with a reason when the text is neither.
    static bool parse(const QString& text, const QString& dataDir, DatabaseLocation* location,
                      QString* error);

    bool isPostgres() const { return engine == Engine::Postgres; }
    // For logs and messages: the URL or the file, never the password.
    QString display() const;
    // Names the database among the connections of one process.
    QString key() const;
};
