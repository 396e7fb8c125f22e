#pragma once

#include "sync/SyncMerge.h"

namespace SyncMerge {

// Drops the merged rows that belong to a row gone on either machine: assignments of a deleted
// task or preparer, budget rules and payments of a deleted task, seating rules and sign-ins of a
// deleted guest, envelope entries of a deleted gift. Left behind, they would pass to a later row
// that reuses the id.
void DropOrphanRows(Document& merged);

} // namespace SyncMerge
