#pragma once

#include <QList>
#include <QString>

#include <utility>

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
    // Every other libpq connection parameter of the URL's query (sslmode, connect_timeout,
    // application_name...), in the order given.
    QList<std::pair<QString, QString>> options;

    // Reads the --database text: empty for <dataDir>/velamo-server.db, a file path (or
    // sqlite:PATH) for another SQLite file, or postgresql://[user[:password]@][host][:port]/db
    // whose query may carry any libpq connection parameter (?host=/run/postgresql&port=5433
    // &sslmode=require); a parameter in the query wins over the same part of the address.
    // False with a reason when the text is none of these.
    static bool parse(const QString& text, const QString& dataDir, DatabaseLocation* location,
                      QString* error);

    bool isPostgres() const { return engine == Engine::Postgres; }
    // For logs and messages: the URL or the file, never the password.
    QString display() const;
    // Names the database among the connections of one process.
    QString key() const;
    // The libpq parameters of options, each value quoted, as the driver's connect options take
    // them; connect_timeout=10 unless the URL sets its own.
    QString connectOptions() const;
};
