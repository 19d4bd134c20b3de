#pragma once
// engine/volume/: the archive file as a container of enciphered clusters: its layout, the ciphers and password
// keys, this volume with its cluster cache, the allocator, the redo journal with its stamp, the rewrite into a
// new file (defragmentation's and re-encryption's) and the cipher workers. May include base/ only.

// The container layer of an open archive: the file, its metadata, the cluster table, both ciphers and a
// write-back cache of deciphered clusters. It knows nothing of folders or deposits.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/volume/ArchiveCipher.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/ClusterRun.h"
#include "engine/volume/JournalStamp.h"

class ClusterCipherWorkers;
class HeldJournal;
class JournalWriter;

inline constexpr size_t kClusterCacheCapacity = 16384;  // 256 MiB of deciphered data

// One cluster's links in both directions, for walks from any cluster to its chain's head.
struct ReverseFatEntry {
  uint32_t previous = 0;
  uint32_t next = 0;
};

class ArchiveVolume {
 public:
  ArchiveVolume();
  ~ArchiveVolume();
  ArchiveVolume(const ArchiveVolume&) = delete;
  ArchiveVolume& operator=(const ArchiveVolume&) = delete;

  std::unique_ptr<ArchiveCipher> headerCipher;  // superblock block, sector 0
  std::unique_ptr<ArchiveCipher> dataCipher;    // clusters, sector = cluster number

  int file = -1;
  bool isOpen = false;
  uint32_t errorCode = 0;  // 549 after a failed open
  // What the open found beside the archive and put aside unapplied (0 when nothing): the string id that says so.
  uint32_t journalNotice = 0;
  // With kIdsJournalMissing: where the journal the header asks for was looked for.
  std::string missingJournal;

  ArchiveHeader header;
  ArchiveSuperblock superblock;
  VolumeInfo volumeInfo;
  std::vector<uint32_t> fat;

  bool headerDirty = false, headerStale = false;
  bool superblockDirty = false, superblockStale = false;
  // `fatDirty`: the table was written by hand (not through FreeRun or LinkRuns), so the next commit compares it
  // whole instead of only the blocks those two marked.
  bool fatDirty = false, fatStale = false;

  // File. Open takes an exclusive lock: a second writer (another process or another open here) is refused.
  // Opening applies the journal a killed flush or resize left beside the archive (false when it cannot);
  // creating drops it. A file that cannot be written, or whose folder cannot take a journal, opens read only
  // (shared lock, no journal; refused while a journal waits to be applied): every change then fails with
  // kIdsArchiveReadOnly.
  // With `holdJournal`, a journal of commits is not applied but held (the archive reads as if it were, and stays
  // read only) until the caller has looked whether the file holds every cluster in use: ApplyHeldJournal or
  // KeepHeldJournal then. A header that asks for a journal none is found for opens read only with
  // kIdsJournalMissing in journalNotice.
  bool OpenFile(const std::string& path, bool create, bool holdJournal = false);
  bool HoldsJournal() const { return held_ != nullptr; }
  bool ApplyHeldJournal();  // nothing is missing: the held journal goes into the file, the archive takes changes
  void KeepHeldJournal();   // the file is cut off: the journal stays unapplied beside it, reads still see it
  // Whether the file, or the journal held, holds cluster c whole (`fileLength` is FileLength()).
  bool ClusterHeld(uint32_t c, uint64_t fileLength) const;
  bool readOnly = false;
  // Clusters in use that lie past the end of the file, as the open found them: a cut-off file opens read only,
  // since any write would grow it back over the missing clusters with zeros that then pass for data.
  uint32_t clustersPastEnd = 0;
  // The root listing does not parse though the superblock's digest proved the key: damage, so the archive opens
  // read only (a rewrite of the root listing would lose what it still holds).
  bool rootListingDamaged = false;
  // A writable open turns read only (the journal already applied is checkpointed away first; after a failed
  // write it stays for the next open to replay, and every change and commit is refused with
  // kIdsArchiveNeedsReplay).
  void BecomeReadOnly();
  // Whether the archive at a path and its folder can be written; tests replace it.
  static bool (*canWrite)(const std::string& path);
  bool Writable() const;  // true, or false with kIdsArchiveReadOnly (or why it is so) on a read-only archive
  // After a write or sync of the archive or its journal failed, the archive may hold part of a commit that only
  // the journal holds whole: nothing more is written, closing leaves the journal, and the next open replays it.
  bool NeedsReplay() const { return mustReplay_; }
  // After such a failure: forgets every change not on the disk and reads the archive as its next open will find
  // it (the journal's whole commits over the file); the metadata and the table are read again. Nothing is
  // written and changes stay refused. False when the archive cannot be read so.
  bool ReadAsSaved();
  // The failure that made it so (its string id and the system's error number), for messages given later,
  // when every further change is refused with kIdsArchiveNeedsReplay.
  uint32_t ReplayReasonId() const { return replayReasonId_; }
  int ReplayReasonError() const { return replayReasonError_; }
  void CloseFile();
  uint64_t FileLength() const;
  bool Sync();  // everything written so far reaches the disk
  // Every commit so far is in the archive on the disk, so the journal's log holds nothing it still needs.
  bool Checkpoint();
  bool DropJournal();      // Checkpoint, then the journal file goes for good (before a rewrite of the file)
  void AdoptFile(int fd);  // the rewritten file, renamed over the archive, becomes the open one
  uint64_t journalEpochBytes = 8ull << 20;  // a commit past this much log is followed by a checkpoint

  // Metadata.
  void ClearMetadata();
  void GetHeader(ArchiveHeader& out);
  std::array<uint8_t, kHeaderSize> HeaderBytes();
  void SetHeader(const ArchiveHeader& in);
  void SetHighWaterCluster(uint32_t n);
  uint32_t HighWaterCluster();
  bool LoadSuperblock();
  bool GetSuperblock(ArchiveSuperblock& out);
  bool SetSuperblock(const ArchiveSuperblock& in);
  bool LoadFat();
  // Every dirty cluster, the table and the dirty header blocks reach the file as one step, through the journal:
  // a kill leaves the file as before or as after. With `withFrees` false, clusters the table on disk uses stay
  // used there (their listings may not have dropped them yet). The header's high-water cluster is raised to
  // the highest cluster in use in the same step.
  // With `inBackground`, only the bytes are gathered here: the journal's write and sync, the writes in place
  // and a checkpoint a full epoch asks for run on a writer thread, in order, and the commit is durable once
  // that is done. Until then every call that writes, syncs or cuts the file waits for it, and so does a read of
  // bytes it is still writing; a later commit goes after it.
  bool Commit(bool withFrees, bool inBackground = false);
  // Waits for a commit running in the background; false when its writes failed (said as a failed change, once:
  // the archive then takes no more changes, as after any failed write).
  bool FinishWrites();
  bool Writing() const { return writing_.load(std::memory_order_acquire); }
  // Called on the writer thread when a commit's writes in the background have ended; FinishWrites then
  // returns at once.
  std::function<void()> onBackgroundWritten;
  bool FlushMetadata();        // Commit(true)
  bool FlushMetadataAndFat();  // Commit(false): safe in the middle of an operation
  bool Format(uint64_t requestedSize);  // false when the size holds no cluster
  bool TruncateFile(uint64_t count);    // shortens by count bytes from the current end
  bool TruncateTo(uint64_t length);     // cuts to an absolute length; never extends
  uint32_t ClusterCount() const { return static_cast<uint32_t>(fat.size()); }
  uint64_t DataOffset() const { return DataAreaOffset(ClusterCount()); }
  bool IsCluster(uint32_t n) const { return n >= kFirstCluster && n < ClusterCount(); }

  // Cluster table edits. Runs outside 2..N-1 are refused (false) and change nothing.
  bool FreeRun(const ClusterRun& run);
  bool LinkRange(uint32_t first, uint32_t last);
  bool LinkRuns(const ClusterRuns& runs);
  // Follows a chain into runs and returns its byte size. The walk ends at 1, at 0 (the open run is dropped), and,
  // reported through `damaged`, at an entry outside 2..N-1 (runs closed so far are kept) or at the first cluster
  // the chain reaches a second time (a loop: every cluster before it is kept, once; `loopsTo` gets that cluster,
  // 0 when the chain does not loop).
  uint64_t ChainToRuns(uint32_t first, ClusterRuns& out, bool* damaged = nullptr, uint32_t* loopsTo = nullptr);
  bool BuildReverseFat(std::vector<ReverseFatEntry>& out);
  void CollectUsedAndFreeRuns(ClusterRuns& freeRuns, ClusterRuns& usedRuns);

  // Cluster I/O. Buffers hold kClusterSize bytes.
  bool WriteClusterRaw(const uint8_t* enciphered, uint32_t n);
  bool LoadCluster(uint32_t n);
  bool LoadClusters(uint32_t first, uint32_t last);
  bool ReadClusterCached(uint8_t* out, uint32_t n);
  bool WriteClusterCached(const uint8_t* in, uint32_t n);
  bool FlushCluster(uint32_t n);
  bool EvictCluster();
  bool FlushCache();  // Commit(false) when a cluster is dirty, then empty the cache
  void DropCachedCluster(uint32_t n);
  void DiscardCache();  // forgets every cached cluster, dirty or not (after a flush, or when closing)
  bool ReadClusterDirect(uint8_t* out, uint32_t n);
  size_t CachedClusterCount() const { return cache_.size(); }
  bool IsCachedDirty(uint32_t n) const;

  // Byte ranges of the file's data area (offsets are file offsets).
  bool ReadBytesCached(uint64_t offset, uint8_t* out, uint64_t length);
  bool ReadBytes(uint64_t offset, uint8_t* out, uint64_t length);
  // With `onlyChanges`, cached clusters whose bytes stay the same are not marked dirty (a listing rewritten
  // whole costs only the clusters that changed). A plain write marks every cluster: rewriting a cluster as it is
  // re-enciphers it under a new key.
  bool WriteBytesCached(uint64_t offset, const uint8_t* in, uint64_t length, bool onlyChanges = false);
  bool WriteBytes(uint64_t offset, const uint8_t* in, uint64_t length);

  // Chain I/O over runs. The write forms fill the rest of the chain's capacity with zeros; the cached one marks
  // only clusters that change.
  bool WriteRuns(const uint8_t* in, uint64_t length, const ClusterRuns& runs);
  bool WriteRunsDirect(const uint8_t* in, uint64_t length, const ClusterRuns& runs);
  bool WriteWholeRuns(const uint8_t* in, const ClusterRuns& runs);
  bool WriteWholeRunsDirect(const uint8_t* in, const ClusterRuns& runs);
  // Writes `length` bytes at byte `chainOffset` of the chain (partial clusters keep their other bytes).
  bool WriteRunsAt(const ClusterRuns& runs, uint64_t chainOffset, const uint8_t* in, uint64_t length, bool direct,
                   bool onlyChanges = false);
  // Copies min(count, capacity - offset) bytes (all when count is 0) and returns that count; 0 on failure too,
  // with `ok` false then.
  uint64_t ReadRuns(const ClusterRuns& runs, uint8_t* out, uint64_t count, uint64_t offset, bool* ok = nullptr);
  uint64_t ReadRunsDirect(const ClusterRuns& runs, uint8_t* out, uint64_t count = 0, uint64_t offset = 0,
                          bool* ok = nullptr);
  // Large transfers past the cache, which they neither fill nor flush. A streamed write takes whole clusters
  // (`chainOffset` and `length` multiples of the cluster size): clusters the disk's table does not use yet are
  // enciphered straight into the file, where the next commit makes them durable before a table names them;
  // the others go through the cache. A streamed read takes cached clusters from the cache and the rest from
  // the file without caching them.
  bool StreamRunsOut(const ClusterRuns& runs, uint64_t chainOffset, const uint8_t* in, uint64_t length);
  bool StreamRunsIn(const ClusterRuns& runs, uint64_t chainOffset, uint8_t* out, uint64_t length);

  // Changes the table size for a requested archive size and moves the data area; false when shrinking below
  // the high-water cluster or when the file cannot be rewritten. Pending changes are committed first (frees
  // held back); a kill during the move leaves a journal with which the next open finishes it. `moved` hears
  // (portions done, portions in all) after each portion of the move; its false stops the move there, as a kill
  // would: the archive then takes no more changes (NeedsReplay) and its next open finishes the move.
  using MoveProgress = std::function<bool(uint64_t done, uint64_t total)>;
  bool Resize(uint64_t requestedSize, const MoveProgress& moved = {});
  bool Reencrypt(const std::string& newKey);  // every used cluster under a new data key, crash-safe

  // The table as the file holds it, for ordering a flush so that a kill loses at most clusters.
  const std::vector<uint32_t>& CommittedFat() const { return committedFat_; }
  bool WriteFatImage(const std::vector<uint32_t>& image);  // writes at 1024; records it as committed

 private:
  struct CacheEntry {
    uint32_t cluster = 0;
    bool dirty = false;
    uint32_t dirtyFrom = 0, dirtyTo = 0;  // the bytes changed since it was clean
    CacheEntry* prev = nullptr;
    CacheEntry* next = nullptr;
    std::unique_ptr<uint8_t[]> data;
  };

  bool ReadAt(uint64_t offset, uint8_t* out, uint64_t length, uint64_t* got = nullptr);  // zeros past the end
  // Clusters first..first+count-1 as the file holds them. A cluster the disk's table uses that lies past the
  // end of the file is damage (a cut-off archive), not zeros: false with kIdsClusterPastEnd.
  bool ReadClusterImages(uint32_t first, uint32_t count, uint8_t* out);
  bool NothingToCommit();
  bool WriteAt(uint64_t offset, const uint8_t* in, uint64_t length);
  bool ChangeFailed();  // a change of the file or its journal failed: false, and nothing more is written
  bool Refused();       // true, with the error that says why, once a change failed
  bool StampEpoch();    // the archive's header names the journal's next epoch, on the disk
  // Its two halves around the writes (WriteEpochStamp): the next stamp's bytes, and the header holding them.
  void NextStamp(EpochStamp& out);
  void TakeStamp(const EpochStamp& stamp);
  bool RemoveJournal();  // at a clean end: the header stops asking for a journal, then the journal goes
  bool TakeJournalOutcome(int outcome, const std::string& journal);  // of ApplyJournal at an open
  bool ReadFatIfStale();
  bool GuardDirectWrite(uint64_t offset, uint64_t length);
  void ForgetImaged();
  void NoteTableChange(uint32_t first, uint32_t last);
  CacheEntry* Find(uint32_t n);
  void MarkDirty(CacheEntry* e, uint32_t from, uint32_t to) {
    if (!e->dirty) {
      dirtyList_.push_back(e->cluster);
      e->dirtyFrom = from;
      e->dirtyTo = to;
    }
    e->dirtyFrom = std::min(e->dirtyFrom, from);
    e->dirtyTo = std::max(e->dirtyTo, to);
    e->dirty = true;
  }
  // The bytes of a cluster's enciphered image that its changes since it was clean can have altered: the cipher
  // blocks around them (a cluster is one unit of XTS, whose 16-byte blocks stand alone), or all of it.
  void ChangedImageSpan(const CacheEntry& e, uint32_t& from, uint32_t& to) const;
  CacheEntry* Insert(uint32_t n);  // evicts first when full; null when eviction failed
  void Touch(CacheEntry* e);
  void Unlink(CacheEntry* e);
  void Remove(CacheEntry* e);
  bool WriteBack(std::vector<CacheEntry*>& dirty);  // sorted, contiguous clusters in one write
  bool OnDisk(uint32_t n) const { return n < committedFat_.size() && committedFat_[n] != kFatFree; }
  bool EncipherTo(const uint8_t* plain, uint32_t n, uint8_t* out);
  // Clusters k = 0..count-1 of a batch through the data cipher on several cores: `place` names each one's
  // source, target and sector.
  using ClusterPlace = std::function<void(uint32_t k, const uint8_t*& in, uint8_t*& out, uint32_t& sector)>;
  bool CipherClusters(bool encrypt, uint32_t count, const ClusterPlace& place);
  bool EncipherEntries(CacheEntry* const* entries, size_t count, uint8_t* out);  // into consecutive clusters of out
  bool CipherRange(bool encrypt, const uint8_t* in, uint8_t* out, uint32_t first, uint32_t count);  // contiguous
  bool DecipherCluster(const uint8_t* raw, uint32_t n, uint8_t* out);
  bool ReadClustersDirect(uint32_t first, uint32_t count, uint8_t* out);
  // Bytes [from, from + take) of cluster n from the file, of which only the cipher units holding them are
  // deciphered (in the scratch buffer); checked against the file's end as a whole cluster's read is.
  bool ReadClusterPart(uint32_t n, uint64_t from, uint64_t take, uint8_t* out);
  bool WriteClustersDirect(uint32_t first, uint32_t count, const uint8_t* plain);
  bool WriteFreshClusters(uint32_t first, uint32_t count, const uint8_t* plain);  // not on disk, not cached after
  bool ClusterSpan(uint64_t offset, uint64_t length, uint32_t& first, uint32_t& last) const;
  bool CheckRuns(const ClusterRuns& runs) const;
  bool MoveDataArea(uint32_t newCount, const MoveProgress& moved);
  bool EncipherSecureBlock(const ArchiveSuperblock& sb, std::vector<uint8_t>& out);  // with the volume information

  // The writer thread's part of a commit (see Commit); it touches only the log and the file's descriptor.
  // With `stamp`, the writer first puts that stamp of a new epoch into the archive's header.
  void StartWriter(std::vector<std::pair<uint64_t, uint64_t>> spans, const EpochStamp* stamp);
  bool PendingOverlaps(uint64_t offset, uint64_t length) const;
  struct WriterOutcome {
    bool ok = true;
    bool checkpointed = false;  // the epoch ended: the archive is synced
    int error = 0;              // errno of the call that failed
  };
  std::thread writer_;
  bool writerPending_ = false;  // a commit's writes were started and their outcome not yet taken
  std::atomic<bool> writing_{false};
  WriterOutcome writerOutcome_;  // the writer's until it is joined
  // What the commit on the writer writes to the archive, merged and sorted, as [begin, end): kept after a
  // failure, so that those bytes are never read from a file that may not hold them.
  std::vector<std::pair<uint64_t, uint64_t>> pendingSpans_;

  std::unordered_map<uint32_t, std::unique_ptr<CacheEntry>> cache_;
  std::vector<uint32_t> dirtyList_;  // every dirty cached cluster, with clusters no longer dirty or cached
  CacheEntry* lruHead_ = nullptr;  // least recently used
  CacheEntry* lruTail_ = nullptr;
  std::vector<std::unique_ptr<CacheEntry>> spare_;
  std::vector<uint32_t> committedFat_;
  std::vector<uint8_t> changedBlocks_;  // per 4 KiB block of the table: may differ from committedFat_
  std::string journalPath_;     // empty for a file that is not yet the archive (a rewrite's new file)
  std::unique_ptr<JournalWriter> log_;
  std::unique_ptr<HeldJournal> held_;
  std::string heldPath_;  // the journal held until the open decides on it
  bool mustReplay_ = false;
  uint32_t replayReasonId_ = 0;
  int replayReasonError_ = 0;
  uint64_t writerId_ = 0;  // drawn per open, for the stamps of its epochs
  JournalStamp stamp_;     // the stamp the archive holds
  bool epochStamped_ = false;
  // Clusters of which a commit of the log's epoch holds an image (imaged_ per cluster, imagedList_ to reset it).
  std::vector<uint8_t> imaged_;
  std::vector<uint32_t> imagedList_;
  bool unsyncedFresh_ = false;  // clusters written outside a commit that the disk may not hold yet
  std::vector<uint8_t> scratch_;  // one cluster of enciphered bytes
  std::unique_ptr<ClusterCipherWorkers> workers_;
  // Transfer buffers, one per level that may be active at once (kept to avoid zero-filling per call).
  std::vector<uint8_t> writeBackBuffer_, directBuffer_, loadBuffer_, rangeBuffer_, partialBuffer_;
};
