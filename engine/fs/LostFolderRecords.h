#pragma once
// Chains the cluster table holds that no entry reaches, looked at for a folder's records: a folder whose listing
// was overwritten leaves its children's listings and item details in such chains. Freeing them, or taking the
// folder for a sound empty one, would lose its files.
#include <cstdint>
#include <string>
#include <vector>

class ArchiveVolume;
struct KoFolder;

struct LostFolderChain {
  uint32_t first = 0;  // the chain's first cluster: no used cluster links into it
  std::string holds;   // what it holds, in words ("listing records", "item-detail records")
};

// What the chain from `first` holds of a folder's records, told by their markers, or "" when nothing: the
// directory records of a listing, or item details (their header with a count, or records with a name).
std::string FolderRecordsIn(ArchiveVolume& volume, uint32_t first);
// The lost chains (used, unmarked in `reached`, and no used cluster links into them) that hold folder records,
// by first cluster. `reached` has one flag per cluster of the table.
std::vector<LostFolderChain> FindLostFolderChains(ArchiveVolume& volume, const std::vector<bool>& reached);
// The same for the chains no entry below `root` reaches.
std::vector<LostFolderChain> FindLostFolderChains(ArchiveVolume& volume, const KoFolder& root);
