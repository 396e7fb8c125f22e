#include "DatabaseLocation.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A parameter name as libpq spells them.
bool isParameterName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z_]+$"));
    return pattern.match(name).hasMatch();
}

// The query of a PostgreSQL URL: libpq's connection parameters. Those the address also names
// replace its part; the rest are passed on as they stand.
bool applyQuery(const QUrlQuery& query, DatabaseLocation* location, QString* error)
{
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        // The driver splits its options at ";", so a value holding one cannot be passed whole.
        if (!isParameterName(name) || value.contains(QLatin1Char(';'))) {
            *error = QStringLiteral("the database URL's parameter \"%1\" is not a libpq "
                                    "connection parameter")
                         .arg(name);
            return false;
        }
        if (name == QLatin1String("host")) {
            location->host = value;
        } else if (name == QLatin1String("port")) {
            bool ok = false;
            location->port = value.toInt(&ok);
            if (!ok || location->port <= 0 || location->port > 65535) {
                *error = QStringLiteral("the database URL's port %1 is no port").arg(value);
                return false;
            }
        } else if (name == QLatin1String("user")) {
            location->user = value;
        } else if (name == QLatin1String("password")) {
            location->password = value;
        } else if (name == QLatin1String("dbname")) {
            location->databaseName = value;
        } else {
            location->options.append({name, value});
        }
    }
    return true;
}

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
    return applyQuery(QUrlQuery(url), location, error);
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
    QStringList query;
    if (socket)
        query.append(QStringLiteral("host=%1").arg(host));
    for (const auto& [name, value] : options) {
        // A parameter that may hold a secret is shown by its name only.
        const bool secret =
            name.contains(QLatin1String("password")) || name.contains(QLatin1String("key"));
        query.append(secret ? name : QStringLiteral("%1=%2").arg(name, value));
    }
    return QStringLiteral("postgresql://%1%2/%3%4")
        .arg(user.isEmpty() ? QString() : user + QLatin1Char('@'), server, databaseName,
             query.isEmpty() ? QString() : QLatin1Char('?') + query.join(QLatin1Char('&')));
}

QString DatabaseLocation::connectOptions() const
{
    QStringList parts;
    bool timeoutGiven = false;
    for (const auto& [name, value] : options) {
        QString quoted = value;
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\''), QLatin1String("\\'"));
        parts.append(QStringLiteral("%1='%2'").arg(name, quoted));
        timeoutGiven = timeoutGiven || name == QLatin1String("connect_timeout");
    }
    if (!timeoutGiven)
        parts.prepend(QStringLiteral("connect_timeout=10"));
    return parts.join(QLatin1Char(';'));
}

QString DatabaseLocation::key() const
{
    return isPostgres() ? display() : sqlitePath;
}
