#pragma once
// The open archive seen as a file system: the volume, its cluster allocator, the in-memory folder tree, the
// item-detail cache and the current folder.
#include "engine/DirectoryRecords.h"
#include "engine/FolderTree.h"
#include "engine/ItemDetailCache.h"
#include "engine/ItemDetails.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ArchiveVolume;
class ClusterAllocator;
struct ClusterRun;
using ClusterRuns = std::vector<ClusterRun>;

// A folder path, or none for the current folder.
using OptionalFolder = std::optional<std::u16string_view>;

class ArchiveFileSystem {
 public:
  ArchiveFileSystem();
  ~ArchiveFileSystem();
  ArchiveFileSystem(const ArchiveFileSystem&) = delete;
  ArchiveFileSystem& operator=(const ArchiveFileSystem&) = delete;

  bool IsOpen() const;

  // Splits an entry path, trailing separators dropped, into its folder (one trailing "\") and leaf name.
  // A path starting with a separator is absolute; any other resolves below the current folder.
  std::pair<std::u16string, std::u16string> SplitEntryPath(std::u16string_view path) const;

  // Directory I/O. Listings reach the file only through SaveDirectories; a folder whose listing could not be
  // read (KoFolder::damaged) is never rewritten.
  bool LoadDirectory(uint32_t firstCluster, EntryMap& map);
  bool SaveDirectory(const EntryMap& map, const ClusterRuns& runs);
  bool SaveDirectories();

  // Item details of a folder's children. Records handed out are the caller's own copies.
  std::unique_ptr<ItemDetailRecord> GetItemDetail(std::u16string_view path);
  bool GetFolderDetails(OptionalFolder folderPath, ItemDetailCacheEntry& out);
  // The records keyed by the children's full names; `out` is untouched on failure.
  bool GetFolderDetails(OptionalFolder folderPath, ItemDetailMap& out);
  bool SetItemDetail(std::u16string_view path, const DepositInfo& info);
  bool DeleteItemDetail(std::u16string_view path);
  uint32_t CreateDetailDeposit(std::u16string_view folderPath);
  bool SetFolderDetailHeader(OptionalFolder folderPath, const ItemDetailCacheEntry& entry);
  bool ReloadFolderDetails(OptionalFolder folderPath, ItemDetailCacheEntry& out);

  // The cache, keyed by the first cluster of a folder's item-detail deposit.
  bool LoadFolderDetails(uint32_t cluster);
  bool CopyFolderDetailMap(uint32_t cluster, ItemDetailCacheEntry& out);
  bool ReplaceFolderDetailMap(uint32_t cluster, const ItemDetailCacheEntry& entry);
  std::unique_ptr<ItemDetailRecord> FindItemDetail(std::u16string_view name, uint32_t cluster);
  bool PutItemDetail(std::u16string_view name, uint32_t cluster, ItemDetailRecord record);
  bool WriteBackFolderDetails(uint32_t cluster);
  bool WriteBackAllFolderDetails();
  void EvictFolderDetails(uint32_t cluster);
  void TrimFolderDetailCache();
  void DropFolderDetails(uint32_t cluster);
  void DropFolderDetailCache();
  // Only the current folder's entry is pinned; SetCurrentFolder moves the pin.
  bool PinFolderDetails(uint32_t cluster);
  void UnpinFolderDetails(uint32_t cluster);

  // Deposit readers (through the cluster cache / straight from the file) and writers. The readers fail with
  // 551 for anything that runs past the chain; the writers fail when the runs are too short.
  bool ReadFolderDetails(uint32_t cluster, ItemDetailCacheEntry& out);
  bool ReadFolderDetailsStrict(uint32_t cluster, ItemDetailCacheEntry& out);
  bool WriteFolderDetailsAt(const ItemDetailCacheEntry& entry, const ClusterRuns& runs);
  bool WriteFolderDetails(const ItemDetailCacheEntry& entry, const ClusterRuns& runs);
  bool WriteFolderDetailsNow(uint32_t cluster, const ItemDetailCacheEntry& entry);

  std::unique_ptr<ClusterAllocator> allocator;
  std::unique_ptr<ArchiveVolume> volume;
  std::u16string currentFolder = u"\\";
  int32_t thumbnailFormat = kThumbnailPng;
  uint16_t detailVersion = kDetailVersion;
  FolderTree root;
  bool treeDirty = false;
  bool treeStale = false;
  ItemDetailCache detailCache;

 private:
  bool ReadFolderDetailsFrom(uint32_t cluster, ItemDetailCacheEntry& out, bool direct);
  // Grows the chain starting at `cluster` to hold `bytes`; the runs are the grown chain.
  bool ChainWithCapacity(uint32_t cluster, uint64_t bytes, ClusterRuns& runs);
  uint32_t FolderDetailClusterOf(OptionalFolder folderPath) const;
};
