#include "store/Connection.h"

#include "store/Collation.h"
#include "store/Schema.h"
#include "store/SqlError.h"
#include "store/Statement.h"

#include <QFileInfo>
#include <QSqlError>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Lets a second connection or process wait for a write lock instead of failing at once.
const QString kConnectOptions = u"QSQLITE_BUSY_TIMEOUT=5000"_s;

} // namespace

void CheckUsable(const QSqlDatabase& db)
{
    // The engine's own page check; its first few findings make the message.
    Statement pageCheck(db, u"PRAGMA quick_check(4)"_s);
    pageCheck.exec();
    QStringList findings;
    while (pageCheck.next())
        findings << pageCheck.text(0);
    if (findings != QStringList{u"ok"_s})
        throw SqlError(u"database disk image is malformed: "_s + findings.join(u"; "_s));

    Statement version(db, u"PRAGMA user_version"_s);
    version.exec();
    if (!version.next() || version.integer(0) < 1)
        throw SqlError(u"The file holds no Velamo tables: "_s + db.databaseName());
}

QSqlDatabase OpenConnection(const QString& file, const QString& connectionName, bool checkUsable)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
    db.close();
    db.setDatabaseName(file);
    db.setConnectOptions(kConnectOptions);
    // The engine would quietly make a new empty file; a missing account file is an error.
    if (!QFileInfo(file).isFile())
        throw SqlError(u"Could not find file '"_s + file + u"'."_s);
    if (!db.open())
        throw SqlError(db.lastError().text());
    RegisterPinyinCollation(db);
    if (checkUsable) {
        try {
            CheckUsable(db);
            // Account files made by an earlier release gain the tables and columns of this one.
            Schema::Upgrade(db);
        } catch (const SqlError&) {
            db.close();
            throw;
        }
    }
    return db;
}

ScopedConnection::ScopedConnection(const QString& file, const QString& connectionName,
                                   bool checkUsable)
    : m_name(connectionName)
{
    try {
        m_db = OpenConnection(file, connectionName, checkUsable);
    } catch (const SqlError&) {
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

ScopedConnection::~ScopedConnection()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}
