#include "ServerDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadStorage>

namespace {

constexpr int kSchemaVersion = 2;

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

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS accounts ("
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
    " site TEXT NOT NULL DEFAULT '')",
    // One sync document per member (its hashed form) and the copy it replaced.
    "CREATE TABLE IF NOT EXISTS documents ("
    " name TEXT PRIMARY KEY NOT NULL REFERENCES accounts(name),"
    " body BLOB NOT NULL,"
    " previous BLOB,"
    " stored TEXT NOT NULL)",
};

} // namespace

ServerDatabase::ServerDatabase(const QString& filePath) : m_filePath(filePath) {}

QSqlDatabase ServerDatabase::connection() const
{
    const QString name = QStringLiteral("velamo-server:%1:%2")
                             .arg(m_filePath)
                             .arg(reinterpret_cast<quintptr>(QThread::currentThread()));
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_filePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    db.open();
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
    QSqlQuery query(db);
    // WAL lets the portal threads read while the message server writes.
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    for (const char* statement : kSchema) {
        if (!query.exec(QLatin1String(statement))) {
            *error = query.lastError().text();
            return false;
        }
    }
    query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    return true;
}

DbTransaction::DbTransaction(QSqlDatabase db) : m_db(std::move(db))
{
    m_open = m_db.transaction();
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
    const bool existed = QDir(path).exists();
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("cannot create the data folder %1").arg(path);
        return false;
    }
    if (!existed) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
    }
    return true;
}
