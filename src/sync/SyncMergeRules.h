#pragma once

#include "SyncMerge.h"

namespace SyncMerge {

// Drops the merged seating rules whose guests are gone on either machine.
void DropOrphanRules(Document& merged);

} // namespace SyncMerge
