/*
 * Keeps timestamped copies of an account database in a backups folder beside it and puts their
 * rows back. take writes a copy with VACUUM INTO under a name no other file uses, then prune keeps
 * the newest kKept. List parses names with readName and counts rows over a throwaway read-only
 * connection. Restore attaches a copy, checks it and rewrites every account table in one
 * transaction through copyRows. GoBackTo backs up the present state first and spares the chosen
 * copy from pruning.
 */
#include "store/Backups.h"

#include "store/Statement.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace Backups {

namespace {

struct ReasonName
{
    Reason reason;
    QString key;  // in the file name
    QString text; // in the window
};

const std::array<ReasonName, 7>& reasonNames()
{
    static const std::array<ReasonName, 7> names = {{
        {Reason::LoginRestore, u"login"_s, u"登录时恢复"_s},
        {Reason::Restore, u"restore"_s, u"数据恢复"_s},
        {Reason::Merge, u"merge"_s, u"合并"_s},
        {Reason::Import, u"import"_s, u"导入宾客"_s},
        {Reason::Seating, u"seating"_s, u"自动排座"_s},
        {Reason::Wizard, u"wizard"_s, u"向导完成"_s},
        {Reason::BackupRestore, u"backup"_s, u"恢复备份"_s},
    }};
    return names;
}

const ReasonName& nameOf(Reason reason)
{
    const auto& names = reasonNames();
    // Every Reason needs an entry in reasonNames, because the found entry is dereferenced without
    // a check.
    return *std::find_if(names.begin(), names.end(),
                         [&](const ReasonName& name) { return name.reason == reason; });
}

const QString kTimeFormat = u"yyyyMMdd-hhmmss-zzz"_s;
const QString kSuffix = u".db"_s;

QString accountOf(const QString& databaseFile)
{
    return QFileInfo(databaseFile).completeBaseName();
}

// The backup files of an account, oldest first (the time in the name sorts as text).
QStringList backupFiles(const QString& databaseFile)
{
    QDir folder(FolderOf(databaseFile));
    // Sorting by name orders the files by time, because the time part of the name has a fixed
    // width.
    QStringList names =
        folder.entryList({accountOf(databaseFile) + u"-*"_s + kSuffix}, QDir::Files, QDir::Name);
    for (QString& name : names)
        name = folder.filePath(name);
    return names;
}

// Removes the oldest beyond kKept, except spared (a backup about to be restored).
void prune(const QString& databaseFile, const QString& spared)
{
    QStringList files = backupFiles(databaseFile);
    // The spared file is left out before counting, so it is neither removed nor counted: with 22
    // files and none spared, i runs 0 and 1 and the two oldest go.
    files.removeAll(spared);
    for (qsizetype i = 0; i + kKept < files.size(); ++i)
        QFile::remove(files.at(i));
}

// "<account>-<time>-<key>.db" split into its time and reason text; false for other names.
bool readName(const QString& file, const QString& account, QDateTime& time, QString& followed)
{
    const QString name = QFileInfo(file).fileName();
    // For account "home" and "home-20270501-093012-345-merge.db", rest is
    // "20270501-093012-345-merge"; its first 19 characters are the time, and the text after the
    // next dash, up to any further dash, is the key "merge".
    const QString rest = name.mid(account.size() + 1).chopped(kSuffix.size());
    const QString timeText = rest.left(kTimeFormat.size());
    time = QDateTime::fromString(timeText, kTimeFormat);
    const QString key = rest.mid(kTimeFormat.size() + 1).section(u'-', 0, 0);
    const auto& names = reasonNames();
    const auto reason = std::find_if(names.begin(), names.end(),
                                     [&](const ReasonName& entry) { return entry.key == key; });
    if (!time.isValid() || reason == names.end())
        return false;
    followed = reason->text;
    return true;
}

// The number of rows of a table in the backup; -1 when it cannot be read.
qint64 countRows(const QSqlDatabase& db, const QString& table)
{
    try {
        Statement count(db, u"SELECT COUNT(*) FROM "_s + table);
        count.exec();
        return count.next() ? count.integer(0) : -1;
    } catch (const SqlError&) {
        return -1;
    }
}

void readCounts(Entry& entry)
{
    // A unique connection name keeps this connection apart from any other. The inner block lets
    // the QSqlDatabase handle go before removeDatabase is called. When the copy cannot be opened,
    // both counts stay -1.
    const QString connection = u"backup-count-"_s + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(entry.file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            entry.guests = countRows(db, u"GUEST"_s);
            entry.tasks = countRows(db, u"TASK"_s);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

QString quoted(const QString& identifier)
{
    RequireIdentifier(identifier);
    return u"\""_s + identifier + u"\""_s;
}

QStringList tablesOf(const QSqlDatabase& db, const QString& schema)
{
    // The schema is joined into the statement text, so only the fixed names main and backup_copy
    // are passed; SQLite's internal sqlite_ tables are left out.
    Statement query(db, u"SELECT name FROM "_s + schema +
                            u".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                            u"ORDER BY name"_s);
    query.exec();
    QStringList tables;
    while (query.next())
        tables << query.text(0);
    return tables;
}

QStringList columnsOf(const QSqlDatabase& db, const QString& schema, const QString& table)
{
    Statement query(db, u"SELECT name FROM pragma_table_info(?, ?)"_s);
    query.bind(table).bind(schema).exec();
    QStringList columns;
    while (query.next())
        columns << query.text(0);
    return columns;
}

const QString kAttached = u"backup_copy"_s;

// Every table of the account takes the rows the backup holds of it (none when the backup has
// no such table), column by column where both have the column.
void copyRows(const QSqlDatabase& db)
{
    const QStringList backupTables = tablesOf(db, kAttached);
    for (const QString& table : tablesOf(db, u"main"_s)) {
        // Each account table is emptied before the check, so a table the backup lacks ends up with
        // no rows; tables that only the backup has are ignored.
        Statement(db, u"DELETE FROM main."_s + quoted(table)).exec();
        if (!backupTables.contains(table))
            continue;
        const QStringList theirs = columnsOf(db, kAttached, table);
        QStringList shared;
        for (const QString& column : columnsOf(db, u"main"_s, table)) {
            if (theirs.contains(column))
                shared << quoted(column);
        }
        // Columns that only the account has take their defaults; a table sharing no column stays
        // empty.
        if (shared.isEmpty())
            continue;
        const QString columns = shared.join(u", "_s);
        Statement(db, u"INSERT INTO main."_s + quoted(table) + u" ("_s + columns + u") SELECT "_s +
                          columns + u" FROM "_s + kAttached + u"."_s + quoted(table))
            .exec();
    }
}

} // namespace

QString ReasonText(Reason reason)
{
    return nameOf(reason).text;
}

QString FolderOf(const QString& databaseFile)
{
    return QFileInfo(databaseFile).absoluteDir().filePath(u"backups"_s);
}

namespace {

QString take(const QSqlDatabase& db, Reason reason, const QString& spared)
{
    const QString databaseFile = db.databaseName();
    // A connection without a file, or to SQLite's in-memory database, has nothing to copy.
    if (databaseFile.isEmpty() || databaseFile == u":memory:"_s)
        return QString();
    const QString folder = FolderOf(databaseFile);
    if (!QDir().mkpath(folder))
        throw BackupError(u"Cannot make the folder '"_s + folder + u"'."_s);
    // Names sort by time: a backup within the millisecond of another takes the next one.
    const QDir backups(folder);
    QDateTime time = QDateTime::currentDateTime();
    const auto prefix = [&] {
        return accountOf(databaseFile) + u"-"_s + time.toString(kTimeFormat) + u"-"_s;
    };
    // While any file already uses this time prefix, the time moves on by one millisecond, so two
    // backups in the same millisecond still get distinct names that sort in order.
    while (!backups.entryList({prefix() + u"*"_s}, QDir::Files).isEmpty())
        time = time.addMSecs(1);
    const QString file = backups.filePath(prefix() + nameOf(reason).key + kSuffix);
    try {
        // A consistent copy of the whole file, taken under a read lock of its own.
        Statement(db, u"VACUUM INTO ?"_s).bind(file).exec();
    } catch (const SqlError& error) {
        // A partly written copy is removed so that it is never listed as a backup.
        QFile::remove(file);
        throw BackupError(u"Cannot write '"_s + file + u"': "_s + error.message());
    }
    // Pruning runs after the new copy exists, so the kKept files it keeps include it.
    prune(databaseFile, spared);
    return file;
}

} // namespace

QString Take(const QSqlDatabase& db, Reason reason)
{
    return take(db, reason, QString());
}

QList<Entry> List(const QString& databaseFile)
{
    QList<Entry> entries;
    const QString account = accountOf(databaseFile);
    const QStringList files = backupFiles(databaseFile);
    // The files come oldest first, so walking them backwards gives newest first; names that
    // readName rejects are skipped.
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        Entry entry;
        entry.file = *file;
        if (!readName(entry.file, account, entry.time, entry.followed))
            continue;
        readCounts(entry);
        entries << entry;
    }
    return entries;
}

void Restore(const QSqlDatabase& db, const QString& backupFile)
{
    if (!QFileInfo(backupFile).isFile())
        throw SqlError(u"Could not find file '"_s + backupFile + u"'."_s);
    Statement(db, u"ATTACH DATABASE ? AS "_s + kAttached).bind(backupFile).exec();
    try {
        // quick_check(1) stops at the first finding, so anything other than a single "ok" row
        // refuses the copy before the account is touched.
        Statement check(db, u"PRAGMA "_s + kAttached + u".quick_check(1)"_s);
        check.exec();
        if (!check.next() || check.text(0) != u"ok"_s)
            throw SqlError(u"database disk image is malformed: "_s + backupFile);
        // The transaction lives inside the try, so it is destroyed before DETACH runs on either
        // path; it is committed only after every table has been copied.
        Transaction transaction(db);
        copyRows(db);
        transaction.commit();
    } catch (const SqlError&) {
        Statement(db, u"DETACH DATABASE "_s + kAttached).exec();
        throw;
    }
    Statement(db, u"DETACH DATABASE "_s + kAttached).exec();
}

QString GoBackTo(const QSqlDatabase& db, const QString& backupFile)
{
    if (!QFileInfo(backupFile).isFile())
        throw SqlError(u"Could not find file '"_s + backupFile + u"'."_s);
    // The chosen file's absolute path is spared, so pruning after this new backup cannot delete
    // the copy about to be restored.
    const QString present =
        take(db, Reason::BackupRestore, QFileInfo(backupFile).absoluteFilePath());
    Restore(db, backupFile);
    return present;
}

} // namespace Backups
