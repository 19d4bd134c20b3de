#include "engine/volume/VolumeJournal.h"

#include <crypto++/crc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/FileChanges.h"

namespace {

constexpr char kMagic[16] = "cofrix-journal";
constexpr uint32_t kVersion = 2;
constexpr uint32_t kKindCommit = 1, kKindMove = 2;
constexpr size_t kHeadSize = 104;
constexpr size_t kHeadCheckAt = 96;  // the head's own checksum, of the bytes before it
constexpr size_t kRecordHeadSize = 32;
constexpr uint32_t kRecordBytes = 1, kRecordZeros = 2, kRecordTruncate = 3, kRecordCommit = 4;
constexpr uint32_t kProgressMagic = 0x474F5250;  // "PROG"
constexpr size_t kProgressSize = 16;
constexpr size_t kChunk = 8u << 20;

uint32_t Finish(CryptoPP::CRC32C& crc) {
  uint8_t digest[4];
  crc.Final(digest);
  return ReadLe32(digest);
}

uint32_t Crc(const uint8_t* data, size_t length) {
  CryptoPP::CRC32C crc;
  crc.Update(data, length);
  return Finish(crc);
}

// A record head's own checksum: its fields, where it lies and the epoch it belongs to, so that a head left over
// from an older epoch, or found at another place, never checks.
uint32_t HeadCheck(const uint8_t* head, uint64_t position, uint64_t sequence) {
  uint8_t bytes[24 + 16];
  std::memcpy(bytes, head, 24);
  WriteLe64(bytes + 24, position);
  WriteLe64(bytes + 32, sequence);
  return Crc(bytes, sizeof bytes);
}

uint32_t ProgressCrc(uint32_t commitCrc, uint64_t done) {
  uint8_t bytes[12];
  WriteLe32(bytes, commitCrc);
  WriteLe64(bytes + 4, done);
  return Crc(bytes, sizeof bytes);
}

bool AppendProgress(int journal, uint64_t& end, uint32_t commitCrc, uint64_t done) {
  uint8_t p[kProgressSize];
  WriteLe32(p, kProgressMagic);
  WriteLe32(p + 4, ProgressCrc(commitCrc, done));
  WriteLe64(p + 8, done);
  if (!file_changes::WriteAt(journal, end, p, sizeof p) || !file_changes::Sync(journal)) return false;
  end += sizeof p;
  return true;
}

struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd >= 0) ::close(fd);
  }
};

bool IsHole(int fd, uint64_t offset, uint64_t size) {
  const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
  return (data < 0 && errno == ENXIO) || (data >= 0 && static_cast<uint64_t>(data) >= offset + size);
}

using Record = JournalRecord;

// The checksum of `length` bytes of a file from `offset` (zeros past its end), in pieces of `chunk`.
bool FileCrc(int fd, uint64_t offset, uint64_t length, std::vector<uint8_t>& chunk, uint32_t& out) {
  if (chunk.size() < std::min<uint64_t>(kChunk, length)) chunk.resize(std::min<uint64_t>(kChunk, length));
  CryptoPP::CRC32C crc;
  for (uint64_t done = 0; done < length;) {
    const uint64_t step = std::min<uint64_t>(kChunk, length - done);
    if (!file_changes::ReadPadded(fd, offset + done, chunk.data(), step)) return false;
    crc.Update(chunk.data(), step);
    done += step;
  }
  out = Finish(crc);
  return true;
}

enum class SlotState { kEmpty, kForeign, kEpoch };

// A journal slot read back: the head, the records of its whole commits, and the progress of a move.
struct ParsedJournal {
  SlotState state = SlotState::kEmpty;
  bool damaged = false;  // a commit fails its checksums, and it was made: one after it is, or it was applied
  uint32_t kind = 0;
  JournalStamp stamp;
  uint64_t sequence = 0;
  DataAreaMove move;
  std::vector<Record> records;
  uint64_t progress = 0;
  uint64_t end = 0;  // where progress records go
  uint32_t commitCrc = 0;
};

void SeedWithCommit(CryptoPP::CRC32C& crc, uint32_t commitCrc) {
  uint8_t bytes[4];
  WriteLe32(bytes, commitCrc);
  crc.Update(bytes, sizeof bytes);
}

// Whether the archive already holds the bytes of one of `records`: the commit they belong to was being applied.
bool AnyApplied(int archive, const std::vector<Record>& records, std::vector<uint8_t>& chunk) {
  for (const Record& r : records) {
    uint32_t crc = 0;
    if (r.kind == kRecordBytes && r.length > 0 && FileCrc(archive, r.offset, r.length, chunk, crc) && crc == r.crc) {
      return true;
    }
  }
  return false;
}

// Commit records of the epoch `sequence` from `from` up to `limit`, counted up to `most`: after a record head
// that does not check, they tell whether commits were made past it.
int CountCommitHeads(int fd, uint64_t from, uint64_t limit, uint64_t sequence, int most) {
  std::vector<uint8_t> chunk;
  int found = 0;
  for (uint64_t at = from; at + kRecordHeadSize <= limit && found < most;) {
    const uint64_t step = std::min<uint64_t>(kChunk, limit - at);
    chunk.resize(static_cast<size_t>(step));
    if (!file_changes::ReadPadded(fd, at, chunk.data(), step)) break;
    for (uint64_t i = 0; i + kRecordHeadSize <= step && found < most; ++i) {
      const uint8_t* h = chunk.data() + i;
      if (ReadLe32(h + 16) == kRecordCommit && ReadLe64(h) == at + i && ReadLe32(h + 24) == HeadCheck(h, at + i, sequence)) {
        ++found;
      }
    }
    if (step < kChunk) break;
    at += step - kRecordHeadSize + 1;
  }
  return found;
}

// Reads the slot at `base` (which ends at `limit`). A log's commits are taken up to the first that does not
// check. That one is damage when it was made (a commit after it checks, or its own commit record does and the
// archive holds some of its bytes already); else it never reached the disk whole and the log ends before it.
void Parse(int fd, uint64_t base, uint64_t limit, int archive, ParsedJournal& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  const uint64_t size = std::min<uint64_t>(limit, static_cast<uint64_t>(st.st_size));
  uint8_t head[kHeadSize];
  if (size < base + kHeadSize || !file_changes::ReadPadded(fd, base, head, kHeadSize)) return;
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0) return;
  out.state = SlotState::kForeign;
  out.kind = ReadLe32(head + 20);
  if (ReadLe32(head + 16) != kVersion || (out.kind != kKindCommit && out.kind != kKindMove)) return;
  out.stamp = JournalStamp::Parse(head + 24);
  out.move.from = ReadLe64(head + 40);
  out.move.to = ReadLe64(head + 48);
  out.move.length = ReadLe64(head + 56);
  out.move.portion = ReadLe64(head + 64);
  out.sequence = ReadLe64(head + 72);
  // A head that does not check fails the first commit; the walk still tells whether that one was made.
  bool failing = ReadLe32(head + kHeadCheckAt) != Crc(head, kHeadCheckAt);
  CryptoPP::CRC32C crc;
  crc.Update(head, kHeadSize);
  std::vector<uint8_t> chunk;  // as large as the largest record needs, up to kChunk: small commits zero no 8 MiB
  std::vector<Record> pending;
  std::vector<Record> failed;  // the records of the first commit that does not check
  bool failedClosed = false;   // its commit record was found
  bool laterCommit = false;    // and one after it
  bool brokenHead = false;
  uint64_t pos = base + kHeadSize;
  bool whole = false;  // at least one commit
  while (!laterCommit) {
    uint8_t rh[kRecordHeadSize];
    if (size - pos < kRecordHeadSize || !file_changes::ReadPadded(fd, pos, rh, kRecordHeadSize)) break;
    if (ReadLe32(rh + 24) != HeadCheck(rh, pos, out.sequence)) {
      // Zeros are where the log was grown ahead or a write never arrived: no damage, and at most the commit
      // that was being written follows. Anything else may be a damaged head.
      brokenHead = std::any_of(rh, rh + kRecordHeadSize, [](uint8_t b) { return b != 0; });
      break;
    }
    Record r;
    r.offset = ReadLe64(rh);
    r.length = ReadLe64(rh + 8);
    r.kind = ReadLe32(rh + 16);
    r.crc = ReadLe32(rh + 20);
    if (r.kind == kRecordCommit) {
      if (r.offset != pos) break;
      const bool checks = r.crc == Finish(crc);
      // The next commit's chain starts from what this one recorded, whether or not this one checks.
      SeedWithCommit(crc, r.crc);
      pos += kRecordHeadSize;
      if (failedClosed) {
        laterCommit = true;
      } else if (failing || !checks) {
        failed = std::move(pending);
        failedClosed = failing = true;
      } else {
        out.commitCrc = r.crc;
        out.records.insert(out.records.end(), pending.begin(), pending.end());
        out.end = pos;
        whole = true;
      }
      pending.clear();
      if (out.kind == kKindMove) break;  // one commit, then progress records
      continue;
    }
    crc.Update(rh, kRecordHeadSize);
    pos += kRecordHeadSize;
    if (r.kind == kRecordBytes) {
      if (r.length > size - pos) break;
      r.dataAt = pos;
      uint32_t dataCrc = 0;
      if (!FileCrc(fd, pos, r.length, chunk, dataCrc)) break;
      if (dataCrc != r.crc) failing = true;
      pos += r.length;
    } else if (r.kind != kRecordZeros && r.kind != kRecordTruncate) {
      break;
    }
    pending.push_back(r);
  }
  if (brokenHead && !laterCommit && out.kind == kKindCommit) {
    // A torn end holds no commit record of this epoch; a damaged head has them after it.
    const int after = CountCommitHeads(fd, pos + 1, size, out.sequence, 2);
    if (after > 0) {
      if (failedClosed || after > 1) laterCommit = true;
      if (!failedClosed) {
        failed = std::move(pending);
        failedClosed = failing = true;
      }
    }
  }
  out.damaged = failing && (laterCommit || (failedClosed && AnyApplied(archive, failed, chunk)));
  if (!whole && !out.damaged) {
    out.state = SlotState::kEmpty;  // never complete, so the archive was never touched for it
    return;
  }
  out.state = SlotState::kEpoch;
  if (out.kind == kKindMove && !out.damaged) {
    const DataAreaMove& m = out.move;
    const uint64_t shift = m.to > m.from ? m.to - m.from : m.from - m.to;
    if (m.portion == 0 || m.portion > shift) {
      out.damaged = true;
      return;
    }
    // Progress records follow; the last whole one counts.
    pos = out.end;
    for (uint8_t p[kProgressSize]; size - pos >= kProgressSize && file_changes::ReadPadded(fd, pos, p, kProgressSize);
         pos += kProgressSize) {
      const uint64_t done = ReadLe64(p + 8);
      if (ReadLe32(p) != kProgressMagic || ReadLe32(p + 4) != ProgressCrc(out.commitCrc, done)) break;
      out.progress = std::max(out.progress, done);
    }
    out.end = pos;
  }
}

bool ApplyRecords(int journal, int fd, const std::vector<Record>& records) {
  std::vector<uint8_t> chunk;
  for (const Record& r : records) {
    if (r.kind == kRecordTruncate) {
      if (!file_changes::Truncate(fd, r.offset)) return false;
      continue;
    }
    chunk.resize(static_cast<size_t>(std::min<uint64_t>(kChunk, r.length)));
    if (r.kind == kRecordZeros) std::fill(chunk.begin(), chunk.end(), 0);
    for (uint64_t done = 0; done < r.length;) {
      const uint64_t step = std::min<uint64_t>(chunk.size(), r.length - done);
      if (r.kind == kRecordBytes && !file_changes::ReadPadded(journal, r.dataAt + done, chunk.data(), step)) return false;
      if (!file_changes::WriteAt(fd, r.offset + done, chunk.data(), step)) return false;
      done += step;
    }
  }
  return true;
}

JournalStamp ArchiveStamp(int fd) {
  uint8_t bytes[kJournalStampSize];
  if (!file_changes::ReadPadded(fd, kJournalStampOffset, bytes, sizeof bytes)) return {};
  return JournalStamp::Parse(bytes);
}

// The journal goes aside under a name no earlier one took, so that it is never applied and nothing of it is lost.
bool KeepAside(const std::string& path, const char* suffix) {
  std::string aside = path + suffix;
  struct stat st {};
  for (int k = 2; ::lstat(aside.c_str(), &st) == 0 && k < 1000; ++k) {
    aside = path + "-" + std::to_string(k) + suffix;
  }
  return file_changes::Rename(path, aside) && file_changes::SyncFolderOf(path);
}

}  // namespace

uint64_t DataAreaMove::PortionCount() const { return portion == 0 ? 0 : (length + portion - 1) / portion; }

void DataAreaMove::Portion(uint64_t k, uint64_t& at, uint64_t& size) const {
  const uint64_t low = k * portion;
  size = std::min(portion, length - low);
  at = to > from ? length - low - size : low;
}

bool RunMove(int fd, const DataAreaMove& move, uint64_t first, const std::function<bool(uint64_t)>& done) {
  const uint64_t count = move.PortionCount();
  std::vector<uint8_t> buffer;
  for (uint64_t k = first; k < count;) {
    uint64_t at, size;
    move.Portion(k, at, size);
    uint64_t next = k + 1;
    if (IsHole(fd, move.from + at, size)) {
      // A stretch of holes moves as one: punching over holes, or over sources already moved, loses nothing.
      uint64_t lo = at, hi = at + size;
      for (uint64_t a, s; next < count; ++next) {
        move.Portion(next, a, s);
        if (!IsHole(fd, move.from + a, s)) break;
        lo = std::min(lo, a);
        hi = std::max(hi, a + s);
      }
      if (!file_changes::PunchHole(fd, move.to + lo, hi - lo)) {
        buffer.assign(static_cast<size_t>(move.portion), 0);
        for (uint64_t a = lo; a < hi; a += move.portion) {
          const uint64_t s = std::min(move.portion, hi - a);
          if (!file_changes::WriteAt(fd, move.to + a, buffer.data(), s)) return false;
        }
      }
    } else {
      buffer.resize(static_cast<size_t>(move.portion));
      if (!file_changes::ReadPadded(fd, move.from + at, buffer.data(), size)) return false;
      if (!file_changes::WriteAt(fd, move.to + at, buffer.data(), size)) return false;
    }
    if (!file_changes::Sync(fd) || !done(next)) return false;
    k = next;
  }
  return true;
}

void JournalStamp::Serialize(uint8_t* out) const {
  WriteLe64(out, id);
  WriteLe64(out + 8, generation);
}

JournalStamp JournalStamp::Parse(const uint8_t* in) { return {ReadLe64(in), ReadLe64(in + 8)}; }

JournalWriter::JournalWriter(std::string path, const JournalStamp& stamp, const DataAreaMove* move)
    : path_(std::move(path)) {
  SeedChain();
  PutHead(stamp, move);
}

JournalWriter::JournalWriter(std::string path) : path_(std::move(path)), log_(true) {}

JournalWriter::~JournalWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::PutHead(const JournalStamp& stamp, const DataAreaMove* move) {
  uint8_t head[kHeadSize] = {};
  std::memcpy(head, kMagic, sizeof kMagic);
  WriteLe32(head + 16, kVersion);
  WriteLe32(head + 20, move ? kKindMove : kKindCommit);
  stamp.Serialize(head + 24);
  if (move) {
    WriteLe64(head + 40, move->from);
    WriteLe64(head + 48, move->to);
    WriteLe64(head + 56, move->length);
    WriteLe64(head + 64, move->portion);
  }
  WriteLe64(head + 72, sequence_);
  WriteLe32(head + kHeadCheckAt, Crc(head, kHeadCheckAt));
  crcState_.Update(head, kHeadSize);
  Put(head, kHeadSize);
}

void JournalWriter::TakeBuffer() {
  if (!kept_) return;
  buffer_.clear();
  kept_ = false;
}

uint8_t* JournalWriter::Reserve(size_t length) {
  TakeBuffer();
  const size_t at = buffer_.size();
  buffer_.resize(at + length);
  return buffer_.data() + at;
}

void JournalWriter::Put(const void* data, size_t length) {
  if (length != 0) std::memcpy(Reserve(length), data, length);
}

void JournalWriter::CloseRecord() {
  if (!recordOpen_) return;
  recordOpen_ = false;
  uint8_t* rh = buffer_.data() + openHead_;
  if (ReadLe32(rh + 16) == kRecordBytes) {
    WriteLe32(rh + 20, Crc(rh + kRecordHeadSize, static_cast<size_t>(ReadLe64(rh + 8))));
  }
  WriteLe32(rh + 24, HeadCheck(rh, written_ + openHead_, sequence_));
  crcState_.Update(rh, kRecordHeadSize);
}

bool JournalWriter::WriteBuffer() {
  CloseRecord();
  if (fd_ < 0 && !failed_) {
    fd_ = file_changes::OpenOrCreate(path_, created_);  // not before there is something to write
    // A log starts empty: nothing of an earlier one (applied when the archive opened) may follow its commits.
    failed_ = fd_ < 0 || (log_ && !created_ && !file_changes::Truncate(fd_, 0));
  }
  const uint64_t end = written_ + buffer_.size();
  if (!failed_ && !buffer_.empty() && !file_changes::WriteAt(fd_, written_, buffer_.data(), buffer_.size())) {
    failed_ = true;
  }
  if (!failed_ && log_ && end > fileSize_) {
    // Grown ahead with zeros, doubling within the slot, so that the next syncs write data only.
    const uint64_t grown = slotStart_ + std::max<uint64_t>(1u << 20, std::bit_ceil(end - slotStart_));
    const std::vector<uint8_t> zeros(static_cast<size_t>(grown - end), 0);
    failed_ = !file_changes::WriteAt(fd_, end, zeros.data(), zeros.size());
    fileSize_ = grown;
  }
  keptAt_ = written_;
  written_ = end;
  return !failed_;
}

void JournalWriter::Drain() {
  WriteBuffer();
  buffer_.clear();
}

void JournalWriter::SeedChain() {
  crcState_.Restart();
  if (epochCommits_ > 0) SeedWithCommit(crcState_, commitCrc_);
}

void JournalWriter::StartCommit(const JournalStamp& stamp) {
  commitStart_ = written_;
  records_.clear();
  if (epochCommits_ == 0) {
    written_ = commitStart_ = slotStart_;
    SeedChain();
    PutHead(stamp, nullptr);
  }
}

void JournalWriter::PutRecordHead(uint64_t offset, uint64_t length, uint32_t kind) {
  TakeBuffer();
  CloseRecord();
  // A record's head and bytes stay together in the buffer until its checksums are in.
  if (buffer_.size() >= kChunk) Drain();
  uint8_t rh[kRecordHeadSize] = {};
  WriteLe64(rh, offset);
  WriteLe64(rh + 8, length);
  WriteLe32(rh + 16, kind);
  openHead_ = buffer_.size();
  Put(rh, sizeof rh);
  recordOpen_ = true;
  if (log_) records_.push_back({offset, length, kind, 0, written_ + buffer_.size()});
}

void JournalWriter::AddBytes(uint64_t offset, const uint8_t* data, uint64_t length) {
  PutRecordHead(offset, length, kRecordBytes);
  Put(data, static_cast<size_t>(length));
}

uint8_t* JournalWriter::AddBytesInPlace(uint64_t offset, uint64_t length) {
  PutRecordHead(offset, length, kRecordBytes);
  return Reserve(static_cast<size_t>(length));
}

void JournalWriter::AddZeros(uint64_t offset, uint64_t length) { PutRecordHead(offset, length, kRecordZeros); }

void JournalWriter::AddTruncate(uint64_t length) { PutRecordHead(length, 0, kRecordTruncate); }

bool JournalWriter::Commit() {
  TakeBuffer();
  CloseRecord();
  uint8_t rh[kRecordHeadSize] = {};
  const uint64_t at = written_ + buffer_.size();
  WriteLe64(rh, at);
  WriteLe32(rh + 16, kRecordCommit);
  const uint32_t crc = Finish(crcState_);  // becomes the chain's seed only once the commit is on the disk
  WriteLe32(rh + 20, crc);
  WriteLe32(rh + 24, HeadCheck(rh, at, sequence_));
  buffer_.insert(buffer_.end(), rh, rh + sizeof rh);
  WriteBuffer();
  kept_ = true;  // for ApplyLastCommit
  if (failed_ || !file_changes::Sync(fd_) || (created_ && !file_changes::SyncFolderOf(path_))) return false;
  commitCrc_ = crc;
  created_ = false;
  ++epochCommits_;
  SeedChain();
  return true;
}

bool JournalWriter::RecordProgress(uint64_t done) {
  return !failed_ && AppendProgress(fd_, written_, commitCrc_, done);
}

bool JournalWriter::ApplyLastCommit(int fd) {
  if (failed_) return false;
  const auto atHand = [this](const JournalRecord& r) {
    return r.kind == kRecordBytes && r.dataAt >= keptAt_ && r.dataAt + r.length <= keptAt_ + buffer_.size();
  };
  if (!kept_ || !std::all_of(records_.begin(), records_.end(), atHand)) return ApplyRecords(fd_, fd, records_);
  for (const JournalRecord& r : records_) {
    if (!file_changes::WriteAt(fd, r.offset, buffer_.data() + (r.dataAt - keptAt_), r.length)) return false;
  }
  return true;
}

void JournalWriter::RollBack() {
  // The commit's bytes may have reached the file in part; the next commit writes over them, and what stays
  // after it fails the chained checksum.
  buffer_.clear();
  recordOpen_ = false;
  kept_ = false;
  records_.clear();
  written_ = epochCommits_ == 0 ? slotStart_ : commitStart_;
  failed_ = false;
  SeedChain();
}

bool JournalWriter::FitsInSlot(uint64_t bytes) const {
  const uint64_t at = epochCommits_ == 0 ? slotStart_ + kHeadSize : written_;
  return slotStart_ != 0 || at + bytes <= kJournalSlotOffset;
}

void JournalWriter::EndEpoch() {
  if (epochCommits_ == 0) return;
  slotStart_ = slotStart_ == 0 ? kJournalSlotOffset : 0;
  written_ = slotStart_;
  fileSize_ = std::max(fileSize_, slotStart_);
  epochCommits_ = 0;
  ++sequence_;
  SeedChain();
}

JournalOutcome ApplyJournal(const std::string& path, int fd) {
  const int journal = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (journal < 0) return errno == ENOENT ? JournalOutcome::kNone : JournalOutcome::kFailed;
  const FileCloser closer{journal};
  ParsedJournal first, second;
  Parse(journal, 0, kJournalSlotOffset, fd, first);
  if (!(first.state == SlotState::kEpoch && first.kind == kKindMove)) {
    Parse(journal, kJournalSlotOffset, UINT64_MAX, fd, second);
    if (second.state == SlotState::kEpoch && second.kind != kKindCommit) second.state = SlotState::kForeign;
  }
  const bool firstOk = first.state == SlotState::kEpoch, secondOk = second.state == SlotState::kEpoch;
  if (!firstOk && !secondOk) {
    // Not ours to judge (another version's, or no journal at all): kept, as it may hold what the archive needs.
    if (first.state == SlotState::kForeign || second.state == SlotState::kForeign) {
      return ClearJournalExpected(fd) && KeepAside(path, kStaleJournalSuffix) ? JournalOutcome::kStale
                                                                              : JournalOutcome::kFailed;
    }
    // Never complete, so the archive was never touched for it.
    return ClearJournalExpected(fd) && DiscardJournal(path) ? JournalOutcome::kDiscarded : JournalOutcome::kFailed;
  }
  // The newer epoch; the older one reached the archive's disk before the newer began.
  ParsedJournal& parsed = !secondOk || (firstOk && first.sequence > second.sequence) ? first : second;
  const JournalStamp archive = ArchiveStamp(fd);
  if (!(parsed.stamp == archive)) {
    // The archive has passed this epoch: a later one of the same writer was stamped once this one was durable.
    if (parsed.stamp.id == archive.id && parsed.stamp.generation < archive.generation) {
      return ClearJournalExpected(fd) && DiscardJournal(path) ? JournalOutcome::kDiscarded : JournalOutcome::kFailed;
    }
    return ClearJournalExpected(fd) && KeepAside(path, kStaleJournalSuffix) ? JournalOutcome::kStale
                                                                            : JournalOutcome::kFailed;
  }
  if (parsed.damaged) {
    // Commits before the damaged one would put back older bytes over later ones the archive may hold already.
    return ClearJournalExpected(fd) && KeepAside(path, kDamagedJournalSuffix) ? JournalOutcome::kDamaged
                                                                              : JournalOutcome::kFailed;
  }
  if (parsed.kind == kKindMove) {
    uint64_t end = parsed.end;
    const auto record = [&](uint64_t done) { return AppendProgress(journal, end, parsed.commitCrc, done); };
    if (!RunMove(fd, parsed.move, parsed.progress, record)) return JournalOutcome::kFailed;
  }
  if (!ApplyRecords(journal, fd, parsed.records) || !file_changes::Sync(fd)) return JournalOutcome::kFailed;
  return ClearJournalExpected(fd) && DiscardJournal(path) ? JournalOutcome::kApplied : JournalOutcome::kFailed;
}

HeldJournal::~HeldJournal() {
  if (fd_ >= 0) ::close(fd_);
}

bool HeldJournal::CopyOver(uint64_t offset, uint8_t* out, uint64_t length) const {
  // In the order of the log: a later record's bytes win over an earlier one's.
  for (const Record& r : records_) {
    const uint64_t from = std::max(offset, r.offset), to = std::min(offset + length, r.offset + r.length);
    if (from >= to) continue;
    uint8_t* into = out + (from - offset);
    if (r.kind == kRecordZeros) {
      std::memset(into, 0, static_cast<size_t>(to - from));
    } else if (!file_changes::ReadPadded(fd_, r.dataAt + (from - r.offset), into, to - from)) {
      return false;
    }
  }
  return true;
}

bool HeldJournal::Covers(uint64_t offset, uint64_t length) const {
  const auto span = std::upper_bound(spans_.begin(), spans_.end(), std::make_pair(offset, UINT64_MAX));
  return span != spans_.begin() && std::prev(span)->second >= offset + length;
}

std::unique_ptr<HeldJournal> HoldJournal(const std::string& path, int fd) {
  const int journal = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (journal < 0) return nullptr;
  std::unique_ptr<HeldJournal> held(new HeldJournal);
  held->fd_ = journal;
  ParsedJournal first, second;
  Parse(journal, 0, kJournalSlotOffset, fd, first);
  Parse(journal, kJournalSlotOffset, UINT64_MAX, fd, second);
  const bool firstOk = first.state == SlotState::kEpoch, secondOk = second.state == SlotState::kEpoch;
  if (!firstOk && !secondOk) return nullptr;
  const ParsedJournal& parsed = !secondOk || (firstOk && first.sequence > second.sequence) ? first : second;
  if (parsed.kind != kKindCommit || parsed.damaged || !(parsed.stamp == ArchiveStamp(fd))) return nullptr;
  for (const Record& r : parsed.records) {
    if (r.kind == kRecordTruncate) return nullptr;  // a log never cuts the file; one that does is not ours to read
  }
  held->records_ = parsed.records;
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (const Record& r : parsed.records) {
    if (r.length > 0) spans.emplace_back(r.offset, r.offset + r.length);
  }
  std::sort(spans.begin(), spans.end());
  for (const auto& span : spans) {
    if (!held->spans_.empty() && span.first <= held->spans_.back().second) {
      held->spans_.back().second = std::max(held->spans_.back().second, span.second);
    } else {
      held->spans_.push_back(span);
    }
  }
  return held;
}

uint64_t MoveJournalNeeds(const std::string& path, int fd) {
  const int journal = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (journal < 0) return 0;
  const FileCloser closer{journal};
  ParsedJournal parsed;
  Parse(journal, 0, kJournalSlotOffset, fd, parsed);
  if (parsed.state != SlotState::kEpoch || parsed.kind != kKindMove || parsed.damaged ||
      !(parsed.stamp == ArchiveStamp(fd))) {
    return 0;
  }
  const DataAreaMove& m = parsed.move;
  const bool allDone = parsed.progress >= m.PortionCount();
  // Growing moves the top first: once a portion is done the top of the target holds it. Shrinking moves the
  // bottom first: the top of the source is read until the last portion is done.
  if (m.to > m.from) return parsed.progress > 0 ? m.to + m.length : m.from + m.length;
  return allDone ? m.to + m.length : m.from + m.length;
}

bool JournalExpected(int fd) {
  uint8_t flag = 0;
  return file_changes::ReadPadded(fd, kJournalExpectedOffset, &flag, 1) && flag == 1;
}

bool ClearJournalExpected(int fd) {
  if (!JournalExpected(fd)) return true;
  const uint8_t zero = 0;
  return file_changes::WriteAt(fd, kJournalExpectedOffset, &zero, 1) && file_changes::Sync(fd);
}

bool JournalNeedsReplay(const std::string& path, int fd) {
  const int journal = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (journal < 0) return errno != ENOENT;  // one that cannot be read may hold anything
  const FileCloser closer{journal};
  ParsedJournal first, second;
  Parse(journal, 0, kJournalSlotOffset, fd, first);
  Parse(journal, kJournalSlotOffset, UINT64_MAX, fd, second);
  const JournalStamp archive = ArchiveStamp(fd);
  for (const ParsedJournal* slot : {&first, &second}) {
    // One not ours to judge may hold what the archive needs, as may one of this state that did not check.
    if (slot->state == SlotState::kForeign) return true;
    if (slot->state == SlotState::kEpoch && slot->stamp == archive &&
        (slot->damaged || !slot->records.empty() || slot->kind == kKindMove)) {
      return true;
    }
  }
  return false;
}

bool WriteEpochStamp(const std::string& journalPath, int fd, const EpochStamp& stamp) {
  // The journal's file is there before the header asks for it.
  bool created = false;
  const int journal = file_changes::OpenOrCreate(journalPath, created);
  if (journal < 0) return false;
  ::close(journal);
  if (created && !file_changes::SyncFolderOf(journalPath)) return false;
  return file_changes::WriteAt(fd, kJournalStampOffset, stamp.data(), stamp.size()) && file_changes::Sync(fd);
}

bool DiscardJournal(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return file_changes::Remove(path) && file_changes::SyncFolderOf(path);
}
