#include "SchemaUpgrade.h"

#include "Common.h"
#include "ServerDatabase.h"
#include "ServerLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <functional>

namespace {

using Step = std::function<bool(QSqlDatabase&, const QString& dataDir, QString* error)>;

bool execAll(QSqlDatabase& db, std::initializer_list<const char*> statements, QString* error)
{
    QSqlQuery query(db);
    for (const char* statement : statements) {
        if (!query.exec(QLatin1String(statement))) {
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

// Version 1: accounts and their profiles.
bool createAccounts(QSqlDatabase& db, const QString&, QString* error)
{
    return execAll(db,
                   {"CREATE TABLE IF NOT EXISTS accounts ("
                    " name TEXT PRIMARY KEY NOT NULL,"
                    " salt BLOB NOT NULL,"
                    " hash BLOB NOT NULL,"
                    " iterations INTEGER NOT NULL,"
                    " location TEXT NOT NULL DEFAULT '',"
                    " frozen INTEGER NOT NULL DEFAULT 0,"
                    " created TEXT NOT NULL)",
                    "CREATE TABLE IF NOT EXISTS profiles ("
                    " name TEXT PRIMARY KEY NOT NULL REFERENCES accounts(name),"
                    " nickname TEXT NOT NULL DEFAULT '',"
                    " gender TEXT NOT NULL DEFAULT '0',"
                    " iconid TEXT NOT NULL DEFAULT '0',"
                    " email TEXT NOT NULL DEFAULT '',"
                    " qq TEXT NOT NULL DEFAULT '',"
                    " msn TEXT NOT NULL DEFAULT '',"
                    " bday TEXT NOT NULL DEFAULT '',"
                    " site TEXT NOT NULL DEFAULT '')"},
                   error);
}

bool readFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

// The first servers kept each member's sync document as documents/<MD5 of the name>.xml in the
// data folder, the replaced copy beside it as .xml.prev. A member who already has a row keeps
// it: the row is never older than the file.
bool importDocumentFiles(QSqlDatabase& db, const QString& dataDir, QString* error)
{
    const QDir folder(QDir(dataDir).filePath(QStringLiteral("documents")));
    if (!folder.exists())
        return true;
    QSqlQuery names(db);
    if (!names.exec(QStringLiteral("SELECT name FROM accounts WHERE name NOT IN "
                                   "(SELECT name FROM documents)"))) {
        *error = names.lastError().text();
        return false;
    }
    QStringList members;
    while (names.next())
        members.append(names.value(0).toString());
    int imported = 0;
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO documents (name, body, previous, stored) VALUES (?, ?, ?, ?)"));
    for (const QString& member : std::as_const(members)) {
        const QString path = folder.filePath(Md5Hex(member.toUtf8()) + QStringLiteral(".xml"));
        QByteArray body;
        if (!readFile(path, &body))
            continue;
        QByteArray previous;
        const bool hasPrevious = readFile(path + QStringLiteral(".prev"), &previous);
        insert.addBindValue(member);
        insert.addBindValue(body);
        insert.addBindValue(hasPrevious ? QVariant(previous)
                                        : QVariant(QMetaType::fromType<QByteArray>()));
        insert.addBindValue(QFileInfo(path).lastModified().toUTC().toString(Qt::ISODate));
        if (!insert.exec()) {
            *error = insert.lastError().text();
            return false;
        }
        ++imported;
    }
    if (imported > 0)
        LogInfo(QStringLiteral("%1 sync documents taken over from %2 (the files stay there)")
                    .arg(imported)
                    .arg(folder.path()));
    return true;
}

// Version 2: sync documents in the database, the replaced copy in the same row.
bool createDocuments(QSqlDatabase& db, const QString& dataDir, QString* error)
{
    return execAll(db,
                   {"CREATE TABLE IF NOT EXISTS documents ("
                    " name TEXT PRIMARY KEY NOT NULL REFERENCES accounts(name),"
                    " body BLOB NOT NULL,"
                    " previous BLOB,"
                    " stored TEXT NOT NULL)"},
                   error) &&
           importDocumentFiles(db, dataDir, error);
}

// Version 3: the earlier program marked databases of the first schema as version 2 without
// taking over their document files; those are taken over now.
bool importMissedDocuments(QSqlDatabase& db, const QString& dataDir, QString* error)
{
    return importDocumentFiles(db, dataDir, error);
}

// Version 4: each account names how its password is hashed; the hashes so far are PBKDF2.
bool addPasswordScheme(QSqlDatabase& db, const QString&, QString* error)
{
    return execAll(
        db, {"ALTER TABLE accounts ADD COLUMN kdf TEXT NOT NULL DEFAULT 'pbkdf2-sha256'"}, error);
}

// steps[i] leads from version i to version i + 1.
const std::vector<Step>& steps()
{
    static const std::vector<Step> all = {createAccounts, createDocuments, importMissedDocuments,
                                          addPasswordScheme};
    return all;
}

bool readVersion(QSqlDatabase db, int* version, QString* error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        *error = query.lastError().text();
        return false;
    }
    *version = query.value(0).toInt();
    return true;
}

bool writeVersion(QSqlDatabase& db, int version, QString* error)
{
    QSqlQuery query(db);
    // A number of this program's own, never a caller's text.
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version))) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool runStep(QSqlDatabase& db, int from, const QString& dataDir, QString* error)
{
    DbTransaction transaction(db);
    if (!steps()[size_t(from)](db, dataDir, error) || !writeVersion(db, from + 1, error))
        return false;
    if (!transaction.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace

bool ReadSchemaVersion(QSqlDatabase db, int* version, QString* error)
{
    return readVersion(db, version, error);
}

int CurrentSchemaVersion()
{
    return int(steps().size());
}

bool UpgradeSchema(QSqlDatabase db, const QString& dataDir, QString* error)
{
    int version = 0;
    if (!readVersion(db, &version, error))
        return false;
    if (version > CurrentSchemaVersion()) {
        *error = QStringLiteral("the database has schema version %1, newer than the version %2 "
                                "this velamo-server knows; run a newer velamo-server")
                     .arg(version)
                     .arg(CurrentSchemaVersion());
        return false;
    }
    for (int from = version; from < CurrentSchemaVersion(); ++from) {
        QString why;
        if (!runStep(db, from, dataDir, &why)) {
            *error =
                QStringLiteral("upgrading the database from schema version %1 to %2 failed: %3")
                    .arg(from)
                    .arg(from + 1)
                    .arg(why);
            return false;
        }
        if (version > 0)
            LogInfo(QStringLiteral("database upgraded to schema version %1").arg(from + 1));
    }
    return true;
}
