#include "ServerDatabase.h"

#include "SchemaUpgrade.h"
#include "ServerLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadStorage>

#include <atomic>

namespace {

// Removes the thread's connections when the thread ends.
struct ThreadConnections
{
    QStringList names;
    ~ThreadConnections()
    {
        for (const QString& name : std::as_const(names)) {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
};

QThreadStorage<ThreadConnections*> threadConnections;

std::atomic<quint64> reopened{0};

} // namespace

ServerDatabase::ServerDatabase(DatabaseLocation location) : m_location(std::move(location)) {}

QString ServerDatabase::blobType() const
{
    return isPostgres() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
}

QString ServerDatabase::autoIdColumn() const
{
    return isPostgres() ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                        : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QSqlDatabase AddDatabaseConnection(const DatabaseLocation& location, const QString& name)
{
    if (!location.isPostgres()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(location.sqlitePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(location.host);
    db.setPort(location.port);
    db.setUserName(location.user);
    db.setPassword(location.password);
    db.setDatabaseName(location.databaseName);
    db.setConnectOptions(location.connectOptions());
    return db;
}

quint64 ServerDatabase::reopenedConnections()
{
    return reopened.load();
}

QSqlDatabase ServerDatabase::connection() const
{
    const QString name = QStringLiteral("velamo-server:%1:%2")
                             .arg(m_location.key())
                             .arg(reinterpret_cast<quintptr>(QThread::currentThread()));
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen()) {
            // Closed because the database server dropped it: a new one replaces it.
            reopened.fetch_add(1);
            LogInfo(QStringLiteral("database connection lost; opening it again"));
            if (!db.open())
                LogError(QStringLiteral("database %1: %2")
                             .arg(m_location.display(), db.lastError().text()));
        }
        return db;
    }
    QSqlDatabase db = AddDatabaseConnection(m_location, name);
    if (!db.open())
        LogError(
            QStringLiteral("database %1: %2").arg(m_location.display(), db.lastError().text()));
    if (!threadConnections.hasLocalData())
        threadConnections.setLocalData(new ThreadConnections);
    threadConnections.localData()->names.append(name);
    return db;
}

bool ServerDatabase::open(QString* error)
{
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        *error = db.lastError().text();
        return false;
    }
    // WAL lets the portal threads read while the message server writes.
    if (!isPostgres())
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    if (!UpgradeSchema(*this, db, error))
        return false;
    closeSqliteFiles();
    return true;
}

// The database file and its journal hold password hashes and every member's documents: its
// owner alone reads them, whatever the umask was when they were made.
void ServerDatabase::closeSqliteFiles() const
{
    if (isPostgres())
        return;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString file = m_location.sqlitePath + QLatin1String(suffix);
        if (QFileInfo::exists(file))
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

bool RunQuery(QSqlQuery& query)
{
    if (query.exec())
        return true;
    LogError(QStringLiteral("database: %1 (in: %2)")
                 .arg(query.lastError().text(), query.lastQuery().simplified().left(200)));
    return false;
}

bool ServerDatabase::check(int* version, QString* error) const
{
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        *error = db.lastError().text();
        return false;
    }
    if (!ReadSchemaVersion(*this, db, version, error))
        return false;
    if (*version > CurrentSchemaVersion()) {
        *error = QStringLiteral("schema version %1 is newer than the version %2 this "
                                "velamo-server knows")
                     .arg(*version)
                     .arg(CurrentSchemaVersion());
        return false;
    }
    return true;
}

DbTransaction::DbTransaction(QSqlDatabase db) : m_db(std::move(db))
{
    if (m_db.driverName() != QLatin1String("QSQLITE")) {
        m_open = m_db.transaction();
        return;
    }
    // Every transaction of the server writes. SQLite's plain BEGIN reads first and fails at
    // once ("database is locked") when another connection wrote meanwhile, whatever the busy
    // timeout; BEGIN IMMEDIATE takes the write lock up front and waits its turn for it.
    QSqlQuery begin(m_db);
    m_open = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!m_open)
        LogError(
            QStringLiteral("database: %1 (in: BEGIN IMMEDIATE)").arg(begin.lastError().text()));
}

DbTransaction::~DbTransaction()
{
    if (m_open)
        m_db.rollback();
}

bool DbTransaction::commit()
{
    if (!m_open)
        return false;
    m_open = false;
    return m_db.commit();
}

bool PrepareDataDir(const QString& path, QString* error)
{
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("cannot create the data folder %1").arg(path);
        return false;
    }
    // A folder that existed before (made by hand, or by an older server) is closed as well.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner)) {
        *error = QStringLiteral("cannot make the data folder %1 private").arg(path);
        return false;
    }
    return true;
}
