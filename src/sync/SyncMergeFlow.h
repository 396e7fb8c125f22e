#pragma once

#include "SyncBase.h"
#include "SyncFlows.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <optional>

class SyncStop;

// The base to merge against when the portal's copy has moved on since this machine last
// fetched or posted it: the portal holds a copy (a digest that is neither "NULL" nor empty)
// whose digest is not the base's. None when the portal still holds the base, holds nothing, or
// there is no base yet; the flows then go on exactly as they always did. Raises SqlError.
std::optional<SyncBase> BaseToMergeAgainst(const QSqlDatabase& db, const PortalDigest& portal);

// Lands a merge of the local data and the portal's copy on both sides. Fetches the portal's
// copy and merges it with the local data against base (SyncMerge), then, in one transaction:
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
