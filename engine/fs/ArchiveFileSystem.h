#pragma once
// engine/fs/: the open archive as a file system: this object and its lifecycle, directory and item-detail I/O,
// deposit and folder operations, item names, extract, adding from disk, and the tag and category deposits.
// May include labels/, details/, tree/, volume/ and base/; its checks and repairs live in maintenance/.

// The open archive seen as a file system: the volume, its cluster allocator, the in-memory folder tree, the
// item-detail cache and the current folder.
#include "engine/details/ItemDetailCache.h"
#include "engine/details/ItemDetailSummary.h"
#include "engine/details/ItemDetailTimes.h"
#include "engine/details/ItemDetails.h"
#include "engine/details/SpareDetailLayout.h"
#include "engine/tree/DirectoryRecords.h"
#include "engine/tree/FolderTree.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ArchiveVolume;

// Byte size of a folder's item-detail deposit holding these records.
uint64_t FolderDetailSize(const ItemDetailMap& records);
class ClusterAllocator;
struct ClusterRun;
struct CrossLinkRecord;
struct BadFolderRecord;
struct EntryFinding;
struct FragmentationStats;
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

  // Lifecycle. Create formats a new archive file (never below the smallest size the format holds) and leaves
  // it open, unprotected; Open mounts an existing one with the ciphers the caller keyed, or, given key bytes
  // (NormalizePassword), keys both ciphers from the file's own fields. Both leave the object closed on failure,
  // with last error 244, 467 or 549, or 387 when the data key does not decipher the root listing.
  bool Create(std::u16string_view path, uint64_t requestedSize);
  bool Open(std::u16string_view path);
  bool Open(std::u16string_view path, const std::string& keyBytes);
  // Writes everything back and reaches the disk. The order lets a process killed at any moment leave an
  // archive that opens with at most lost clusters: new clusters, the table with the new chains, the rewritten
  // listings and details, then the table with the frees and the header blocks. With `inBackground` the writes
  // and syncs run on the volume's writer thread (ArchiveVolume::Commit): true then means the bytes are on
  // their way, and volume->FinishWrites tells whether they arrived.
  bool Flush(bool inBackground = false);
  // Flushes, forgets the archive and closes the file; false when the flush failed (the file is closed anyway).
  bool Close();
  // Forgets the archive and closes the file without writing anything (an open that is given up).
  void Abandon();
  void Reset();
  // After a write failed and left the archive to its journal (ArchiveVolume::NeedsReplay): the tree, the item
  // details and the free clusters forget what did not reach the disk and show what the next open will find.
  // The current folder stays when it is still there. False when nothing failed or the archive cannot be read.
  bool ShowSavedState();
  // Protects a freshly created archive with a password (offline open): both ciphers keyed with the password's
  // key bytes, Blowfish-64 for the header block, AES-256-XTS for the clusters, the digest in the superblock.
  bool SetPassword(std::u16string_view password);
  // The common progress step of long operations.
  void ProgressStep(uint64_t step);

  // Deposits. Paths are archive paths; a relative one resolves below the current folder.
  uint32_t CreateDepositEntry(std::u16string_view path, const DepositInfo& info, int mode);
  uint64_t WriteDeposit(std::u16string_view path, const uint8_t* data, uint64_t count, uint64_t position,
                        bool keepTimes);
  // The deposit's size, with `out` holding its bytes; 0 for an absent, empty or unreadable deposit.
  uint64_t ReadDeposit(std::u16string_view path, std::vector<uint8_t>& out);
  // Bytes read at `offset`, never past the deposit's size.
  uint64_t ReadDepositAt(std::u16string_view path, uint8_t* buffer, uint64_t count, uint64_t offset);
  // The same for a scan that reads many deposits once (a search): what is not cached is read past the cache,
  // which it neither fills nor stirs.
  uint64_t ReadDepositOnce(std::u16string_view path, uint8_t* buffer, uint64_t count, uint64_t offset);
  // The same for a deposit of the tree as walked (`entries` of a node of `root`, which must not be stale): no path
  // is looked up.
  uint64_t ReadDepositOnce(const DirectoryEntrySet& entries, uint8_t* buffer, uint64_t count, uint64_t offset);
  bool ResizeDeposit(std::u16string_view path, uint64_t newSize);
  bool ReplaceDeposit(std::u16string_view path, const DepositInfo& info);
  // Fills `length` bytes of the deposit being written, from `offset` on; false ends the write.
  using DepositPieceReader = std::function<bool(uint64_t offset, uint8_t* out, uint64_t length)>;
  // ReplaceDeposit of `info.size` bytes that `read` delivers in pieces (info.data is not used): a large
  // deposit streams past the cache, so memory stays at one piece whatever its size. A failed read or write
  // keeps the old deposit. Unlike ReplaceDeposit, true for an empty deposit too.
  bool ReplaceDepositFrom(std::u16string_view path, const DepositInfo& info, const DepositPieceReader& read);
  bool DeleteDeposit(std::u16string_view path);
  bool RenameEntry(std::u16string_view path, std::u16string_view newName, const uint8_t* icon, uint32_t iconLength,
                   const uint8_t* thumbnail, uint32_t thumbnailLength);
  bool UpdateDepositDetails(std::u16string_view path, std::u16string_view typeName, const uint8_t* icon,
                            uint32_t iconLength, const uint8_t* thumbnail, uint32_t thumbnailLength);
  bool Exists(std::u16string_view path, int kind);
  uint8_t GetAttributes(std::u16string_view path);

  // Folders.
  static bool IsRootPath(std::u16string_view path) { return path == u"\\"; }
  bool IsCurrentFolder(std::u16string_view path) const;
  bool FolderExists(std::u16string_view path);
  bool FolderExistsRelative(std::u16string_view path);
  bool IsFolderInCurrent(std::u16string_view name);
  bool CreateFolder(std::u16string_view path);
  bool DeleteFolder(std::u16string_view path);
  bool SetCurrentFolder(std::u16string_view path);
  bool ListFolderNames(std::u16string_view path, std::vector<std::u16string>& out);
  // Whether the folder's listing could not be read when the tree was built: what it holds is then unknown.
  bool FolderListingDamaged(std::u16string_view path);
  bool CollectDepositPaths(std::u16string_view path, std::vector<std::u16string>& paths,
                           std::vector<std::unique_ptr<ItemDetailRecord>>& records);
  bool CollectAllEntries(PathEntryMap& out);
  bool RebuildFolderTree(FolderTree& tree);

  // Adding from disk. A DepositInfo without data but with a size streams the disk file at its path.
  bool AddFile(const DepositInfo& info, OptionalFolder folder = std::nullopt);
  bool AddFolder(const DepositInfo& info, OptionalFolder folder = std::nullopt);
  // AddFile's storing step for a deposit path chosen by the caller (a disk name taken under another name).
  bool AddFileAt(std::u16string_view path, const DepositInfo& info);
  // While set (an import sets it around each add), asked between the pieces of the data being written; when
  // it says stop, the write fails and lets go of what it had written, so a big file cannot hold up a stop.
  std::function<bool()> addStopRequested;
  std::u16string MakeUniqueName(std::optional<std::u16string_view> name, std::optional<std::u16string_view> extension,
                                OptionalFolder folder, std::optional<std::u16string_view> prefix, bool counter);
  void FindDepositsWithoutDetails(std::vector<std::u16string>& deposits, std::vector<std::u16string>& folders);

  // Consistency checks and repairs, fragmentation, defragmentation and the key change (FileSystemMaintenance.cpp).
  // The checks write pending listings, walk a tree built from the disk and leave the live tree stale.
  bool CheckCrossLinks(std::vector<CrossLinkRecord>& out);
  bool CheckFolderStructure(std::vector<BadFolderRecord>& out);
  bool RepairFolderStructure(const std::vector<BadFolderRecord>& records);
  // Refused (false) while a listing cannot be read or a lost chain holds a folder's records; `kept` says why.
  bool FindLostClusters(std::vector<uint32_t>& out, std::vector<std::string>* kept = nullptr);
  // Broken chains, sizes past their chains, item details short of their count, names that cannot be used.
  bool CheckEntries(std::vector<EntryFinding>& out);
  bool ComputeFragmentation(FragmentationStats& stats);
  // Sets and advances the progress counters; false (nothing changed) on failure.
  bool Defragment();
  // The archive space: pending changes first, then the table's new size with the data area moved behind it;
  // sets and advances the progress counters by portions of the move. A raised stop ends the move after the
  // portion in hand (false; the next open finishes it).
  bool Resize(uint64_t requestedSize, const std::function<bool()>& stopRequested = {});
  // The password change: new digest, flag, header key and (offline) data key reach the disk at once.
  bool ChangePassword(const std::string& newKey);

  // Splits an entry path, trailing separators dropped, into its folder (one trailing "\") and leaf name.
  // A path starting with a separator is absolute; any other resolves below the current folder.
  std::pair<std::u16string, std::u16string> SplitEntryPath(std::u16string_view path) const;

  // Directory I/O. Listings reach the file only through SaveDirectories; a folder whose listing could not be
  // read (KoFolder::damaged) is never rewritten.
  bool LoadDirectory(uint32_t firstCluster, EntryMap& map);
  // Hands each child of the listing to `add` in listing order, to be moved from. False when the listing is
  // damaged or cannot be read; `add` may then have seen a part of it. `capacity`, when given, gets the bytes
  // of the listing's chain.
  bool ReadListing(uint32_t firstCluster, const std::function<void(DirectoryEntrySet&&, std::u16string&&)>& add,
                   uint64_t* capacity = nullptr);
  bool SaveDirectory(const EntryMap& map, const ClusterRuns& runs);
  bool SaveListingImage(const std::vector<uint8_t>& image, const ClusterRuns& runs);
  // Writes the listings of folders marked through ListingChanged, or of every folder when treeDirty is set.
  bool SaveDirectories();
  // Listing patches that read back wrong and were written whole instead, in this process: none unless the
  // patch is at fault.
  static uint64_t RefusedListingPatches();
  void ListingChanged(KoFolder* folder);  // its whole listing; null: the folder is unknown, every listing is written
  // The item at that path, or the child `key` of `folder`, was added or changed, or is about to go (call it
  // before erasing); its folder's listing is then written from that child on. An item not found marks the whole
  // listing of its folder.
  void ListingChanged(std::u16string_view itemPath);
  void ListingChanged(KoFolder* folder, std::u16string_view key);

  // Item details of a folder's children. Records handed out are the caller's own copies.
  std::unique_ptr<ItemDetailRecord> GetItemDetail(std::u16string_view path);
  bool GetFolderDetails(OptionalFolder folderPath, ItemDetailCacheEntry& out);
  // The records keyed by the children's full names; `out` is untouched on failure.
  bool GetFolderDetails(OptionalFolder folderPath, ItemDetailMap& out);
  // The children's details without their pictures, in the archive's name order; an existing folder without
  // an item-detail deposit has none. `out` is untouched on failure.
  bool GetFolderSummaries(OptionalFolder folderPath, std::vector<ItemDetailSummary>& out);
  // The same rows in the same order handed to `visit` as views, valid during its call; `expect` (may be empty)
  // hears how many rows follow before the first. Nothing is visited on failure.
  bool VisitFolderSummaries(OptionalFolder folderPath, const std::function<void(size_t rows)>& expect,
                            const std::function<void(const ItemDetailView& row)>& visit);
  // The name and last-write time of each of those rows, in the same order and under the same names. A folder
  // whose details are cached gives the cached ones (changes not yet written included); any other folder's
  // deposit is read for its record table alone, its pictures left unread, and not kept in the cache. `out` is
  // untouched on failure.
  bool GetFolderLastWrites(OptionalFolder folderPath, ItemDetailTimeList& out);
  // The same for a folder of the tree as walked (a node of `root`, which must not be stale): no path is looked up.
  bool GetFolderLastWrites(const KoFolder& folder, ItemDetailTimeList& out);
  // One child's thumbnail (`icon` false) or icon bytes; false when the child has no record, true with `out`
  // empty when the record carries no such picture.
  bool GetItemPicture(std::u16string_view path, bool icon, std::vector<uint8_t>& out);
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
  // The same for a deposit just created, leaving every other folder's cached details as they are.
  bool WriteNewFolderDetails(uint32_t cluster, const ItemDetailCacheEntry& entry);

  std::unique_ptr<ClusterAllocator> allocator;
  std::unique_ptr<ArchiveVolume> volume;
  std::u16string currentFolder = u"\\";
  int32_t thumbnailFormat = kThumbnailPng;
  uint16_t detailVersion = kDetailVersion;
  // Folders whose plain item-detail deposit holds at least this many bytes are written with room, so that a
  // record more or fewer moves no picture (SpareDetailLayout.h); UINT64_MAX: never.
  uint64_t spareDetailsFrom = kSpareDetailLayoutFrom;
  FolderTree root;
  bool treeDirty = false;        // every listing is to be written
  bool listingsChanged = false;  // some folder's listingChanged is set
  // Every folder in the order SaveDirectories visits them, with its listing's first cluster, kept while the tree
  // keeps its shape. `claimed`: a folder before it names the same cluster.
  struct ListingWalk {
    uint64_t shape = UINT64_MAX;
    std::vector<KoFolder*> folders;
    std::vector<uint32_t> clusters;
    std::vector<uint8_t> claimed;
  };
  ListingWalk listingWalk;
  bool treeStale = false;
  ItemDetailCache detailCache;
  std::u16string archivePath;
  std::u16string archiveName;
  // Written by the worker, polled by the progress thread.
  std::atomic<int32_t> progressPercent{0};
  std::atomic<uint64_t> progressDone{0};
  std::atomic<uint64_t> progressTotal{100};
  std::atomic<bool> busy{false};

 private:
  enum class ListingWrite { kWritten, kWhole, kFailed };
  ListingWrite SaveListingPatch(KoFolder& folder);
  bool SaveWholeListing(KoFolder& folder);
  void RenewListingWalk();
  // The folder whose item details are asked for (null: the current one), null when there is no such folder.
  const KoFolder* DetailFolder(OptionalFolder folderPath);
  bool VisitSummariesOf(const KoFolder& folder, const std::function<void(size_t rows)>& expect,
                        const std::function<void(const ItemDetailView& row)>& visit);
  // With `withPictures` false, header and records only (ParseFolderDetailRecords), for the detail cache; with
  // `times` too, the records' names and last-write times go there instead, `out` getting the header alone.
  // `expectedRecords` of the records are read with the header, in one read.
  bool ReadFolderDetailsFrom(uint32_t cluster, ItemDetailCacheEntry& out, bool direct, bool withPictures = true,
                             ItemDetailTimes* times = nullptr, uint64_t expectedRecords = 0);
  // The pictures of records read without them, from the deposit at `cluster`: a single record's (`one`)
  // through the cluster cache, since its neighbours' pictures share the clusters, a folder's past it.
  bool ReadDetailPictures(uint32_t cluster, ItemDetailMap& records, bool one);
  // Grows the chain starting at `cluster` to hold `bytes`; the runs are the grown chain.
  bool ChainWithCapacity(uint32_t cluster, uint64_t bytes, ClusterRuns& runs, uint64_t* capacityBefore = nullptr);
  // The detail cache's write-back: only what entry.changes says differs, else the whole deposit.
  bool WriteBackDetailChanges(ItemDetailCacheEntry& entry);
  enum class DetailWrite { kWritten, kWhole, kFailed };
  DetailWrite WriteDetailSpans(ItemDetailCacheEntry& entry, const ClusterRuns& runs, uint64_t size,
                               uint64_t capacityBefore, std::vector<ItemDetailRecord*>& bySlot);
  // The write-back of a deposit laid out with room: the slots and stand-ins as written into the two outs.
  DetailWrite WriteDetailStandIns(ItemDetailCacheEntry& entry, const ClusterRuns& runs,
                                  std::vector<ItemDetailRecord*>& bySlot, std::map<uint32_t, DetailSlotLengths>& standIns,
                                  std::vector<DetailSlotLengths>& slotLengths);
  // The whole deposit laid out with room.
  bool WriteSpareDetails(ItemDetailCacheEntry& entry);
  bool FitsSpareLayout(const ItemDetailCacheEntry& entry) const;
  uint32_t FolderDetailClusterOf(OptionalFolder folderPath) const;
  // Absolute path (folder + leaf) of an entry path, or "" when it has no leaf.
  std::u16string ResolveEntryPath(std::u16string_view path) const;
  // Absolute folder path with one trailing separator.
  std::u16string ResolveFolderPath(std::u16string_view path) const;
  bool OpenArchiveFile(std::u16string_view path, bool create);
  // Rebuilds a tree marked stale before it is used.
  void RefreshTree();
  uint64_t ReadDepositRange(std::u16string_view path, uint8_t* buffer, uint64_t count, uint64_t offset,
                            bool passCache);
  uint64_t ReadEntriesRange(const DirectoryEntrySet& entries, uint8_t* buffer, uint64_t count, uint64_t offset,
                            bool passCache);
  bool OpenCommon(std::u16string_view path, const std::string* keyBytes);
  bool DataKeyFitsRootListing();
  void CloseFailed(uint32_t errorId);
  void ReleaseChain(uint32_t firstCluster);
  bool CreateFolderChain(std::u16string_view folderPath);
  bool DeleteFolderContent(const std::u16string& folderPath, bool keepFolder);
  // A chain of its own holding the info's data (or its disk file's bytes); released again on failure.
  bool WriteNewChain(const DepositInfo& info, ClusterRuns& runs, bool progressBytes);
  // Points the deposit at `full` (created or replaced) to `runs`, then lets the old chain and record go.
  bool InstallChain(const std::u16string& full, const DepositInfo& info, const ClusterRuns& runs);
};

// ReplaceDeposit, with an empty deposit that was stored counted as stored.
bool WriteDeposit(ArchiveFileSystem& fs, std::u16string_view path, const DepositInfo& info);
