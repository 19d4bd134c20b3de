#pragma once
// engine/maintenance/: the engine's top: these checks, cross-link repair, fragmentation and defragmentation,
// and the file system's entry points to them (FileSystemMaintenance.cpp). May include every folder below.

// The checks run over an archive after it is opened: clusters claimed by two chains, folders that share their
// listing's first cluster, and clusters the table marks used that no entry reaches. They walk a tree built from
// the listings on disk (breadth first over folders, name order within a folder); the tree is finite and every
// chain walk ends at the first cluster it reaches again, so damaged archives cannot make them loop.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"

// A cluster that an entry's chain claims after an earlier chain in the walk has claimed it, or (`loops`) the
// cluster its own chain comes back to: one record per looping chain, which ends there.
struct CrossLinkRecord {
  DirectoryEntrySet entry;
  uint64_t runIndex = 0;  // run of the entry's chain that holds the cluster
  uint32_t cluster = 0;
  std::u16string path;  // the entry's full path, so that a repair can find it
  bool loops = false;
};

// A folder entry whose first cluster another folder (or the root) has too.
struct BadFolderRecord {
  std::u16string parentPath;  // one trailing separator ("\" for the root)
  std::u16string name;
};

// An entry that does not hold together, with what is wrong in words.
struct EntryFinding {
  std::u16string path;
  std::string problem;
};

void FindCrossLinks(ArchiveVolume& volume, const KoFolder* root, std::vector<CrossLinkRecord>& out);
void FindBadFolders(const KoFolder* root, std::vector<BadFolderRecord>& out);
// Removes the listed folders that claim a first cluster an earlier folder in the walk (or the root) already has;
// the first claimant always stays, so nothing it lists becomes unreachable. Returns the count removed.
size_t RemoveLaterFolderClaimants(KoFolder* root, const std::vector<BadFolderRecord>& records);
// Used clusters that no chain reachable from the root holds, ascending. Refuses (false, nothing listed) while a
// listing could not be read (550: what it lists is unknown, and freeing it would destroy it), and while a lost
// chain holds a folder's records or a deposit's chain ends before its size (799: the lost clusters may be a
// folder's files or the rest of that deposit);
// `kept`, when given, gets why, one line per folder or chain.
bool FindLostClusterList(ArchiveVolume& volume, const KoFolder* root, std::vector<uint32_t>& out,
                         std::vector<std::string>* kept = nullptr);
// Listings that cannot be read; lost chains that hold a folder's records; chains that leave the table, loop or reach a free cluster; deposits whose size
// runs past their chain; item details that do not hold the records their count names; listed names that cannot
// be used as names (kept in the archive, never written to the disk).
void FindBrokenEntries(ArchiveVolume& volume, const KoFolder* root, std::vector<EntryFinding>& out);
