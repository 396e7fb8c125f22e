#include "DatabaseLocation.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

namespace {

bool parsePostgres(const QString& text, DatabaseLocation* location, QString* error)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString databaseName = url.path().mid(1);
    if (!url.isValid() || databaseName.isEmpty() || databaseName.contains(QLatin1Char('/'))) {
        *error = QStringLiteral("the database URL must look like "
                                "postgresql://user:password@host:5432/database");
        return false;
    }
    location->engine = DatabaseLocation::Engine::Postgres;
    location->databaseName = databaseName;
    location->user = url.userName();
    location->password = url.password();
    location->host = url.host();
    location->port = url.port(5432);
    // libpq's form for a Unix socket: the folder in the host parameter.
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("host")))
        location->host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    return true;
}

} // namespace

bool DatabaseLocation::parse(const QString& text, const QString& dataDir,
                             DatabaseLocation* location, QString* error)
{
    *location = DatabaseLocation{};
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("postgresql://")) ||
        trimmed.startsWith(QLatin1String("postgres://")))
        return parsePostgres(trimmed, location, error);
    QString path = trimmed;
    if (path.startsWith(QLatin1String("sqlite:")))
        path = path.mid(7);
    if (path.contains(QLatin1String("://"))) {
        *error = QStringLiteral("unknown database kind in %1; use a file or postgresql://")
                     .arg(QUrl(trimmed).scheme());
        return false;
    }
    location->sqlitePath = path.isEmpty()
                               ? QDir(dataDir).filePath(QStringLiteral("velamo-server.db"))
                               : QDir(dataDir).absoluteFilePath(path);
    return true;
}

QString DatabaseLocation::display() const
{
    if (!isPostgres())
        return sqlitePath;
    const bool socket = host.startsWith(QLatin1Char('/'));
    QString server = socket ? QString() : host;
    if (!socket || port != 5432)
        server += QStringLiteral(":%1").arg(port);
    return QStringLiteral("postgresql://%1%2/%3%4")
        .arg(user.isEmpty() ? QString() : user + QLatin1Char('@'), server, databaseName,
             socket ? QStringLiteral("?host=%1").arg(host) : QString());
}

QString DatabaseLocation::key() const
{
    return isPostgres() ? display() : sqlitePath;
}
