#pragma once

#include "sync/SyncBase.h"
#include "sync/SyncFlows.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <optional>

class SyncStop;

// The base to merge against when the portal's copy has moved on since this machine last
// fetched or posted it: the portal holds a copy (a digest that is neither "NULL" nor empty)
// whose digest is not the base's. None when the portal still holds the base or holds nothing;
// the flows then go on exactly as they always did. Without a base yet, a portal copy that is
// not the local data gives a base that was not kept (SyncBase::kept false): both are merged
// against an empty base, keeping every row of both. Raises SqlError.
std::optional<SyncBase> BaseToMergeAgainst(const QSqlDatabase& db, const PortalDigest& portal,
                                           const QString& localDigest);

// What a landed merge leaves: the names of the rows both sides changed and the body of the
// document the tables now make.
struct LandedMerge
{
    QStringList conflicts;
    QString body;
};

// Inside the caller's transaction: merges the local data with the portal's copy (a sync
// document) against base (SyncMerge; without a kept base, MergeWithoutBase) and lands the merged
// rows by what they change. Raises SyncError, SqlError, SyncStopped.
LandedMerge LandMerge(const QSqlDatabase& db, const QString& copy, const SyncBase& base,
                      SyncStop* stop = nullptr);

// Lands a merge of the local data and the portal's copy on both sides. Takes a backup of the
// account database (Backups::Reason::Merge; one that fails raises BackupError before anything
// changes), fetches the portal's copy and merges it with the local data against base
// (SyncMerge), then, in one transaction:
// replaces the carried tables with the merged rows, posts the document they now make, and
// commits that together with the new base (the posted document), the names of rows both sides
// changed (for the main window) and the caller's bookkeeping (UPLOAD_SUCCESS).
//
// Any failure (fetch, a copy that does not read, a write, a post not answered "success")
// raises and leaves the tables, the base, UPLOAD_SUCCESS and the portal's copy as they were.
// With stop, the commit happens only while the run is not abandoned (else SyncStopped).
// Returns the names of the rows both sides changed.
QStringList MergeWithPortal(const QSqlDatabase& db, const SyncSession& session,
                            const SyncBase& base, const std::function<void()>& bookkeeping,
                            SyncStop* stop = nullptr);
