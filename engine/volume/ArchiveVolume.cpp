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
#include "engine/volume/ArchiveVolumeShared.h"
#include "engine/volume/ClusterCipherWorkers.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/VolumeJournal.h"
#include "engine/volume/VolumeRewrite.h"

namespace {

bool IoFailed() { return FailWithSystemError(errno); }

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
  SetLastErrorId(mustReplay_                             ? kIdsArchiveNeedsReplay
                 : clustersPastEnd                       ? kIdsCutOffReadOnly
                 : journalNotice == kIdsJournalMissing ? kIdsJournalMissingReadOnly
                 : rootListingDamaged                  ? kIdsRootListingReadOnly
                                                       : kIdsArchiveReadOnly);
  return false;
}

void ArchiveVolume::BecomeReadOnly() {
  if (readOnly) return;
  FinishWrites();
  if (file >= 0 && !journalPath_.empty() && !mustReplay_ && Checkpoint()) RemoveJournal();
  journalPath_.clear();
  log_.reset();
  // What the open changed in memory (a raised high-water mark) stays there: nothing is written any more.
  headerDirty = superblockDirty = fatDirty = false;
  readOnly = true;
  if (file >= 0) ::flock(file, LOCK_SH | LOCK_NB);
}

bool ArchiveVolume::TakeJournalOutcome(int result, const std::string& journal) {
  const auto outcome = static_cast<JournalOutcome>(result);
  if (outcome == JournalOutcome::kFailed) {
    struct stat st {};
    const bool plain = ::lstat(journal.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    SetLastErrorId(plain ? kIdsCannotOpenArchive : kIdsJournalUnusable);
    errno = EIO;
    return false;
  }
  if (outcome == JournalOutcome::kStale) journalNotice = kIdsJournalStale;
  if (outcome == JournalOutcome::kDamaged) journalNotice = kIdsJournalDamaged;
  return true;
}

bool ArchiveVolume::OpenFile(const std::string& path, bool create, bool holdJournal) {
  CloseFile();
  readOnly = false;
  clustersPastEnd = 0;
  rootListingDamaged = false;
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
  missingJournal.clear();
  struct stat journalStat {};
  const bool journalThere = ::lstat(journal.c_str(), &journalStat) == 0 || errno != ENOENT;
  if (ok && readOnly && JournalNeedsReplay(journal, fd)) {
    // What a journal holds is not in the file yet: read without it, the archive would look damaged.
    SetLastErrorId(kIdsJournalNeedsReplay);
    errno = EROFS;
    ok = false;
  } else if (ok && !create && !readOnly) {
    // Held, a journal changes nothing before the caller knows whether its replay would leave holes.
    held_ = holdJournal ? HoldJournal(journal, fd) : nullptr;
    struct stat st {};
    const uint64_t moveNeeds = held_ ? 0 : MoveJournalNeeds(journal, fd);
    if (moveNeeds > 0 && ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) < moveNeeds) {
      // A move finished over a cut would carry the zeros past the cut into the data area: kept for a whole file.
      SetLastErrorId(kIdsArchiveCutOff);
      errno = EIO;
      ok = false;
    } else if (held_) {
      heldPath_ = journal;
      readOnly = true;
    } else {
      ok = TakeJournalOutcome(static_cast<int>(ApplyJournal(journal, fd)), journal);
    }
  }
  if (ok && !create && !journalThere && JournalExpected(fd)) {
    // A crash's journal that did not come along: what the file holds may be part of a flush only.
    if (!readOnly) ::flock(fd, LOCK_SH | LOCK_NB);
    readOnly = true;
    journalNotice = kIdsJournalMissing;
    missingJournal = journal;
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
  FinishWrites();
  if (file >= 0 && !journalPath_.empty() && !mustReplay_ && Checkpoint()) RemoveJournal();
  if (file >= 0) ::close(file);
  file = -1;
  isOpen = false;
  journalPath_.clear();
  log_.reset();
  held_.reset();
  heldPath_.clear();
  pendingSpans_.clear();
  ForgetImaged();
}

bool ArchiveVolume::Checkpoint() {
  if (!FinishWrites() || Refused()) return false;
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
  return journalPath_.empty() || RemoveJournal() || ChangeFailed();
}

bool ArchiveVolume::RemoveJournal() {
  // In this order: a journal found without the flag is still applied, a flag without its journal is an alarm.
  if (!ClearJournalExpected(file)) return false;
  if (!headerStale) header.reserved[kJournalExpectedOffset - kJournalStampOffset] = 0;
  return DiscardJournal(journalPath_);
}

bool ArchiveVolume::ApplyHeldJournal() {
  if (!held_ || heldPath_.empty()) return true;
  held_.reset();
  const std::string journal = std::move(heldPath_);
  heldPath_.clear();
  ArchiveHeader seen;
  GetHeader(seen);  // as the journal leaves it, with what the open raised in memory
  if (!TakeJournalOutcome(static_cast<int>(ApplyJournal(journal, file)), journal)) return false;
  readOnly = false;
  journalPath_ = journal;
  RemoveEndedRewrites(journal.substr(0, journal.size() - (sizeof kJournalSuffix - 1)));
  uint8_t raw[kHeaderSize];
  if (ReadAt(0, raw, kHeaderSize) && ArchiveHeader::Parse(raw).highWaterCluster < seen.highWaterCluster) {
    SetHighWaterCluster(seen.highWaterCluster);
  }
  return true;
}

void ArchiveVolume::KeepHeldJournal() {
  heldPath_.clear();
  if (file >= 0) ::flock(file, LOCK_SH | LOCK_NB);
}

bool ArchiveVolume::ClusterHeld(uint32_t c, uint64_t fileLength) const {
  const uint64_t at = ClusterOffset(ClusterCount(), c);
  return at + kClusterSize <= fileLength || (held_ && held_->Covers(at, kClusterSize));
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

bool ArchiveVolume::ReadAsSaved() {
  if (!isOpen || !mustReplay_) return false;
  FinishWrites();
  DiscardCache();
  // What the failed writes left in the file is either under a whole commit of the journal or never started.
  pendingSpans_.clear();
  held_ = journalPath_.empty() ? nullptr : HoldJournal(journalPath_, file);
  headerDirty = superblockDirty = fatDirty = false;
  headerStale = superblockStale = true;
  ArchiveHeader onDisk;
  GetHeader(onDisk);
  ArchiveSuperblock sb;
  if (!GetSuperblock(sb) || sb.clusterCount < 3 || kFatOffset + 4ull * sb.clusterCount > FileLength()) return false;
  fat.assign(sb.clusterCount, 0);
  fatStale = true;
  return LoadFat();
}

bool ArchiveVolume::Refused() {
  if (!mustReplay_) return false;
  SetLastErrorId(kIdsArchiveNeedsReplay);
  return true;
}

bool ArchiveVolume::StampEpoch() {
  if (!FinishWrites()) return false;
  EpochStamp stamp;
  NextStamp(stamp);
  if (!WriteEpochStamp(journalPath_, file, stamp)) return ChangeFailed();
  TakeStamp(stamp);
  return true;
}

void ArchiveVolume::NextStamp(EpochStamp& out) {
  // The file holds every earlier epoch on the disk: from here on only this epoch's commits change it, so a
  // journal that carries this stamp applies to exactly what the file holds.
  stamp_ = {writerId_, stamp_.id == writerId_ ? stamp_.generation + 1 : 1};
  stamp_.Serialize(out.data());
  out[kJournalStampSize] = 1;
}

void ArchiveVolume::TakeStamp(const EpochStamp& stamp) {
  if (!headerStale) std::memcpy(header.reserved.data() + (kJournalStampOffset - 57), stamp.data(), stamp.size());
  epochStamped_ = true;
}

void ArchiveVolume::AdoptFile(int fd) {
  FinishWrites();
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
  // As the file is once the writer is done: what it still writes in place may lengthen it.
  const uint64_t pendingEnd = pendingSpans_.empty() ? 0 : pendingSpans_.back().second;
  return std::max(static_cast<uint64_t>(st.st_size), pendingEnd);
}

bool ArchiveVolume::Sync() {
  if (!isOpen) return true;
  if (!FinishWrites()) return false;
  return file_changes::Sync(file) || ChangeFailed();
}

bool ArchiveVolume::ReadAt(uint64_t offset, uint8_t* out, uint64_t length, uint64_t* got) {
  if (got) *got = 0;
  if (!isOpen) {
    std::memset(out, 0, length);
    return true;
  }
  // Bytes the writer still writes are read once they are there; never when its writes failed.
  if (PendingOverlaps(offset, length) && (!FinishWrites() || PendingOverlaps(offset, length))) {
    SetLastErrorId(kIdsArchiveNeedsReplay);
    return false;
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
  return !held_ || held_->CopyOver(offset, out, length) || IoFailed();
}

bool ArchiveVolume::ReadClusterImages(uint32_t first, uint32_t count, uint8_t* out) {
  const uint64_t length = static_cast<uint64_t>(count) * kClusterSize;
  uint64_t got = 0;
  if (!ReadAt(ClusterOffset(ClusterCount(), first), out, length, &got)) return false;
  // Clusters the disk's table leaves free were never written and read as zeros.
  const uint64_t fileLength = held_ ? FileLength() : 0;
  for (uint64_t k = got / kClusterSize; isOpen && k < count; ++k) {
    const uint32_t c = first + static_cast<uint32_t>(k);
    if (OnDisk(c) && !(held_ && ClusterHeld(c, fileLength))) {
      SetLastErrorId(kIdsClusterPastEnd);
      return false;
    }
  }
  return true;
}

bool ArchiveVolume::WriteAt(uint64_t offset, const uint8_t* in, uint64_t length) {
  if (!isOpen) return true;
  if (!Writable() || !FinishWrites() || Refused() || !GuardDirectWrite(offset, length)) return false;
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
