/*
 * Manages the data module's one named SQLite connection: the constructor registers it closed on
 * the template, pointAt retargets it, and the account methods create, open, repair or drop a file
 * and then reopen it under the same name. Every method reaches the connection by name through
 * database(), so no QSqlDatabase is kept as a member. Compaction runs on a scoped connection of
 * its own.
 */
#include "store/DataModule.h"

#include "base/DebugLog.h"
#include "base/Settings.h"
#include "base/TextHelpers.h"
#include "store/Connection.h"
#include "store/SqlError.h"
#include "store/Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>

using namespace Qt::StringLiterals;

TDataModule1::TDataModule1(QObject* parent, const QString& connectionName)
    : QObject(parent), m_connectionName(connectionName)
{
    // Registers the name without opening it, so before login the connection only records the
    // template as its file.
    QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    pointAt(ProgramFile(u"marry.ini"_s));
}

TDataModule1::~TDataModule1()
{
    // The handle from database() is a temporary gone by the next line, so removeDatabase does not
    // find it still in use.
    database().close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString TDataModule1::UserDatabaseName(const QString& userName)
{
    return Md5Text(userName);
}

QString TDataModule1::UserDatabaseFile(const QString& name)
{
    return AccountFile(name + u".ini"_s);
}

void TDataModule1::pointAt(const QString& file)
{
    QSqlDatabase db = database();
    db.close();
    // A new name takes effect only at the next open, which is why the connection is closed first.
    db.setDatabaseName(file);
    m_file = file;
}

void TDataModule1::CreateUserDatabase(const QString& name, bool& created)
{
    const QString target = UserDatabaseFile(name);
    created = false;
    if (QFileInfo::exists(target))
        return;
    created = true;
    const QString source = ProgramFile(u"marry.ini"_s);
    QFile templateFile(source);
    if (!templateFile.exists())
        throw SqlError(u"Could not find file '"_s + source + u"'."_s);
    if (!templateFile.copy(target)) {
        throw SqlError(u"Cannot copy '"_s + source + u"' to '"_s + target + u"': "_s +
                       templateFile.errorString());
    }
    // An installed template may be read-only; the account's own copy must be writable.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                      QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
}

void TDataModule1::ConnectUserDatabase(const QString& name)
{
    const QString file = UserDatabaseFile(name);
    pointAt(file);
    // The returned handle is dropped; later calls find the connection again by its name through
    // database().
    OpenConnection(file, m_connectionName);
    DebugLog(u"database open: "_s + file);
}

void TDataModule1::compact(const QString& source, const QString& target)
{
    // The engine refuses a target that exists ("output file already exists").
    ScopedConnection connection(source, m_connectionName + u"-compact"_s, false);
    Statement vacuum(connection.database(), u"VACUUM INTO ?"_s);
    vacuum.bind(target).exec();
}

void TDataModule1::RepairUserDatabase(const QString& name)
{
    const QString file = UserDatabaseFile(name);
    const QString compacted = AccountFile(name + u".mdb"_s);
    // Closing the shared connection first lets the file be deleted and rewritten; for NAME "ABC"
    // the data goes ABC.ini to ABC.mdb and back to ABC.ini.
    pointAt(file);
    compact(file, compacted);
    if (!QFile::remove(file))
        throw SqlError(u"Cannot delete '"_s + file + u"'."_s);
    compact(compacted, file);
    OpenConnection(file, m_connectionName);
    DebugLog(u"database repaired: "_s + file);
}

void TDataModule1::DropUserDatabase(const QString& path)
{
    database().close();
    QFile::remove(path);
}

void TDataModule1::ExecSql(const QString& sql)
{
    Statement(database(), sql).exec();
}

int TDataModule1::QueryInt(const QString& sql)
{
    Statement query(database(), sql);
    query.exec();
    if (!query.next())
        throw SqlError(u"No row for: "_s + sql.simplified());
    return static_cast<int>(query.integer(0));
}

qint64 NextId(const QSqlDatabase& db, const QString& table)
{
    // A table name cannot be bound as a parameter, so it is checked before it is pasted into the
    // SQL.
    RequireIdentifier(table);
    Statement query(db, u"SELECT MAX(ID) FROM "_s + table);
    query.exec();
    // With IDs 3 and 7 the maximum is 7 and the next ID is 8.
    const qint64 maximum = query.next() ? query.integer(0) : 0;
    return maximum + 1;
}

qint64 TDataModule1::NextId(const QString& table)
{
    return ::NextId(database(), table);
}

QSqlDatabase TDataModule1::database() const
{
    // Passing false returns the connection as it is, without opening it.
    return QSqlDatabase::database(m_connectionName, false);
}

bool TDataModule1::isOpen() const
{
    return database().isOpen();
}
