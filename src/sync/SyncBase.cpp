/*
 * Keeps the sync base and the waiting merge-notice names in a single SYNC_BASE row with ID 1,
 * which ensureRow creates before any write. Readers check for the table first, so an account that
 * never wrote one reads as having no base and no notices. Only TakeMergeNotice opens a
 * transaction; the writers rely on the caller's.
 */
#include "sync/SyncBase.h"

#include "protocol/SyncTables.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "sync/SyncDocument.h"

using namespace Qt::StringLiterals;

namespace {

// The one row of SYNC_BASE always has ID 1.
const QString kCreate = u"CREATE TABLE IF NOT EXISTS SYNC_BASE (ID INTEGER PRIMARY KEY, "
                        u"DIGEST TEXT NOT NULL DEFAULT '', DOCUMENT TEXT, "
                        u"NOTICE TEXT NOT NULL DEFAULT '')"_s;

bool tableExists(const QSqlDatabase& db)
{
    Statement query(db, u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"_s);
    query.bind(u"SYNC_BASE"_s).exec();
    return query.next();
}

// Creates the table and its row when missing; inside the caller's transaction.
void ensureRow(const QSqlDatabase& db)
{
    Statement(db, kCreate).exec();
    // OR IGNORE leaves an existing row and its values untouched, so ensureRow can run before every
    // write.
    Statement(db, u"INSERT OR IGNORE INTO SYNC_BASE (ID) VALUES (1)"_s).exec();
}

QString storedNotice(const QSqlDatabase& db)
{
    Statement query(db, u"SELECT NOTICE FROM SYNC_BASE WHERE ID = 1"_s);
    query.exec();
    return query.next() ? query.text(0) : QString();
}

} // namespace

std::optional<SyncBase> LoadSyncBase(const QSqlDatabase& db)
{
    if (!tableExists(db))
        return std::nullopt;
    Statement query(db, u"SELECT DIGEST, DOCUMENT FROM SYNC_BASE WHERE ID = 1"_s);
    query.exec();
    // A row created only by AddMergeNotice has a NULL DOCUMENT and so counts as no base.
    if (!query.next() || query.value(1).isNull())
        return std::nullopt;
    return SyncBase{query.text(0), query.text(1)};
}

void StoreSyncBase(const QSqlDatabase& db, const QString& hashedDocument)
{
    ensureRow(db);
    Statement(db, u"UPDATE SYNC_BASE SET DIGEST = ?, DOCUMENT = ? WHERE ID = 1"_s)
        .bind(SyncDigest(hashedDocument))
        .bind(hashedDocument)
        .exec();
}

QString EmptySyncDocument()
{
    QString body;
    for (const auto& section : SyncTables::Sections())
        body += u"<tab name=\""_s + section.name + u"\"></tab>"_s;
    return HashedSyncDocument(body);
}

void AddMergeNotice(const QSqlDatabase& db, const QStringList& names)
{
    if (names.isEmpty())
        return;
    ensureRow(db);
    // Names are kept one per line; for example a stored "A\nB" with names B and C becomes
    // "A\nB\nC", since duplicates are skipped.
    QStringList waiting = storedNotice(db).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (!waiting.contains(name))
            waiting << name;
    }
    Statement(db, u"UPDATE SYNC_BASE SET NOTICE = ? WHERE ID = 1"_s)
        .bind(waiting.join(u'\n'))
        .exec();
}

QStringList TakeMergeNotice(const QSqlDatabase& db)
{
    if (!tableExists(db))
        return {};
    Transaction transaction(db);
    const QStringList names = storedNotice(db).split(u'\n', Qt::SkipEmptyParts);
    // Returning here leaves the transaction uncommitted; nothing was changed, so the destructor's
    // rollback loses nothing.
    if (names.isEmpty())
        return {};
    Statement(db, u"UPDATE SYNC_BASE SET NOTICE = '' WHERE ID = 1"_s).exec();
    transaction.commit();
    return names;
}
