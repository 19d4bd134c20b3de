#pragma once
// The repair of clusters claimed by two chains. Chains in the table only merge: once an entry's chain reaches a
// cluster another chain has, the rest is shared. The repair copies the shared rest of the later entry into new
// clusters and relinks that entry to the copies (its first cluster, or the link out of its own part); the shared
// clusters stay with the chain that claimed them first. Nothing is freed, so neither entry loses data.
#include <vector>

#include "engine/maintenance/ConsistencyChecks.h"

class ArchiveFileSystem;

// Repairs every record (a record whose cluster an earlier repair already took out of the entry's chain is
// done). The listings and the table reach the disk with the next flush. False, with the last error set, when
// an entry cannot be found or the copies find no room; entries repaired before stay repaired.
bool RepairCrossLinks(ArchiveFileSystem& fs, const std::vector<CrossLinkRecord>& records);
