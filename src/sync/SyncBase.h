#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// The base of an account: the last sync document this machine fetched from the portal or
// posted to it (its hashed form), the common ancestor against which the local data and the
// portal's copy are merged when both have changed.
//
// It lives inside the account database (table SYNC_BASE, one row, made when first written)
// rather than in a file beside it: then the base, the data it describes and UPLOAD_SUCCESS are
// written in one transaction, and a crash can never leave a base that does not match the data.
// The table travels with the file (repair, copies) and is no part of the sync document.
struct SyncBase
{
    QString digest;   // SyncDigest of the document
    QString document; // the hashed form
    // False for the stand-in of an account that kept no base: it is merged against an empty
    // base (SyncMerge::MergeWithoutBase).
    bool kept = true;
};

// The stored base; none for an account that has not synced since bases were kept.
// Raises SqlError.
std::optional<SyncBase> LoadSyncBase(const QSqlDatabase& db);

// Makes the hashed document the base. Runs inside the caller's transaction (opens none), so it
// lands together with the data and UPLOAD_SUCCESS or not at all. Raises SqlError.
void StoreSyncBase(const QSqlDatabase& db, const QString& hashedDocument);

// The hashed form of a document without rows: the base of an account whose portal held nothing
// when this machine first fetched it.
QString EmptySyncDocument();

// Names of rows that both machines changed, kept for the main window to show once. Appends
// inside the caller's transaction. Raises SqlError.
void AddMergeNotice(const QSqlDatabase& db, const QStringList& names);

// The waiting names, now removed (in a transaction of its own); empty when none wait.
// Raises SqlError.
QStringList TakeMergeNotice(const QSqlDatabase& db);
