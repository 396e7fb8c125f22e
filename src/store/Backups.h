#pragma once

#include "store/SqlError.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// Copies of an account database taken before a change that replaces or rewrites many rows, so
// that a couple can go back to the moment before it. They live in the folder "backups" beside
// the account file, one file each, named by the account, the time and what followed:
//     <account>-20270501-093012-345-merge.db
// The newest 20 of an account are kept.
namespace Backups {

// What followed a backup: the change it protects against.
enum class Reason
{
    LoginRestore, // the login sync replaced the local data with the portal's copy
    Restore,      // "数据恢复"
    Merge,        // a merge with the other machine's data
    Import,       // a spreadsheet import of guests
    Seating,      // automatic seating
    Wizard,       // the wizard's "完成"
    BackupRestore // going back to an earlier backup
};

// How a reason is named in the backups window ("合并").
QString ReasonText(Reason reason);

inline constexpr int kKept = 20;

// A backup that could not be written; the change it was to protect must not go on. Its message
// says so to the person (a window that shows any SqlError shows it).
class BackupError : public SqlError
{
public:
    explicit BackupError(const QString& detail)
        : SqlError(QStringLiteral("无法备份当前数据，本次操作没有进行：\n") + detail)
    {
    }
};

// The message a window shows when a backup fails and the change stops.
inline QString FailureMessage(const BackupError& error)
{
    return error.message();
}

// The folder of the backups of an account file.
QString FolderOf(const QString& databaseFile);

// Copies the open account database (consistent, even while other connections read it) to a new
// backup file, then removes the oldest beyond kKept. Must not run inside a transaction on db.
// Returns the backup's path; empty for a database in memory (no file to protect). Raises
// BackupError when the copy cannot be written.
QString Take(const QSqlDatabase& db, Reason reason);

// One backup as the backups window lists it.
struct Entry
{
    QString file;
    QDateTime time;
    QString followed;   // ReasonText of what followed it
    qint64 guests = -1; // rows of GUEST and TASK in it; -1 when the copy cannot be read
    qint64 tasks = -1;
};

// The backups of an account file, newest first.
QList<Entry> List(const QString& databaseFile);

// Puts back exactly the rows of a backup into the open account database, every table in one
// transaction (all or nothing). The caller takes a backup of the present state first.
// Raises SqlError when the backup cannot be read or the rows cannot be written.
void Restore(const QSqlDatabase& db, const QString& backupFile);

// Going back to a backup: first a backup of the present state (Reason::BackupRestore, so that
// the step can be undone), then Restore. Raises BackupError when the present state cannot be
// backed up (nothing changes), SqlError when the restore fails (nothing changes). Returns the
// path of the backup of the present state.
QString GoBackTo(const QSqlDatabase& db, const QString& backupFile);

} // namespace Backups
