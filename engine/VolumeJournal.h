#pragma once
// The redo journal kept beside an archive file (its name followed by "-journal"), so that a flush or a resize
// is all or nothing when the process dies. It holds bytes exactly as the archive will hold them: clusters
// enciphered, the header and the table as plain as the archive keeps them, so it never shows more than the
// archive does. A commit journal lists writes. A move journal describes a shift of the data area done in
// portions, the writes that finish it, and, appended as the move goes, how many portions are done.
// The archive is changed only after its journal is complete and on the disk. While the archive is open the
// journal file stays and each commit writes over the last (its blocks are reused, so making it durable costs no
// allocation); an applied journal is marked void, and one that still looks whole after a kill is harmless to
// apply again: it holds the state the archive has since its commit, and nothing written after that outside a
// commit is named by the archive's table. Opening applies a complete journal and removes the file; closing
// removes it. A move journal and a rewrite of the whole file remove it for good before they go on.
#include <crypto++/crc.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr char kJournalSuffix[] = "-journal";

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

class JournalWriter {
 public:
  // `identity`: bytes the archive's header holds for as long as the journal applies (its header IV). The file is
  // opened (made when missing) when the first bytes are written, and written over from its start.
  JournalWriter(std::string path, const std::array<uint8_t, 16>& identity, const DataAreaMove* move = nullptr);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  void AddBytes(uint64_t offset, const uint8_t* data, uint64_t length);
  void AddZeros(uint64_t offset, uint64_t length);
  void AddTruncate(uint64_t length);
  bool Commit();                          // the commit record; then the journal and its name are on the disk
  bool RecordProgress(uint64_t done);     // move journals, after Commit: portions below `done` are done

 private:
  void Put(const void* data, size_t length);
  void Drain();

  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
  bool created_ = false;
  uint64_t written_ = 0;
  CryptoPP::CRC32C crcState_;
  uint32_t commitCrc_ = 0;
  std::vector<uint8_t> buffer_;
};

enum class JournalOutcome { kNone, kApplied, kDiscarded, kFailed };

// Applies a complete journal at `path` to the archive open at `fd` (finishing a move first) and makes the
// archive durable; then marks the journal void (`keep`) or removes it. An incomplete one, or one that belongs
// to another archive, is removed unapplied. kFailed leaves the journal in place: the archive must not be used
// before it applies.
JournalOutcome ApplyJournal(const std::string& path, int fd, bool keep = false);

// Removes the journal file for good (before an archive is created anew or replaced, and at closing).
bool DiscardJournal(const std::string& path);
