#pragma once
// The repair of clusters claimed by two chains. Chains in the table only merge: once an entry's chain reaches a
// cluster another chain has, the rest is shared. The repair copies the shared rest of the later entry into new
// clusters and relinks that entry to the copies (its first cluster, or the link out of its own part); the shared
// clusters stay with the chain that claimed them first. Nothing is freed, so neither entry loses data.
#include <functional>
#include <vector>

#include "engine/maintenance/ConsistencyChecks.h"

class ArchiveFileSystem;

// Repairs every record (a record whose cluster an earlier repair already took out of the entry's chain is
// done). A deposit gets copies of no more clusters than its size needs, so the archive grows by at most the data
// repaired; a looping chain is cut where it first comes back, and copies nothing. The listings and the table
// reach the disk with the next flush. `proceed`, when given, is asked before each record and now and then while
// one is copied (with the records done and their count), and once at the end; false from it stops the repair
// (false, last error 0) with nothing flushed and the record at hand untouched. False, with the last error set, when an entry cannot be found or the copies find no room; entries
// repaired before stay repaired in memory.
bool RepairCrossLinks(ArchiveFileSystem& fs, const std::vector<CrossLinkRecord>& records,
                      const std::function<bool(size_t done, size_t total)>& proceed = {});
