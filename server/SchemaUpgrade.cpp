#include "SchemaUpgrade.h"

#include "Replies.h"
#include "ServerDatabase.h"
#include "ServerLog.h"
#include "base/TextHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <functional>

namespace {

// What a step works on: the database (for the engine's spelling), a connection inside the
// step's transaction, and the data folder of an SQLite database (empty for PostgreSQL).
struct StepContext
{
    const ServerDatabase& database;
    QSqlDatabase db;
    QString dataDir;
};

using Step = std::function<bool(StepContext&, QString* error)>;

// The statements are this program's own; %BLOB% stands for the engine's column of bytes and
// %AUTOID% for its counted primary key.
bool execAll(StepContext& step, std::initializer_list<const char*> statements, QString* error)
{
    QSqlQuery query(step.db);
    for (const char* statement : statements) {
        QString text = QLatin1String(statement);
        text.replace(QLatin1String("%BLOB%"), step.database.blobType());
        text.replace(QLatin1String("%AUTOID%"), step.database.autoIdColumn());
        if (!query.exec(text)) {
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

// Version 1: accounts and their profiles.
bool createAccounts(StepContext& step, QString* error)
{
    return execAll(step,
                   {"CREATE TABLE IF NOT EXISTS accounts ("
                    " name TEXT PRIMARY KEY NOT NULL,"
                    " salt %BLOB% NOT NULL,"
                    " hash %BLOB% NOT NULL,"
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
bool importDocumentFiles(StepContext& step, QString* error)
{
    if (step.dataDir.isEmpty())
        return true;
    QSqlDatabase& db = step.db;
    const QDir folder(QDir(step.dataDir).filePath(QStringLiteral("documents")));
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
bool createDocuments(StepContext& step, QString* error)
{
    return execAll(step,
                   {"CREATE TABLE IF NOT EXISTS documents ("
                    " name TEXT PRIMARY KEY NOT NULL REFERENCES accounts(name),"
                    " body %BLOB% NOT NULL,"
                    " previous %BLOB%,"
                    " stored TEXT NOT NULL)"},
                   error) &&
           importDocumentFiles(step, error);
}

// Version 3: the earlier program marked databases of the first schema as version 2 without
// taking over their document files; those are taken over now.
bool importMissedDocuments(StepContext& step, QString* error)
{
    return importDocumentFiles(step, error);
}

// Version 4: each account names how its password is hashed; the hashes so far are PBKDF2.
bool addPasswordScheme(StepContext& step, QString* error)
{
    return execAll(
        step, {"ALTER TABLE accounts ADD COLUMN kdf TEXT NOT NULL DEFAULT 'pbkdf2-sha256'"}, error);
}

// Version 5: the servers sharing the database, the sessions each holds (by a hash of the cid)
// and the messages one server hands to another.
bool addClusterTables(StepContext& step, QString* error)
{
    return execAll(step,
                   {"CREATE TABLE IF NOT EXISTS servers ("
                    " id TEXT PRIMARY KEY NOT NULL,"
                    " address TEXT NOT NULL DEFAULT '',"
                    " seen BIGINT NOT NULL)",
                    "CREATE TABLE IF NOT EXISTS sessions ("
                    " cid TEXT PRIMARY KEY NOT NULL,"
                    " name TEXT NOT NULL,"
                    " server TEXT NOT NULL,"
                    " opened BIGINT NOT NULL)",
                    "CREATE INDEX IF NOT EXISTS sessions_by_name ON sessions (name)",
                    "CREATE INDEX IF NOT EXISTS sessions_by_server ON sessions (server)",
                    "CREATE TABLE IF NOT EXISTS relay ("
                    " id %AUTOID%,"
                    " server TEXT NOT NULL,"
                    " body TEXT NOT NULL)",
                    "CREATE INDEX IF NOT EXISTS relay_by_server ON relay (server)"},
                   error);
}

// Version 6: a new document overwrites the row's older copy alone, and newest says which of
// the two columns holds the newest (0: body, 1: previous).
bool addNewestColumn(StepContext& step, QString* error)
{
    return execAll(step, {"ALTER TABLE documents ADD COLUMN newest INTEGER NOT NULL DEFAULT 0"},
                   error);
}

// Version 7: the guests' invitations indexed from each account's latest document, their
// replies, and the key that signs the reply slips (Invitations.h, Replies.h).
bool addInvitations(StepContext& step, QString* error)
{
    return execAll(step,
                   {"CREATE TABLE IF NOT EXISTS invitation_cards ("
                    " account TEXT PRIMARY KEY NOT NULL,"
                    " groom TEXT NOT NULL, bride TEXT NOT NULL,"
                    " wedding_date TEXT NOT NULL, lunar TEXT NOT NULL,"
                    " wedding_time TEXT NOT NULL, place TEXT NOT NULL,"
                    " address TEXT NOT NULL, words TEXT NOT NULL,"
                    " reply_by TEXT NOT NULL, seats INTEGER NOT NULL)",
                    "CREATE TABLE IF NOT EXISTS invitation_parties ("
                    " token TEXT PRIMARY KEY NOT NULL,"
                    " account TEXT NOT NULL,"
                    " guest_id BIGINT NOT NULL,"
                    " party TEXT NOT NULL,"
                    " companions TEXT NOT NULL,"
                    " seats INTEGER NOT NULL,"
                    " withdrawn INTEGER NOT NULL)",
                    "CREATE INDEX IF NOT EXISTS invitation_parties_by_account"
                    " ON invitation_parties (account)",
                    "CREATE TABLE IF NOT EXISTS replies ("
                    " account TEXT NOT NULL,"
                    " token TEXT NOT NULL,"
                    " seq BIGINT NOT NULL,"
                    " guest_id BIGINT NOT NULL,"
                    " party TEXT NOT NULL,"
                    " answer INTEGER NOT NULL,"
                    " people INTEGER NOT NULL,"
                    " companions TEXT NOT NULL,"
                    " diet TEXT NOT NULL,"
                    " wishes TEXT NOT NULL,"
                    " viewed TEXT NOT NULL,"
                    " replied TEXT NOT NULL,"
                    " changes INTEGER NOT NULL,"
                    " PRIMARY KEY (account, token))",
                    "CREATE INDEX IF NOT EXISTS replies_by_seq ON replies (account, seq)",
                    "CREATE TABLE IF NOT EXISTS reply_marks ("
                    " account TEXT PRIMARY KEY NOT NULL,"
                    " last BIGINT NOT NULL)",
                    "CREATE TABLE IF NOT EXISTS portal_keys ("
                    " name TEXT PRIMARY KEY NOT NULL,"
                    " value %BLOB% NOT NULL)"},
                   error) &&
           CreateReplySlipKey(step.db, error);
}

// steps[i] leads from version i to version i + 1.
const std::vector<Step>& steps()
{
    static const std::vector<Step> all = {
        createAccounts,   createDocuments, importMissedDocuments, addPasswordScheme,
        addClusterTables, addNewestColumn, addInvitations};
    return all;
}

// SQLite keeps the version in the file's header; PostgreSQL in a table of one row.
bool readVersion(const ServerDatabase& database, QSqlDatabase db, int* version, QString* error)
{
    QSqlQuery query(db);
    if (database.isPostgres()) {
        // Reading never changes the database (--check reads too): no table yet is version 0.
        if (!query.exec(QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL")) ||
            !query.next()) {
            *error = query.lastError().text();
            return false;
        }
        if (!query.value(0).toBool()) {
            *version = 0;
            return true;
        }
        if (!query.exec(QStringLiteral("SELECT max(version) FROM schema_version"))) {
            *error = query.lastError().text();
            return false;
        }
    } else if (!query.exec(QStringLiteral("PRAGMA user_version"))) {
        *error = query.lastError().text();
        return false;
    }
    *version = query.next() ? query.value(0).toInt() : 0;
    return true;
}

bool writeVersion(StepContext& step, int version, QString* error)
{
    QSqlQuery query(step.db);
    bool written = false;
    if (step.database.isPostgres()) {
        // The first step makes the table; later ones find it.
        written = (version > 1 || query.exec(QStringLiteral("CREATE TABLE schema_version"
                                                            " (version INTEGER NOT NULL)"))) &&
                  query.exec(QStringLiteral("DELETE FROM schema_version")) &&
                  query.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
        query.addBindValue(version);
        written = written && query.exec();
    } else {
        // A number of this program's own, never a caller's text.
        written = query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    }
    if (!written)
        *error = query.lastError().text();
    return written;
}

bool runStep(StepContext& step, int from, QString* error)
{
    DbTransaction transaction(step.db);
    if (!steps()[size_t(from)](step, error) || !writeVersion(step, from + 1, error))
        return false;
    if (!transaction.commit()) {
        *error = step.db.lastError().text();
        return false;
    }
    return true;
}

// Several servers may start at once on one PostgreSQL database: an advisory lock held by this
// connection lets one upgrade while the others wait, then find the work done.
class UpgradeLock
{
public:
    UpgradeLock(const ServerDatabase& database, QSqlDatabase db) : m_db(db)
    {
        if (!database.isPostgres())
            return;
        m_held = QSqlQuery(m_db).exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kKey));
    }
    ~UpgradeLock()
    {
        if (m_held)
            QSqlQuery(m_db).exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kKey));
    }
    UpgradeLock(const UpgradeLock&) = delete;
    UpgradeLock& operator=(const UpgradeLock&) = delete;

private:
    static constexpr qint64 kKey = 0x76656c616d6f; // "velamo"
    QSqlDatabase m_db;
    bool m_held = false;
};

} // namespace

bool ReadSchemaVersion(const ServerDatabase& database, QSqlDatabase db, int* version,
                       QString* error)
{
    return readVersion(database, db, version, error);
}

int CurrentSchemaVersion()
{
    return int(steps().size());
}

bool UpgradeSchema(const ServerDatabase& database, QSqlDatabase db, QString* error)
{
    const UpgradeLock lock(database, db);
    int version = 0;
    if (!readVersion(database, db, &version, error))
        return false;
    if (version > CurrentSchemaVersion()) {
        *error = QStringLiteral("the database has schema version %1, newer than the version %2 "
                                "this velamo-server knows; run a newer velamo-server")
                     .arg(version)
                     .arg(CurrentSchemaVersion());
        return false;
    }
    const QString dataDir = database.isPostgres()
                                ? QString()
                                : QFileInfo(database.location().sqlitePath).absolutePath();
    StepContext step{database, db, dataDir};
    for (int from = version; from < CurrentSchemaVersion(); ++from) {
        QString why;
        if (!runStep(step, from, &why)) {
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
