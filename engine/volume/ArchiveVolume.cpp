#include "engine/volume/ArchiveVolume.h"

#include <crypto++/osrng.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "engine/base/LastError.h"
#include "engine/volume/ClusterCipherWorkers.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/VolumeJournal.h"
#include "engine/volume/VolumeRewrite.h"

namespace {

constexpr uint32_t kBatchClusters = 128;  // 2 MiB per direct transfer
constexpr size_t kSpareEntries = 64;
constexpr size_t kFreshInJournal = 256;  // up to 4 MiB of new clusters travel in the journal (one sync less)
constexpr uint32_t kFatBlockEntries = 1024;  // the table is journalled in 4 KiB blocks
constexpr uint64_t kMovePortionLimit = 16ull << 20;
constexpr uint32_t kStreamBatchClusters = 512;  // 8 MiB per streamed transfer, shared out among the cores

bool IoFailed() { return FailWithSystemError(errno); }
// A cipher that refuses leaves errno as some earlier call left it: that is no reason to give.
bool CipherFailed() {
  SetLastErrorId(kIdsCannotCreateDeposit);
  return false;
}

bool PathAndFolderWritable(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

ArchiveVolume::ArchiveVolume()
    : headerCipher(std::make_unique<ArchiveCipher>()),
      dataCipher(std::make_unique<ArchiveCipher>()),
      scratch_(kClusterSize) {}

ArchiveVolume::~ArchiveVolume() {
  CloseFile();  // an owner that forgot to close must not leave the lock behind
  DeleteArchiveCipher(headerCipher.release());
  DeleteArchiveCipher(dataCipher.release());
}

// ---- file ----

bool (*ArchiveVolume::canWrite)(const std::string& path) = PathAndFolderWritable;

bool ArchiveVolume::Writable() const {
  if (!readOnly) return true;
  SetLastErrorId(clustersPastEnd ? kIdsCutOffReadOnly : kIdsArchiveReadOnly);
  return false;
}

void ArchiveVolume::BecomeReadOnly() {
  if (readOnly) return;
  if (file >= 0 && !journalPath_.empty() && !mustReplay_ && Checkpoint()) DiscardJournal(journalPath_);
  journalPath_.clear();
  log_.reset();
  // What the open changed in memory (a raised high-water mark) stays there: nothing is written any more.
  headerDirty = superblockDirty = fatDirty = false;
  readOnly = true;
  if (file >= 0) ::flock(file, LOCK_SH | LOCK_NB);
}

bool ArchiveVolume::OpenFile(const std::string& path, bool create) {
  CloseFile();
  readOnly = false;
  clustersPastEnd = 0;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
  // Read-only media, or a folder that cannot take the journal: the archive can still be read.
  if (!create && (fd < 0 ? errno == EROFS || errno == EACCES || errno == EPERM : !canWrite(path))) {
    if (fd >= 0) ::close(fd);
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    readOnly = fd >= 0;
  }
  if (fd < 0) return false;
  // Taken before truncating, so a refused second writer never damages the archive in use.
  const std::string journal = path + kJournalSuffix;
  bool ok = ::flock(fd, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0;
  if (ok && create) ok = DiscardJournal(journal) && ::ftruncate(fd, 0) == 0;
  journalNotice = 0;
  if (ok && readOnly && JournalNeedsReplay(journal, fd)) {
    // What a journal holds is not in the file yet: read without it, the archive would look damaged.
    SetLastErrorId(kIdsJournalNeedsReplay);
    errno = EROFS;
    ok = false;
  } else if (ok && !create && !readOnly) {
    const JournalOutcome outcome = ApplyJournal(journal, fd);
    ok = outcome != JournalOutcome::kFailed;
    if (!ok) {
      struct stat st {};
      const bool plain = ::lstat(journal.c_str(), &st) == 0 && S_ISREG(st.st_mode);
      SetLastErrorId(plain ? kIdsCannotOpenArchive : kIdsJournalUnusable);
      errno = EIO;
    }
    if (outcome == JournalOutcome::kStale) journalNotice = kIdsJournalStale;
    if (outcome == JournalOutcome::kDamaged) journalNotice = kIdsJournalDamaged;
  }
  if (!ok) {
    int saved = errno;
    ::close(fd);
    readOnly = false;
    errno = saved;
    return false;
  }
  if (!readOnly) RemoveEndedRewrites(path);
  file = fd;
  isOpen = true;
  journalPath_ = readOnly ? std::string() : journal;
  unsyncedFresh_ = false;
  log_.reset();
  ForgetImaged();
  mustReplay_ = false;
  replayReasonId_ = 0;
  replayReasonError_ = 0;
  CryptoPP::AutoSeededRandomPool rng;
  do {
    rng.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(&writerId_), sizeof writerId_);
  } while (writerId_ == 0);  // 0 is the stamp of an archive no journal ever bound
  stamp_ = {};
  epochStamped_ = false;
  return true;
}

void ArchiveVolume::CloseFile() {
  // The journal goes only once the archive holds its commits on the disk, while the lock still keeps others
  // out; when that sync fails, or any change failed before, the next open replays it.
  if (file >= 0 && !journalPath_.empty() && !mustReplay_ && Checkpoint()) DiscardJournal(journalPath_);
  if (file >= 0) ::close(file);
  file = -1;
  isOpen = false;
  journalPath_.clear();
  log_.reset();
  ForgetImaged();
}

bool ArchiveVolume::Checkpoint() {
  if (Refused()) return false;
  if (!log_ || log_->EpochEmpty()) return true;
  if (!Sync()) return false;
  log_->EndEpoch();
  epochStamped_ = false;
  ForgetImaged();
  return true;
}

bool ArchiveVolume::DropJournal() {
  if (!Checkpoint()) return false;
  log_.reset();
  epochStamped_ = false;
  ForgetImaged();
  return journalPath_.empty() || DiscardJournal(journalPath_) || ChangeFailed();
}

bool ArchiveVolume::ChangeFailed() {
  // A failed write leaves unknown bytes, and after a failed sync the system may have dropped the pages it
  // could not write: a later sync that succeeds proves nothing. Only the journal can tell what the file holds.
  const bool first = !mustReplay_;
  mustReplay_ = true;
  const bool result = IoFailed();
  if (first) {
    replayReasonId_ = GetLastErrorId();
    replayReasonError_ = GetLastSystemError();
  }
  return result;
}

bool ArchiveVolume::Refused() {
  if (!mustReplay_) return false;
  SetLastErrorId(kIdsArchiveNeedsReplay);
  return true;
}

bool ArchiveVolume::StampEpoch() {
  // The file holds every earlier epoch on the disk: from here on only this epoch's commits change it, so a
  // journal that carries this stamp applies to exactly what the file holds.
  stamp_ = {writerId_, stamp_.id == writerId_ ? stamp_.generation + 1 : 1};
  uint8_t bytes[kJournalStampSize];
  stamp_.Serialize(bytes);
  if (!WriteAt(kJournalStampOffset, bytes, sizeof bytes) || !Sync()) return false;
  if (!headerStale) std::memcpy(header.reserved.data() + (kJournalStampOffset - 57), bytes, sizeof bytes);
  epochStamped_ = true;
  return true;
}

void ArchiveVolume::AdoptFile(int fd) {
  if (file >= 0) ::close(file);
  file = fd;
  isOpen = true;
  unsyncedFresh_ = false;
  log_.reset();
  ForgetImaged();
}

void ArchiveVolume::ForgetImaged() {
  for (uint32_t c : imagedList_) {
    if (c < imaged_.size()) imaged_[c] = 0;
  }
  imagedList_.clear();
}

bool ArchiveVolume::GuardDirectWrite(uint64_t offset, uint64_t length) {
  if (!log_ || log_->EpochEmpty()) return true;
  // A commit of this epoch that holds an older image of the cluster would be replayed over the new bytes, while
  // the commit naming them (if any) carries no image of them: the epoch ends first. Metadata written directly
  // ends it always.
  const uint64_t data = DataOffset();
  bool clash = offset < data;
  if (!clash && length > 0) {
    const uint64_t first = (offset - data) / kClusterSize + kFirstCluster;
    const uint64_t last = (offset + length - 1 - data) / kClusterSize + kFirstCluster;
    for (uint64_t c = first; !clash && c <= last && c < imaged_.size(); ++c) clash = imaged_[c] != 0;
  }
  return !clash || Checkpoint();
}

uint64_t ArchiveVolume::FileLength() const {
  struct stat st {};
  if (!isOpen || ::fstat(file, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool ArchiveVolume::Sync() {
  if (!isOpen) return true;
  return file_changes::Sync(file) || ChangeFailed();
}

bool ArchiveVolume::ReadAt(uint64_t offset, uint8_t* out, uint64_t length, uint64_t* got) {
  if (got) *got = 0;
  if (!isOpen) {
    std::memset(out, 0, length);
    return true;
  }
  uint64_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(file, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoFailed();
    }
    if (n == 0) break;  // past the end: zeros
    done += static_cast<uint64_t>(n);
  }
  if (done < length) std::memset(out + done, 0, length - done);
  if (got) *got = done;
  return true;
}

bool ArchiveVolume::ReadClusterImages(uint32_t first, uint32_t count, uint8_t* out) {
  const uint64_t length = static_cast<uint64_t>(count) * kClusterSize;
  uint64_t got = 0;
  if (!ReadAt(ClusterOffset(ClusterCount(), first), out, length, &got)) return false;
  // Clusters the disk's table leaves free were never written and read as zeros.
  for (uint64_t k = got / kClusterSize; isOpen && k < count; ++k) {
    if (OnDisk(first + static_cast<uint32_t>(k))) {
      SetLastErrorId(kIdsClusterPastEnd);
      return false;
    }
  }
  return true;
}

bool ArchiveVolume::WriteAt(uint64_t offset, const uint8_t* in, uint64_t length) {
  if (!isOpen) return true;
  if (!Writable() || Refused() || !GuardDirectWrite(offset, length)) return false;
  return file_changes::WriteAt(file, offset, in, length) || ChangeFailed();
}

// ---- metadata ----

void ArchiveVolume::ClearMetadata() {
  header = ArchiveHeader();
  superblock = ArchiveSuperblock();
  volumeInfo = VolumeInfo();
}

void ArchiveVolume::GetHeader(ArchiveHeader& out) {
  if (headerStale && isOpen) {
    uint8_t raw[kHeaderSize];
    if (ReadAt(0, raw, kHeaderSize)) header = ArchiveHeader::Parse(raw);
    headerStale = false;
  }
  out = header;
}

std::array<uint8_t, kHeaderSize> ArchiveVolume::HeaderBytes() {
  ArchiveHeader h;
  GetHeader(h);
  return h.Bytes();
}

void ArchiveVolume::SetHeader(const ArchiveHeader& in) {
  ArchiveHeader ignored;
  GetHeader(ignored);
  header = in;
  headerDirty = true;
}

void ArchiveVolume::SetHighWaterCluster(uint32_t n) {
  ArchiveHeader h;
  GetHeader(h);
  // A commit raises the mark from the table blocks it writes; a lowered mark needs the whole table looked at.
  if (n < h.highWaterCluster) fatDirty = true;
  h.highWaterCluster = n;
  SetHeader(h);
}

uint32_t ArchiveVolume::HighWaterCluster() {
  ArchiveHeader h;
  GetHeader(h);
  return h.highWaterCluster;
}

bool ArchiveVolume::LoadSuperblock() {
  if (!isOpen) return true;
  uint8_t raw[kSecureBlockSize];
  if (!ReadAt(kSecureBlockOffset, raw, kSecureBlockSize)) return false;
  std::vector<uint8_t> plain(headerCipher->ResultLength(kSecureBlockSize));
  if (!headerCipher->DecryptInto(raw, kSecureBlockSize, 0, plain.data())) return false;
  superblock = ArchiveSuperblock::Parse(plain.data());
  volumeInfo = VolumeInfo::Parse(plain.data() + kSuperblockSize);
  std::fill(plain.begin(), plain.end(), 0);
  superblockStale = false;
  return true;
}

bool ArchiveVolume::GetSuperblock(ArchiveSuperblock& out) {
  if (superblockStale && !LoadSuperblock()) return false;
  out = superblock;
  return true;
}

bool ArchiveVolume::SetSuperblock(const ArchiveSuperblock& in) {
  if (superblockStale && !LoadSuperblock()) return false;
  superblock = in;
  superblockDirty = true;
  return true;
}

bool ArchiveVolume::LoadFat() {
  const size_t n = fat.size();
  std::vector<uint8_t> raw(4 * n);
  if (!ReadAt(kFatOffset, raw.data(), raw.size())) return false;
  for (size_t i = 0; i < n; ++i) fat[i] = ReadLe32(raw.data() + 4 * i);
  committedFat_ = fat;
  changedBlocks_.assign((n + kFatBlockEntries - 1) / kFatBlockEntries, 0);
  fatStale = false;
  return true;
}

void ArchiveVolume::NoteTableChange(uint32_t first, uint32_t last) {
  const size_t blocks = (fat.size() + kFatBlockEntries - 1) / kFatBlockEntries;
  if (changedBlocks_.size() != blocks) {
    changedBlocks_.assign(blocks, 0);
    fatDirty = true;  // what changed before is unknown: the next commit compares the whole table
  }
  for (size_t b = first / kFatBlockEntries; b <= last / kFatBlockEntries && b < blocks; ++b) changedBlocks_[b] = 1;
}

bool ArchiveVolume::ReadFatIfStale() { return !fatStale || LoadFat(); }

bool ArchiveVolume::WriteFatImage(const std::vector<uint32_t>& image) {
  // Only the span that differs from what the file holds is written.
  size_t begin = 0, end = image.size();
  if (committedFat_.size() == image.size() && !committedFat_.empty()) {
    while (begin < end && image[begin] == committedFat_[begin]) ++begin;
    while (end > begin && image[end - 1] == committedFat_[end - 1]) --end;
    if (begin == end) return true;
  }
  std::vector<uint8_t> raw(4 * (end - begin));
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(raw.data(), image.data() + begin, raw.size());
  } else {
    for (size_t i = begin; i < end; ++i) WriteLe32(raw.data() + 4 * (i - begin), image[i]);
  }
  if (!WriteAt(kFatOffset + 4 * begin, raw.data(), raw.size())) return false;
  if (isOpen) committedFat_ = image;
  fatDirty = true;  // the table in memory may differ from the image anywhere
  return true;
}

bool ArchiveVolume::FlushMetadata() { return Commit(true); }

bool ArchiveVolume::FlushMetadataAndFat() {
  errorCode = 0;
  return Commit(false);
}

bool ArchiveVolume::EncipherSecureBlock(const ArchiveSuperblock& sb, std::vector<uint8_t>& out) {
  uint8_t plain[kSecureBlockSize] = {};
  sb.Serialize(plain);
  volumeInfo.Serialize(plain + kSuperblockSize);
  // Only the first 256 bytes are stored, also when a mode rounds its output up.
  out.resize(headerCipher->ResultLength(kSecureBlockSize));
  const bool ok = headerCipher->EncryptInto(plain, kSecureBlockSize, 0, out.data());
  std::memset(plain, 0, sizeof plain);
  return ok;
}

void ArchiveVolume::ChangedImageSpan(const CacheEntry& e, uint32_t& from, uint32_t& to) const {
  const ArchiveCipher& c = *dataCipher;
  const bool blockwise = c.key.empty() || c.mode == kCipherAes256Xts || c.mode == kCipherBlowfish64;
  constexpr uint32_t kGrain = 16;
  from = blockwise ? e.dirtyFrom / kGrain * kGrain : 0;
  to = blockwise ? std::min<uint32_t>(kClusterSize, (e.dirtyTo + kGrain - 1) / kGrain * kGrain) : kClusterSize;
}

bool ArchiveVolume::NothingToCommit() {
  if (headerDirty || superblockDirty || (!fatStale && fat != committedFat_)) return false;
  for (uint32_t c : dirtyList_) {
    if (IsCachedDirty(c)) return false;
  }
  return true;
}

bool ArchiveVolume::Commit(bool withFrees) {
  if (!isOpen) return true;
  if (readOnly) return NothingToCommit() || Writable();
  if (Refused()) return false;
  // A session that changed nothing leaves the file as it found it: no stamp, no sync.
  if (!unsyncedFresh_ && NothingToCommit()) return true;
  if (!ReadFatIfStale()) return false;
  const uint32_t n = ClusterCount();
  const bool sameSize = committedFat_.size() == n;
  const size_t blockCount = (size_t{n} + kFatBlockEntries - 1) / kFatBlockEntries;
  // A table written by hand, or resized, is compared whole; otherwise only the blocks its writers marked.
  const bool whole = fatDirty || !sameSize || changedBlocks_.size() != blockCount;
  std::vector<uint32_t> stagedBlocks;  // blocks that differ from the disk's
  std::vector<uint32_t> staged;        // their entries as the commit writes them, block after block
  uint32_t highest = 0;
  for (size_t b = 0; b < blockCount; ++b) {
    if (!whole && !changedBlocks_[b]) continue;
    const size_t at = b * kFatBlockEntries, end = std::min<size_t>(n, at + kFatBlockEntries);
    const size_t base = staged.size();
    staged.insert(staged.end(), fat.begin() + at, fat.begin() + end);
    uint32_t* s = staged.data() + base;  // entry i of the table is s[i - at]
    if (!withFrees && sameSize) {
      for (size_t i = at; i < end; ++i) {
        if (s[i - at] == kFatFree && committedFat_[i] != kFatFree) s[i - at] = committedFat_[i];
      }
    }
    for (size_t i = end; i-- > std::max<size_t>(at, kFirstCluster);) {
      if (s[i - at] != kFatFree) {
        highest = std::max<uint32_t>(highest, static_cast<uint32_t>(i));
        break;
      }
    }
    if (sameSize && std::equal(s, s + (end - at), committedFat_.begin() + at)) {
      staged.resize(base);
      continue;
    }
    stagedBlocks.push_back(static_cast<uint32_t>(b));
  }
  if (highest > HighWaterCluster()) SetHighWaterCluster(highest);

  // Clusters the disk's table does not use yet can go straight to the file; the rest only through the journal.
  std::vector<CacheEntry*> fresh, inPlace;
  std::sort(dirtyList_.begin(), dirtyList_.end());
  dirtyList_.erase(std::unique(dirtyList_.begin(), dirtyList_.end()), dirtyList_.end());
  for (uint32_t c : dirtyList_) {
    CacheEntry* e = Find(c);
    if (e && e->dirty) (OnDisk(c) ? inPlace : fresh).push_back(e);
  }
  if (fresh.size() > kFreshInJournal) {
    if (!WriteBack(fresh)) return false;
    unsyncedFresh_ = true;
    fresh.clear();
  }
  inPlace.insert(inPlace.end(), fresh.begin(), fresh.end());
  std::sort(inPlace.begin(), inPlace.end(), [](CacheEntry* a, CacheEntry* b) { return a->cluster < b->cluster; });
  // New clusters must be on the disk before a table that names them can be.
  if (unsyncedFresh_ && !Sync()) return false;
  unsyncedFresh_ = false;

  JournalWriter* journal = nullptr;
  if (!journalPath_.empty()) {
    if (!log_) log_ = std::make_unique<JournalWriter>(journalPath_);
    // A commit too large for what is left of the first slot goes to the second, unbounded one.
    const uint64_t records = inPlace.size() + stagedBlocks.size() + 4;
    const uint64_t bytes = inPlace.size() * uint64_t{kClusterSize} + 4ull * staged.size() + kHeaderSize +
                           kSecureBlockSize + 24 * records + 128;
    if (!log_->FitsInSlot(bytes) && !Checkpoint()) return false;
    if (log_->EpochEmpty() && !epochStamped_ && !StampEpoch()) return false;
    journal = log_.get();
    journal->StartCommit(stamp_);
  }
  bool any = false;
  const auto emit = [&](uint64_t offset, const uint8_t* data, uint64_t length) {
    any = true;
    if (journal) {
      journal->AddBytes(offset, data, length);
      return true;
    }
    return WriteAt(offset, data, length);
  };
  // Whatever fails from here on leaves no part of this commit in the log.
  struct RollBackUnlessDone {
    JournalWriter* journal;
    bool done = false;
    ~RollBackUnlessDone() {
      if (journal && !done) journal->RollBack();
    }
  } rollBack{journal};
  std::vector<uint8_t>& batch = writeBackBuffer_;
  // A cluster the disk holds, changed in part, needs only the changed part of its image in the log (the rest
  // enciphers as the disk has it); those are enciphered together first.
  const auto partly = [&](const CacheEntry* e) {
    uint32_t from, to;
    ChangedImageSpan(*e, from, to);
    return journal && OnDisk(e->cluster) && to - from < kClusterSize;
  };
  std::vector<CacheEntry*> partial;
  for (CacheEntry* e : inPlace) {
    if (partly(e)) partial.push_back(e);
  }
  std::vector<uint8_t>& partialImages = partialBuffer_;
  if (partialImages.size() < partial.size() * size_t{kClusterSize}) partialImages.resize(partial.size() * size_t{kClusterSize});
  for (size_t k = 0; k < partial.size(); ++k) {
    // Its blocks before the span's end encipher as they do within the whole cluster.
    uint32_t from, to;
    ChangedImageSpan(*partial[k], from, to);
    uint8_t* image = partialImages.data() + k * size_t{kClusterSize};
    if (!dataCipher->EncryptInto(partial[k]->data.get(), to, partial[k]->cluster, image)) return CipherFailed();
  }
  for (size_t i = 0, p = 0; i < inPlace.size();) {
    if (p < partial.size() && inPlace[i] == partial[p]) {
      uint32_t from, to;
      ChangedImageSpan(*inPlace[i], from, to);
      if (!emit(ClusterOffset(n, inPlace[i]->cluster) + from, partialImages.data() + p * size_t{kClusterSize} + from,
                to - from)) {
        return false;
      }
      ++p, ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < inPlace.size() && j - i < kBatchClusters && inPlace[j]->cluster == inPlace[j - 1]->cluster + 1 &&
           !(p < partial.size() && inPlace[j] == partial[p])) {
      ++j;
    }
    const uint64_t offset = ClusterOffset(n, inPlace[i]->cluster), length = (j - i) * uint64_t{kClusterSize};
    if (journal) {
      // Enciphered straight into the log's buffer.
      any = true;
      if (!EncipherEntries(inPlace.data() + i, j - i, journal->AddBytesInPlace(offset, length))) return CipherFailed();
    } else {
      batch.resize(length);
      if (!EncipherEntries(inPlace.data() + i, j - i, batch.data())) return CipherFailed();
      if (!emit(offset, batch.data(), batch.size())) return false;
    }
    i = j;
  }
  if (journal) {
    if (imaged_.size() != n) {
      ForgetImaged();
      imaged_.assign(n, 0);
    }
    for (CacheEntry* e : inPlace) {
      if (!imaged_[e->cluster]) imagedList_.push_back(e->cluster);
      imaged_[e->cluster] = 1;
    }
  }
  // Changed 4 KiB blocks of the table; neighbouring ones in one record.
  std::vector<uint8_t> raw;
  for (size_t k = 0, pos = 0; k < stagedBlocks.size();) {
    size_t j = k + 1;
    while (j < stagedBlocks.size() && stagedBlocks[j] == stagedBlocks[j - 1] + 1) ++j;
    const size_t begin = size_t{stagedBlocks[k]} * kFatBlockEntries;
    const size_t end = std::min<size_t>(n, size_t{stagedBlocks[j - 1] + 1} * kFatBlockEntries);
    // Of a table the disk holds at this size, only the entries from the first to the last that differ.
    size_t lo = 0, hi = end - begin;
    if (sameSize) {
      while (lo < hi && staged[pos + lo] == committedFat_[begin + lo]) ++lo;
      while (hi > lo && staged[pos + hi - 1] == committedFat_[begin + hi - 1]) --hi;
    }
    raw.resize(4 * (hi - lo));
    for (size_t i = lo; i < hi; ++i) WriteLe32(raw.data() + 4 * (i - lo), staged[pos + i]);
    if (hi > lo && !emit(kFatOffset + 4ull * (begin + lo), raw.data(), raw.size())) return false;
    pos += end - begin;
    k = j;
  }
  if (headerDirty) {
    std::array<uint8_t, kHeaderSize> bytes = header.Bytes();
    // Whatever header was set, the stamp stays the one the journal's epoch carries.
    if (journal) stamp_.Serialize(bytes.data() + kJournalStampOffset);
    if (!emit(0, bytes.data(), kHeaderSize)) return false;
  }
  if (superblockDirty) {
    std::vector<uint8_t> enc;
    if (!EncipherSecureBlock(superblock, enc)) return CipherFailed();
    if (!emit(kSecureBlockOffset, enc.data(), kSecureBlockSize)) return false;
  }
  if (journal && any) {
    if (!journal->Commit()) return ChangeFailed();
    rollBack.done = true;
    // Durable from here on, in the log; the archive's own sync waits for the checkpoint.
    if (!journal->ApplyLastCommit(file)) return ChangeFailed();
    if (journal->EpochBytes() >= journalEpochBytes && !Checkpoint()) return false;
  }
  for (CacheEntry* e : inPlace) e->dirty = false;
  dirtyList_.clear();  // every dirty cluster was in it, and none is dirty now
  if (!sameSize) committedFat_.assign(n, kFatFree);
  for (size_t k = 0, pos = 0; k < stagedBlocks.size(); ++k) {
    const size_t at = size_t{stagedBlocks[k]} * kFatBlockEntries, end = std::min<size_t>(n, at + kFatBlockEntries);
    std::copy(staged.begin() + pos, staged.begin() + pos + (end - at), committedFat_.begin() + at);
    pos += end - at;
  }
  // Frees held back keep their blocks marked, so that a later commit with frees finds them.
  std::vector<uint8_t> marked(blockCount, 0);
  for (size_t b = 0; b < blockCount; ++b) {
    if (!whole && !changedBlocks_[b]) continue;
    const size_t at = b * kFatBlockEntries, end = std::min<size_t>(n, at + kFatBlockEntries);
    marked[b] = !std::equal(fat.begin() + at, fat.begin() + end, committedFat_.begin() + at);
  }
  changedBlocks_ = std::move(marked);
  fatDirty = false;
  headerDirty = superblockDirty = false;
  return true;
}

bool ArchiveVolume::Format(uint64_t requestedSize) {
  ClearMetadata();
  const uint32_t n = CapacityFromSize(requestedSize);
  if (n < 3) return false;
  CryptoPP::AutoSeededRandomPool rng;
  std::array<uint8_t, 16> headerIv{}, dataIv{};
  rng.GenerateBlock(headerIv.data(), headerIv.size());
  rng.GenerateBlock(dataIv.data(), dataIv.size());
  headerStale = superblockStale = fatStale = false;
  SetHeader(FreshHeader(headerIv));
  SetSuperblock(FreshSuperblock(n, dataIv));
  volumeInfo = FreshVolumeInfo(DrawVolumeSerial());
  fat.assign(n, 0);
  committedFat_.clear();  // the file holds no table yet: the first write is a whole one
  fatDirty = true;
  return true;
}

bool ArchiveVolume::TruncateFile(uint64_t count) {
  if (!isOpen) return true;
  if (!Writable()) return false;
  uint64_t length = FileLength();
  if (length < count || Refused()) return false;
  return file_changes::Truncate(file, length - count) || ChangeFailed();
}

bool ArchiveVolume::TruncateTo(uint64_t length) {
  if (!isOpen || FileLength() <= length) return true;
  if (!Writable() || Refused()) return false;
  return file_changes::Truncate(file, length) || ChangeFailed();
}

// ---- cluster table ----

bool ArchiveVolume::CheckRuns(const ClusterRuns& runs) const {
  for (const ClusterRun& r : runs) {
    if (r.first < kFirstCluster || r.last < r.first || r.last >= ClusterCount()) return false;
  }
  return true;
}

bool ArchiveVolume::FreeRun(const ClusterRun& run) {
  if (!Writable() || !ReadFatIfStale() || !CheckRuns({run})) return false;
  std::fill(fat.begin() + run.first, fat.begin() + run.last + 1, kFatFree);
  NoteTableChange(run.first, run.last);
  return true;
}

bool ArchiveVolume::LinkRange(uint32_t first, uint32_t last) { return LinkRuns({{first, last}}); }

bool ArchiveVolume::LinkRuns(const ClusterRuns& runs) {
  if (!Writable() || !ReadFatIfStale() || !CheckRuns(runs)) return false;
  for (size_t k = 0; k < runs.size(); ++k) {
    const ClusterRun& r = runs[k];
    for (uint32_t i = r.first; i < r.last; ++i) fat[i] = i + 1;
    fat[r.last] = k + 1 < runs.size() ? runs[k + 1].first : kFatEndOfChain;
    NoteTableChange(r.first, r.last);
  }
  return true;
}

uint64_t ArchiveVolume::ChainToRuns(uint32_t first, ClusterRuns& out, bool* damaged) {
  out.clear();
  if (damaged) *damaged = false;
  if (!ReadFatIfStale()) {
    if (damaged) *damaged = true;
    return 0;
  }
  const uint32_t n = ClusterCount();
  if (!IsCluster(first)) {
    if (damaged && first != 0) *damaged = true;
    return 0;
  }
  ClusterRun run{first, first};
  uint32_t current = first;
  uint64_t steps = 0;
  while (true) {
    const uint32_t next = fat[current];
    if (next == kFatEndOfChain) {
      out.push_back(run);
      break;
    }
    if (next == kFatFree) break;
    if (next >= n || ++steps >= n) {  // outside the table, or more links than clusters: a loop
      if (damaged) *damaged = true;
      break;
    }
    if (next == current + 1) {
      run.last = next;
    } else {
      out.push_back(run);
      run = {next, next};
    }
    current = next;
  }
  return RunsByteSize(out);
}

bool ArchiveVolume::BuildReverseFat(std::vector<ReverseFatEntry>& out) {
  if (!ReadFatIfStale()) return false;
  try {
    out.assign(ClusterCount(), ReverseFatEntry{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  const uint32_t n = ClusterCount();
  const uint32_t high = std::min<uint32_t>(HighWaterCluster(), n ? n - 1 : 0);
  for (uint32_t i = kFirstCluster; i <= high; ++i) {
    const uint32_t e = fat[i];
    if (e > kFatEndOfChain && e < n) {
      out[i].next = e;
      out[e].previous = i;
    }
  }
  return true;
}

void ArchiveVolume::CollectUsedAndFreeRuns(ClusterRuns& freeRuns, ClusterRuns& usedRuns) {
  freeRuns.clear();
  usedRuns.clear();
  if (!ReadFatIfStale() || ClusterCount() <= kFirstCluster) return;
  const uint32_t high = std::min<uint32_t>(HighWaterCluster(), ClusterCount() - 1);
  for (uint32_t i = kFirstCluster; i <= high; ++i) {
    const bool used = fat[i] != kFatFree;
    ClusterRuns& list = used ? usedRuns : freeRuns;
    if (!list.empty() && list.back().last == i - 1 && (i == kFirstCluster || (fat[i - 1] != kFatFree) == used)) {
      list.back().last = i;
    } else {
      list.push_back({i, i});
    }
  }
}

// ---- cache ----

ArchiveVolume::CacheEntry* ArchiveVolume::Find(uint32_t n) {
  auto it = cache_.find(n);
  return it == cache_.end() ? nullptr : it->second.get();
}

bool ArchiveVolume::IsCachedDirty(uint32_t n) const {
  auto it = cache_.find(n);
  return it != cache_.end() && it->second->dirty;
}

void ArchiveVolume::Unlink(CacheEntry* e) {
  (e->prev ? e->prev->next : lruHead_) = e->next;
  (e->next ? e->next->prev : lruTail_) = e->prev;
  e->prev = e->next = nullptr;
}

void ArchiveVolume::Touch(CacheEntry* e) {
  if (lruTail_ == e) return;
  Unlink(e);
  e->prev = lruTail_;
  (lruTail_ ? lruTail_->next : lruHead_) = e;
  lruTail_ = e;
}

void ArchiveVolume::Remove(CacheEntry* e) {
  Unlink(e);
  auto it = cache_.find(e->cluster);
  if (spare_.size() < kSpareEntries) spare_.push_back(std::move(it->second));
  cache_.erase(it);
}

ArchiveVolume::CacheEntry* ArchiveVolume::Insert(uint32_t n) {
  if (cache_.size() >= kClusterCacheCapacity && !EvictCluster()) return nullptr;
  std::unique_ptr<CacheEntry> entry;
  if (!spare_.empty()) {
    entry = std::move(spare_.back());
    spare_.pop_back();
  } else {
    entry = std::make_unique<CacheEntry>();
    entry->data = std::make_unique_for_overwrite<uint8_t[]>(kClusterSize);
  }
  entry->cluster = n;
  entry->dirty = false;
  CacheEntry* e = entry.get();
  cache_.emplace(n, std::move(entry));
  e->prev = lruTail_;
  (lruTail_ ? lruTail_->next : lruHead_) = e;
  lruTail_ = e;
  return e;
}

bool ArchiveVolume::EncipherTo(const uint8_t* plain, uint32_t n, uint8_t* out) {
  return dataCipher->EncryptInto(plain, kClusterSize, n, out);
}

bool ArchiveVolume::DecipherCluster(const uint8_t* raw, uint32_t n, uint8_t* out) {
  return dataCipher->DecryptInto(raw, kClusterSize, n, out);
}

bool ArchiveVolume::CipherClusters(bool encrypt, uint32_t count, const ClusterPlace& place) {
  if (!workers_) workers_ = std::make_unique<ClusterCipherWorkers>();
  return workers_->Run(*dataCipher, count, [&](ArchiveCipher& cipher, uint32_t begin, uint32_t end) {
    for (uint32_t k = begin; k < end; ++k) {
      const uint8_t* in = nullptr;
      uint8_t* out = nullptr;
      uint32_t sector = 0;
      place(k, in, out, sector);
      if (!(encrypt ? cipher.EncryptInto(in, kClusterSize, sector, out)
                    : cipher.DecryptInto(in, kClusterSize, sector, out))) {
        return false;
      }
    }
    return true;
  });
}

bool ArchiveVolume::EncipherEntries(CacheEntry* const* entries, size_t count, uint8_t* out) {
  return CipherClusters(true, static_cast<uint32_t>(count),
                        [&](uint32_t k, const uint8_t*& in, uint8_t*& to, uint32_t& sector) {
                          in = entries[k]->data.get();
                          to = out + static_cast<size_t>(k) * kClusterSize;
                          sector = entries[k]->cluster;
                        });
}

bool ArchiveVolume::CipherRange(bool encrypt, const uint8_t* in, uint8_t* out, uint32_t first, uint32_t count) {
  return CipherClusters(encrypt, count, [&](uint32_t k, const uint8_t*& from, uint8_t*& to, uint32_t& sector) {
    from = in + static_cast<size_t>(k) * kClusterSize;
    to = out + static_cast<size_t>(k) * kClusterSize;
    sector = first + k;
  });
}

bool ArchiveVolume::WriteClusterRaw(const uint8_t* enciphered, uint32_t n) {
  if (!IsCluster(n)) return false;
  return WriteAt(ClusterOffset(ClusterCount(), n), enciphered, kClusterSize);
}

bool ArchiveVolume::LoadCluster(uint32_t n) {
  if (!IsCluster(n)) return false;
  if (Find(n)) return true;
  CacheEntry* e = Insert(n);  // may evict, which uses the scratch buffer
  if (!e) return false;
  if (!ReadClusterImages(n, 1, scratch_.data()) || !DecipherCluster(scratch_.data(), n, e->data.get())) {
    Remove(e);
    return false;
  }
  return true;
}

bool ArchiveVolume::ReadClusterCached(uint8_t* out, uint32_t n) {
  if (!LoadCluster(n)) return false;
  CacheEntry* e = Find(n);
  std::memcpy(out, e->data.get(), kClusterSize);
  Touch(e);
  return true;
}

bool ArchiveVolume::WriteClusterCached(const uint8_t* in, uint32_t n) {
  if (!IsCluster(n) || !Writable()) return false;
  CacheEntry* e = Find(n);
  // A whole-cluster write replaces the old content entirely, so a miss need not read it.
  if (!e && !(e = Insert(n))) return false;
  std::memcpy(e->data.get(), in, kClusterSize);
  MarkDirty(e, 0, kClusterSize);
  Touch(e);
  return true;
}

bool ArchiveVolume::FlushCluster(uint32_t n) {
  CacheEntry* e = Find(n);
  if (!e || !e->dirty) return true;
  if (OnDisk(n)) return Commit(false);  // an overwrite in place is never done alone
  if (!EncipherTo(e->data.get(), n, scratch_.data()) || !WriteClusterRaw(scratch_.data(), n)) return false;
  e->dirty = false;
  unsyncedFresh_ = true;
  return true;
}

bool ArchiveVolume::EvictCluster() {
  CacheEntry* e = lruHead_;
  if (!e) return true;
  if (e->dirty && OnDisk(e->cluster)) {
    // A cluster in use on the disk is overwritten only together with everything pending.
    if (!Commit(false)) return false;
  } else if (e->dirty) {
    // Sequential writes leave the next least recently used clusters dirty and adjacent: written back together
    // (and kept cached, clean), they cost one write instead of one each.
    std::vector<CacheEntry*> run{e};
    for (CacheEntry* next = e->next; next && run.size() < kBatchClusters && next->dirty && !OnDisk(next->cluster) &&
                                     next->cluster == run.back()->cluster + 1;
         next = next->next) {
      run.push_back(next);
    }
    // A dirty cluster that cannot be written stays cached: its data is never dropped silently.
    if (!WriteBack(run)) return false;
    unsyncedFresh_ = true;
  }
  Remove(e);
  return true;
}

bool ArchiveVolume::LoadClusters(uint32_t first, uint32_t last) {
  // Misses in a range are read with one transfer per stretch of uncached clusters.
  std::vector<uint8_t>& batch = loadBuffer_;
  for (uint32_t n = first; n <= last;) {
    if (Find(n)) {
      ++n;
      continue;
    }
    uint32_t end = n;
    while (end < last && end - n + 1 < kBatchClusters && !Find(end + 1)) ++end;
    const uint32_t count = end - n + 1;
    if (count == 1) {
      if (!LoadCluster(n)) return false;
      ++n;
      continue;
    }
    batch.resize(static_cast<size_t>(count) * kClusterSize);
    if (!ReadClusterImages(n, count, batch.data())) return false;
    std::vector<CacheEntry*> entries;
    entries.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
      CacheEntry* e = Insert(n + k);
      if (!e) break;
      entries.push_back(e);
    }
    const bool deciphered =
        entries.size() == count &&
        CipherClusters(false, count, [&](uint32_t k, const uint8_t*& in, uint8_t*& out, uint32_t& sector) {
          in = batch.data() + static_cast<size_t>(k) * kClusterSize;
          out = entries[k]->data.get();
          sector = n + k;
        });
    if (!deciphered) {
      for (CacheEntry* e : entries) Remove(e);
      return false;
    }
    n = end + 1;
  }
  return true;
}

bool ArchiveVolume::WriteBack(std::vector<CacheEntry*>& dirty) {
  std::sort(dirty.begin(), dirty.end(), [](CacheEntry* a, CacheEntry* b) { return a->cluster < b->cluster; });
  std::vector<uint8_t>& batch = writeBackBuffer_;
  size_t i = 0;
  while (i < dirty.size()) {
    size_t j = i + 1;
    while (j < dirty.size() && j - i < kBatchClusters && dirty[j]->cluster == dirty[j - 1]->cluster + 1) ++j;
    batch.resize((j - i) * kClusterSize);
    if (!EncipherEntries(dirty.data() + i, j - i, batch.data())) return false;
    if (!WriteAt(ClusterOffset(ClusterCount(), dirty[i]->cluster), batch.data(), batch.size())) return false;
    for (size_t k = i; k < j; ++k) dirty[k]->dirty = false;
    i = j;
  }
  return true;
}

bool ArchiveVolume::FlushCache() {
  // Direct transfers call this every time: without a dirty cluster there is no commit (and header blocks set
  // ahead of a rewrite stay unwritten).
  bool pending = false;
  for (size_t i = 0; !pending && i < dirtyList_.size(); ++i) pending = IsCachedDirty(dirtyList_[i]);
  if (pending && !Commit(false)) return false;
  while (lruHead_) Remove(lruHead_);
  dirtyList_.clear();
  return true;
}

void ArchiveVolume::DiscardCache() {
  while (lruHead_) Remove(lruHead_);
  dirtyList_.clear();
  spare_.clear();
}

void ArchiveVolume::DropCachedCluster(uint32_t n) {
  if (CacheEntry* e = Find(n)) Remove(e);
}

bool ArchiveVolume::ReadClustersDirect(uint32_t first, uint32_t count, uint8_t* out) {
  if (!IsCluster(first) || !IsCluster(first + count - 1)) return false;
  if (!ReadClusterImages(first, count, out)) return false;
  return CipherRange(false, out, out, first, count);
}

bool ArchiveVolume::WriteClustersDirect(uint32_t first, uint32_t count, const uint8_t* plain) {
  if (!IsCluster(first) || !IsCluster(first + count - 1)) return false;
  std::vector<uint8_t>& batch = directBuffer_;
  batch.resize(static_cast<size_t>(std::min(count, kStreamBatchClusters)) * kClusterSize);
  for (uint32_t done = 0; done < count;) {
    const uint32_t step = std::min(count - done, kStreamBatchClusters);
    if (!CipherRange(true, plain + static_cast<size_t>(done) * kClusterSize, batch.data(), first + done, step)) {
      return false;
    }
    if (!WriteAt(ClusterOffset(ClusterCount(), first + done), batch.data(), static_cast<uint64_t>(step) * kClusterSize)) {
      return false;
    }
    done += step;
  }
  return true;
}

bool ArchiveVolume::ReadClusterDirect(uint8_t* out, uint32_t n) {
  return FlushCache() && ReadClustersDirect(n, 1, out);
}

// ---- byte ranges ----

bool ArchiveVolume::ClusterSpan(uint64_t offset, uint64_t length, uint32_t& first, uint32_t& last) const {
  const uint64_t d = DataOffset();
  if (length == 0 || offset < d) return false;
  const uint64_t a = (offset - d) / kClusterSize + kFirstCluster;
  const uint64_t b = (offset + length - 1 - d) / kClusterSize + kFirstCluster;
  if (b >= ClusterCount()) return false;
  first = static_cast<uint32_t>(a);
  last = static_cast<uint32_t>(b);
  return true;
}

bool ArchiveVolume::ReadBytesCached(uint64_t offset, uint8_t* out, uint64_t length) {
  if (length == 0) return true;
  uint32_t first, last;
  if (!ClusterSpan(offset, length, first, last)) return false;
  uint64_t pos = offset;
  for (uint32_t n = first; n <= last; ++n) {
    const uint64_t start = ClusterOffset(ClusterCount(), n);
    const uint64_t from = pos - start;
    const uint64_t take = std::min<uint64_t>(kClusterSize - from, offset + length - pos);
    CacheEntry* e = Find(n);
    if (!e) {
      // Never more than the cache holds at once, so a loaded cluster is not evicted before it is copied.
      if (!LoadClusters(n, std::min<uint32_t>(last, n + kBatchClusters - 1))) return false;
      e = Find(n);
    }
    std::memcpy(out + (pos - offset), e->data.get() + from, take);
    Touch(e);
    pos += take;
  }
  return true;
}

bool ArchiveVolume::ReadBytes(uint64_t offset, uint8_t* out, uint64_t length) {
  if (length == 0) return true;
  uint32_t first, last;
  if (!ClusterSpan(offset, length, first, last) || !FlushCache()) return false;
  std::vector<uint8_t>& batch = rangeBuffer_;
  uint64_t pos = offset;
  for (uint32_t n = first; n <= last;) {
    const uint32_t step = std::min(last - n + 1, kBatchClusters);
    batch.resize(static_cast<size_t>(step) * kClusterSize);
    if (!ReadClustersDirect(n, step, batch.data())) return false;
    const uint64_t from = pos - ClusterOffset(ClusterCount(), n);
    const uint64_t take = std::min<uint64_t>(batch.size() - from, offset + length - pos);
    std::memcpy(out + (pos - offset), batch.data() + from, take);
    pos += take;
    n += step;
  }
  return true;
}

bool ArchiveVolume::WriteBytesCached(uint64_t offset, const uint8_t* in, uint64_t length, bool onlyChanges) {
  if (length == 0) return true;
  if (!Writable()) return false;
  uint32_t first, last;
  if (!ClusterSpan(offset, length, first, last)) return false;
  uint64_t pos = offset;
  for (uint32_t n = first; n <= last; ++n) {
    const uint64_t start = ClusterOffset(ClusterCount(), n);
    const uint64_t from = pos - start;
    const uint64_t take = std::min<uint64_t>(kClusterSize - from, offset + length - pos);
    CacheEntry* same = onlyChanges ? Find(n) : nullptr;
    if (same && std::memcmp(same->data.get() + from, in + (pos - offset), take) == 0) {
      Touch(same);
    } else if (take == kClusterSize) {
      if (!WriteClusterCached(in + (pos - offset), n)) return false;
    } else {
      if (!LoadCluster(n)) return false;
      CacheEntry* e = Find(n);
      if (!onlyChanges || std::memcmp(e->data.get() + from, in + (pos - offset), take) != 0) {
        std::memcpy(e->data.get() + from, in + (pos - offset), take);
        MarkDirty(e, static_cast<uint32_t>(from), static_cast<uint32_t>(from + take));
      }
      Touch(e);
    }
    pos += take;
  }
  return true;
}

bool ArchiveVolume::WriteBytes(uint64_t offset, const uint8_t* in, uint64_t length) {
  if (length == 0) return true;
  uint32_t first, last;
  if (!ClusterSpan(offset, length, first, last) || !FlushCache()) return false;
  std::vector<uint8_t>& batch = rangeBuffer_;
  uint64_t pos = offset;
  for (uint32_t n = first; n <= last;) {
    const uint32_t step = std::min(last - n + 1, kBatchClusters);
    batch.resize(static_cast<size_t>(step) * kClusterSize);
    const uint64_t from = pos - ClusterOffset(ClusterCount(), n);
    const uint64_t take = std::min<uint64_t>(batch.size() - from, offset + length - pos);
    // Partly covered clusters at either end keep their other bytes.
    if (from != 0 && !ReadClustersDirect(n, 1, batch.data())) return false;
    if ((from + take) % kClusterSize != 0) {
      const uint32_t lastInStep = static_cast<uint32_t>((from + take - 1) / kClusterSize);
      if (!(lastInStep == 0 && from != 0) &&
          !ReadClustersDirect(n + lastInStep, 1, batch.data() + static_cast<size_t>(lastInStep) * kClusterSize)) {
        return false;
      }
    }
    std::memcpy(batch.data() + from, in + (pos - offset), take);
    const uint32_t written = static_cast<uint32_t>((from + take + kClusterSize - 1) / kClusterSize);
    if (!WriteClustersDirect(n, written, batch.data())) return false;
    pos += take;
    n += step;
  }
  return true;
}

// ---- chains ----

bool ArchiveVolume::WriteRunsAt(const ClusterRuns& runs, uint64_t chainOffset, const uint8_t* in, uint64_t length,
                                bool direct, bool onlyChanges) {
  if (length == 0) return true;
  if (!CheckRuns(runs) || chainOffset + length > RunsByteSize(runs) || chainOffset + length < chainOffset) return false;
  uint64_t runStart = 0;
  for (const ClusterRun& r : runs) {
    const uint64_t runEnd = runStart + r.ByteSize();
    const uint64_t a = std::max(runStart, chainOffset);
    const uint64_t b = std::min(runEnd, chainOffset + length);
    if (a < b) {
      const uint64_t fileOffset = ClusterOffset(ClusterCount(), r.first) + (a - runStart);
      const uint8_t* src = in + (a - chainOffset);
      if (!(direct ? WriteBytes(fileOffset, src, b - a) : WriteBytesCached(fileOffset, src, b - a, onlyChanges))) {
        return false;
      }
    }
    runStart = runEnd;
    if (runStart >= chainOffset + length) break;
  }
  return true;
}

namespace {

bool WriteChainPadded(ArchiveVolume& v, const uint8_t* in, uint64_t length, const ClusterRuns& runs, bool direct) {
  const uint64_t capacity = RunsByteSize(runs);
  if (length > capacity) return false;
  if (!v.WriteRunsAt(runs, 0, in, length, direct, !direct)) return false;
  static const std::vector<uint8_t> zeros(kBatchClusters * kClusterSize, 0);
  for (uint64_t at = length; at < capacity;) {
    const uint64_t step = std::min<uint64_t>(capacity - at, zeros.size());
    if (!v.WriteRunsAt(runs, at, zeros.data(), step, direct, !direct)) return false;
    at += step;
  }
  return true;
}

}  // namespace

bool ArchiveVolume::WriteRuns(const uint8_t* in, uint64_t length, const ClusterRuns& runs) {
  errorCode = 0;
  return WriteChainPadded(*this, in, length, runs, false);
}

bool ArchiveVolume::WriteRunsDirect(const uint8_t* in, uint64_t length, const ClusterRuns& runs) {
  errorCode = 0;
  return WriteChainPadded(*this, in, length, runs, true);
}

bool ArchiveVolume::WriteWholeRuns(const uint8_t* in, const ClusterRuns& runs) {
  errorCode = 0;
  return WriteRunsAt(runs, 0, in, RunsByteSize(runs), false);
}

bool ArchiveVolume::WriteWholeRunsDirect(const uint8_t* in, const ClusterRuns& runs) {
  errorCode = 0;
  return WriteRunsAt(runs, 0, in, RunsByteSize(runs), true);
}

namespace {

uint64_t ReadChain(ArchiveVolume& v, const ClusterRuns& runs, uint8_t* out, uint64_t count, uint64_t offset,
                   bool* ok, bool direct) {
  if (ok) *ok = true;
  const uint64_t capacity = RunsByteSize(runs);
  if (offset >= capacity) return 0;
  const uint64_t total = count == 0 ? capacity - offset : std::min(count, capacity - offset);
  uint64_t runStart = 0;
  for (const ClusterRun& r : runs) {
    const uint64_t runEnd = runStart + r.ByteSize();
    const uint64_t a = std::max(runStart, offset);
    const uint64_t b = std::min(runEnd, offset + total);
    if (a < b) {
      const uint64_t fileOffset = ClusterOffset(v.ClusterCount(), r.first) + (a - runStart);
      uint8_t* dst = out + (a - offset);
      if (!(direct ? v.ReadBytes(fileOffset, dst, b - a) : v.ReadBytesCached(fileOffset, dst, b - a))) {
        if (ok) *ok = false;
        return 0;
      }
    }
    runStart = runEnd;
    if (runStart >= offset + total) break;
  }
  return total;
}

}  // namespace

uint64_t ArchiveVolume::ReadRuns(const ClusterRuns& runs, uint8_t* out, uint64_t count, uint64_t offset, bool* ok) {
  if (!CheckRuns(runs)) {
    if (ok) *ok = false;
    return 0;
  }
  return ReadChain(*this, runs, out, count, offset, ok, false);
}

uint64_t ArchiveVolume::ReadRunsDirect(const ClusterRuns& runs, uint8_t* out, uint64_t count, uint64_t offset,
                                       bool* ok) {
  if (!CheckRuns(runs)) {
    if (ok) *ok = false;
    return 0;
  }
  return ReadChain(*this, runs, out, count, offset, ok, true);
}

namespace {

// Calls `visit(cluster, from, take, at)` for every cluster the chain's bytes [offset, offset + length) touch, in
// chain order: `from` and `take` are the bytes within the cluster, `at` their place in the caller's buffer.
template <class Visit>
bool VisitChainClusters(const ClusterRuns& runs, uint64_t offset, uint64_t length, Visit&& visit) {
  const uint64_t end = offset + length;
  uint64_t runStart = 0;
  for (const ClusterRun& r : runs) {
    const uint64_t runEnd = runStart + r.ByteSize();
    for (uint64_t pos = std::max(runStart, offset); pos < std::min(runEnd, end);) {
      const uint64_t inRun = pos - runStart;
      const uint64_t from = inRun % kClusterSize;
      const uint64_t take = std::min<uint64_t>(kClusterSize - from, end - pos);
      if (!visit(r.first + static_cast<uint32_t>(inRun / kClusterSize), from, take, pos - offset)) return false;
      pos += take;
    }
    runStart = runEnd;
    if (runStart >= end) break;
  }
  return true;
}

}  // namespace

bool ArchiveVolume::WriteFreshClusters(uint32_t first, uint32_t count, const uint8_t* plain) {
  // A cached copy would be older than what is written now.
  if (!cache_.empty()) {
    for (uint32_t k = 0; k < count; ++k) DropCachedCluster(first + k);
  }
  unsyncedFresh_ = true;
  if (!WriteClustersDirect(first, count, plain)) return false;
  // Writeback starts now rather than all at the commit's sync.
  if (isOpen) {
    ::sync_file_range(file, static_cast<off_t>(ClusterOffset(ClusterCount(), first)),
                      static_cast<off_t>(static_cast<uint64_t>(count) * kClusterSize), SYNC_FILE_RANGE_WRITE);
  }
  return true;
}

bool ArchiveVolume::StreamRunsOut(const ClusterRuns& runs, uint64_t chainOffset, const uint8_t* in, uint64_t length) {
  if (length == 0) return true;
  if (chainOffset % kClusterSize != 0 || length % kClusterSize != 0 || !CheckRuns(runs) ||
      chainOffset + length > RunsByteSize(runs) || chainOffset + length < chainOffset) {
    return false;
  }
  // Consecutive fresh clusters go out together.
  uint32_t first = 0, count = 0;
  const uint8_t* from = nullptr;
  const auto flush = [&] {
    const bool ok = count == 0 || WriteFreshClusters(first, count, from);
    count = 0;
    return ok;
  };
  const bool ok = VisitChainClusters(runs, chainOffset, length, [&](uint32_t n, uint64_t, uint64_t, uint64_t at) {
    if (OnDisk(n)) return flush() && WriteClusterCached(in + at, n);
    if (count != 0 && n == first + count) {
      ++count;
      return true;
    }
    if (!flush()) return false;
    first = n, count = 1, from = in + at;
    return true;
  });
  return ok && flush();
}

bool ArchiveVolume::StreamRunsIn(const ClusterRuns& runs, uint64_t chainOffset, uint8_t* out, uint64_t length) {
  if (length == 0) return true;
  if (!CheckRuns(runs) || chainOffset + length > RunsByteSize(runs) || chainOffset + length < chainOffset) {
    return false;
  }
  // Whole uncached clusters are read straight into the caller's buffer, consecutive ones in one transfer.
  uint32_t first = 0, count = 0;
  uint8_t* to = nullptr;
  const auto flush = [&] {
    const bool ok = count == 0 || ReadClustersDirect(first, count, to);
    count = 0;
    return ok;
  };
  const bool ok = VisitChainClusters(runs, chainOffset, length, [&](uint32_t n, uint64_t from, uint64_t take,
                                                                    uint64_t at) {
    if (const CacheEntry* e = Find(n)) {
      if (!flush()) return false;
      std::memcpy(out + at, e->data.get() + from, take);
      return true;
    }
    if (take < kClusterSize) {
      if (!flush() || !ReadClustersDirect(n, 1, scratch_.data())) return false;
      std::memcpy(out + at, scratch_.data() + from, take);
      return true;
    }
    if (count != 0 && n == first + count && count < kStreamBatchClusters) {
      ++count;
      return true;
    }
    if (!flush()) return false;
    first = n, count = 1, to = out + at;
    return true;
  });
  return ok && flush();
}

// ---- resize ----

bool ArchiveVolume::MoveDataArea(uint32_t newCount) {
  // Everything up to the highest cluster in use moves, measured on the table as well as the header, so a
  // high-water mark that lags behind never leaves clusters behind.
  const uint32_t count = ClusterCount();
  uint32_t high = std::min<uint32_t>(HighWaterCluster(), count - 1);
  for (uint32_t i = count; i-- > high + 1;) {
    if (fat[i] != kFatFree || OnDisk(i)) {
      high = i;
      break;
    }
  }
  DataAreaMove move;
  move.from = DataOffset();
  move.to = DataAreaOffset(newCount);
  const uint64_t fileLength = FileLength();
  const uint64_t used = high >= kFirstCluster ? static_cast<uint64_t>(high - 1) * kClusterSize : 0;
  move.length = fileLength > move.from ? std::min(used, fileLength - move.from) : 0;  // the rest reads as zeros
  move.portion = std::min(move.to > move.from ? move.to - move.from : move.from - move.to, kMovePortionLimit);

  // What finishes the move: the table's new entries free, the new count, a shorter file when shrinking.
  ArchiveSuperblock sb;
  if (!GetSuperblock(sb)) return false;
  sb.clusterCount = newCount;
  std::vector<uint8_t> enc;
  if (!EncipherSecureBlock(sb, enc)) return CipherFailed();

  if (journalPath_.empty()) {  // a file that is not the archive yet: nobody opens it halfway
    if (!RunMove(file, move, 0, [](uint64_t) { return true; })) return ChangeFailed();
    if (newCount > count) {
      const std::vector<uint8_t> zeros(4ull * (newCount - count), 0);
      if (!WriteAt(kFatOffset + 4ull * count, zeros.data(), zeros.size())) return false;
    }
    if (!WriteAt(kSecureBlockOffset, enc.data(), kSecureBlockSize)) return false;
    return move.to > move.from || TruncateTo(move.to + move.length);
  }
  // A move journal is never written over a commit journal: whatever that one held is in the file already.
  if (!DropJournal() || !StampEpoch()) return false;
  epochStamped_ = false;  // the log that follows the move starts an epoch of its own
  JournalWriter journal(journalPath_, stamp_, &move);
  if (newCount > count) journal.AddZeros(kFatOffset + 4ull * count, 4ull * (newCount - count));
  journal.AddBytes(kSecureBlockOffset, enc.data(), kSecureBlockSize);
  if (move.to < move.from) journal.AddTruncate(move.to + move.length);
  if (!journal.Commit()) return ChangeFailed();
  if (!RunMove(file, move, 0, [&](uint64_t done) { return journal.RecordProgress(done); })) return ChangeFailed();
  return ApplyJournal(journalPath_, file) == JournalOutcome::kApplied || file_changes::Stopped() || ChangeFailed();
}

bool ArchiveVolume::Resize(uint64_t requestedSize) {
  errorCode = 0;
  if (!Writable() || Refused()) return false;
  if (!ReadFatIfStale()) return false;
  const uint32_t newCount = CapacityFromSize(requestedSize);
  const uint32_t count = ClusterCount();
  if (newCount == count) return true;
  if (newCount < 3 || (newCount < count && newCount < static_cast<uint64_t>(HighWaterCluster()) + 1)) return false;
  if (newCount < count) {
    for (uint32_t i = newCount; i < count; ++i) {
      if (fat[i] != kFatFree || OnDisk(i)) return false;  // a used cluster above a lagging high-water mark
    }
  }
  // The move starts from a state the file holds whole; frees wait for the listings that drop them.
  if (!Commit(false)) return false;
  if (!MoveDataArea(newCount)) return false;
  superblock.clusterCount = newCount;
  fat.resize(newCount, kFatFree);
  committedFat_.resize(newCount, kFatFree);
  return true;
}
