#pragma once
// The redo journal kept beside an archive file (its name followed by "-journal"), so that a flush or a resize
// is all or nothing when the process dies or the power goes. It holds bytes exactly as the archive will hold
// them: clusters enciphered, the header and the table as plain as the archive keeps them, so it never shows more
// than the archive does. A move journal describes a shift of the data area done in portions, the writes that
// finish it, and, appended as the move goes, how many portions are done.
// While the archive is open, its commits are appended to a log: a commit is durable once its records and its
// commit record are on the disk (one fdatasync); it is then written to the archive, which is synced only at a
// checkpoint. A checkpoint ends the log's epoch and the next epoch starts in the other of two slots (at 0 and at
// kJournalSlotOffset), with a higher sequence number, so the epoch it ends stays readable until the new one holds
// a durable commit. Each commit's checksum goes on from the one before, so stale bytes of an older epoch never
// read as a commit. Recovery replays every commit of the newest whole epoch in order: an older epoch is already
// in the archive. Opening applies the journal and removes the file; closing syncs the archive and removes it.
// A move journal and a rewrite of the whole file remove it for good before they go on.
#include <crypto++/crc.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/volume/JournalStamp.h"

inline constexpr char kJournalSuffix[] = "-journal";
inline constexpr char kStaleJournalSuffix[] = ".stale";
// String ids: a change failed, so the archive takes no more until it is opened again; what an open put aside.
inline constexpr uint32_t kIdsArchiveNeedsReplay = 700;
inline constexpr uint32_t kIdsJournalStale = 701;
inline constexpr uint32_t kIdsJournalDamaged = 702;
// The header says a journal was begun and not finished, and none is beside the archive: opened read only.
inline constexpr uint32_t kIdsJournalMissing = 703;
inline constexpr uint32_t kIdsJournalMissingReadOnly = 796;  // a change refused on such an archive
inline constexpr char kDamagedJournalSuffix[] = ".damaged";
inline constexpr uint64_t kJournalSlotOffset = 32ull << 20;  // where the second slot of the log starts

// A shift of `length` bytes from file offset `from` to `to`, in portions of at most `portion` bytes, never more
// than the shift, taken from the top when growing and from the bottom when shrinking: a portion never lands on
// its own source, only on the source of one already moved.
struct DataAreaMove {
  uint64_t from = 0, to = 0, length = 0, portion = 0;
  uint64_t PortionCount() const;
  void Portion(uint64_t k, uint64_t& at, uint64_t& size) const;  // offset `at` from the start of the area
};

// Moves portions `first` and up; `done(k)` is told, after the moved bytes are on the disk, that portions
// below k are done.
bool RunMove(int fd, const DataAreaMove& move, uint64_t first, const std::function<bool(uint64_t)>& done);

struct JournalRecord {
  uint64_t offset = 0, length = 0;
  uint32_t kind = 0;
  uint32_t crc = 0;     // of the bytes
  uint64_t dataAt = 0;  // position of the bytes in the journal
};

class JournalWriter {
 public:
  // A move journal. `stamp`: what the archive's header holds for as long as the journal applies. The file is
  // opened (made when missing) when the first bytes are written, and written over from its start.
  JournalWriter(std::string path, const JournalStamp& stamp, const DataAreaMove* move);
  // The commit log of an open archive (see above); the file is emptied when it is first opened.
  explicit JournalWriter(std::string path);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  void StartCommit(const JournalStamp& stamp);  // log: before a commit's records
  void AddBytes(uint64_t offset, const uint8_t* data, uint64_t length);
  // A record of `length` bytes that the caller writes at the place returned before calling anything else here,
  // so that they need no copy.
  uint8_t* AddBytesInPlace(uint64_t offset, uint64_t length);
  void AddZeros(uint64_t offset, uint64_t length);
  void AddTruncate(uint64_t length);
  bool Commit();                          // the commit record; then the journal and its name are on the disk
  bool RecordProgress(uint64_t done);     // move journals, after Commit: portions below `done` are done

  // Log only.
  // Writes the last commit's records to the archive, unsynced: from memory while the commit's bytes are at hand
  // (a commit that fits the write buffer), else read back from the log.
  bool ApplyLastCommit(int fd);
  void RollBack();               // forgets a commit that failed; the next one goes where it went
  bool EpochEmpty() const { return epochCommits_ == 0; }
  uint64_t EpochBytes() const { return written_ - slotStart_; }
  bool FitsInSlot(uint64_t bytes) const;  // whether a commit of that many bytes fits where the next one goes
  void EndEpoch();  // every commit so far is on the disk in the archive: the next epoch takes the other slot

 private:
  // Bytes the buffer hands out uninitialised: a record's bytes are written in place, all of them.
  template <class T>
  struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };

  void PutHead(const JournalStamp& stamp, const DataAreaMove* move);
  void Put(const void* data, size_t length);
  uint8_t* Reserve(size_t length);
  void PutRecordHead(uint64_t offset, uint64_t length, uint32_t kind);
  void TakeBuffer();     // before anything is added: the bytes of the last commit kept for its apply go
  void CloseRecord();    // the last record's bytes are all there: its checksums go into its head
  bool WriteBuffer();    // the buffer to the file at written_; it keeps its bytes
  void Drain();
  void SeedChain();

  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
  bool created_ = false;
  bool log_ = false;
  uint64_t written_ = 0;
  uint64_t fileSize_ = 0;  // log: the file's length, grown ahead so that most syncs change no size
  uint64_t slotStart_ = 0, commitStart_ = 0;
  uint64_t sequence_ = 1;
  uint64_t epochCommits_ = 0;
  CryptoPP::CRC32C crcState_;  // the chain: heads of the epoch and records, each with its bytes' checksum
  uint32_t commitCrc_ = 0;
  std::vector<uint8_t, UninitializedAllocator<uint8_t>> buffer_;
  bool recordOpen_ = false;  // the last head in the buffer waits for its checksums
  size_t openHead_ = 0;      // where that head is in the buffer
  bool kept_ = false;       // the buffer holds the last commit, written already, for ApplyLastCommit
  uint64_t keptAt_ = 0;     // the file position of its first byte
  std::vector<JournalRecord> records_;  // the current commit's
};

// kStale: the journal belongs to another state of the archive; kDamaged: a commit of it fails its checksums.
// Both leave the archive untouched and the journal beside it under its name with kStaleJournalSuffix or
// kDamagedJournalSuffix.
enum class JournalOutcome { kNone, kApplied, kDiscarded, kStale, kDamaged, kFailed };

// Applies a complete journal at `path` to the archive open at `fd` (finishing a move first), makes the archive
// durable and removes the journal. One whose commits never became whole, or whose epoch the archive has passed,
// is removed unapplied. kFailed leaves the journal in place: the archive must not be used before it applies.
JournalOutcome ApplyJournal(const std::string& path, int fd);

// Whether ApplyJournal would change the archive at `fd` (a read-only open must refuse then); reads only.
bool JournalNeedsReplay(const std::string& path, int fd);

// The commits a journal at `path` holds for the archive at `fd`, read without applying them: so that an archive
// whose file was cut off can be read as the journal would leave it, and whether anything is missing be decided
// before a replay grows the file back over the cut. Reads pass through it.
class HeldJournal {
 public:
  ~HeldJournal();
  HeldJournal(const HeldJournal&) = delete;
  HeldJournal& operator=(const HeldJournal&) = delete;
  // The bytes the records write into [offset, offset + length), over what `out` holds.
  bool CopyOver(uint64_t offset, uint8_t* out, uint64_t length) const;
  // Whether the records write every byte of [offset, offset + length).
  bool Covers(uint64_t offset, uint64_t length) const;

 private:
  friend std::unique_ptr<HeldJournal> HoldJournal(const std::string& path, int fd);
  HeldJournal() = default;
  int fd_ = -1;
  std::vector<JournalRecord> records_;
  std::vector<std::pair<uint64_t, uint64_t>> spans_;  // what the records write, merged, as [begin, end)
};

// Null unless ApplyJournal would replay commits of a log: no journal, an empty one, one of another state, a
// damaged one and a move journal give null (ApplyJournal deals with them).
std::unique_ptr<HeldJournal> HoldJournal(const std::string& path, int fd);

// The length the archive at `fd` must have for the move journal at `path` to finish: what the portions not yet
// moved are read from and what the moved ones were written to. 0 when the journal is no move of this state.
uint64_t MoveJournalNeeds(const std::string& path, int fd);

// Whether the archive's header says a journal is expected beside it (kJournalExpectedOffset).
bool JournalExpected(int fd);
// Clears that byte on the disk when it is set (before the journal goes at a clean end).
bool ClearJournalExpected(int fd);

// A new epoch begins: the journal's file is there (made when missing), then the header of the archive at `fd`
// holds `stamp`, on the disk. False (errno set) when a step failed.
bool WriteEpochStamp(const std::string& journalPath, int fd, const EpochStamp& stamp);

// Removes the journal file for good (before an archive is created anew or replaced, and at closing).
bool DiscardJournal(const std::string& path);
