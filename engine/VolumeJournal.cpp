/*
 * Writes changes meant for an archive to a journal file first, so that an interrupted change can
 * be replayed. JournalWriter gathers records in a buffer, Commit closes them with a checksum and
 * syncs them, and ApplyLastCommit then copies them to the archive. ApplyJournal reads a journal
 * back, finishes an interrupted move, applies the records and removes the journal. A log
 * alternates between two slots, one epoch in each, and the head's sequence tells which is newer; a
 * move journal holds one commit followed by progress records.
 */
#include "engine/VolumeJournal.h"

#include <crypto++/crc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "engine/ArchiveLayout.h"
#include "engine/FileChanges.h"

namespace {

constexpr char kMagic[16] = "cofrix-journal";
constexpr uint32_t kVersion = 1;
constexpr uint32_t kKindCommit = 1, kKindMove = 2;
// Magic 16 bytes, version 4, kind 4, identity 16, then from, to, length, portion and sequence at 8
// each. PutHead and Parse must agree on this.
constexpr size_t kHeadSize = 80;
// Offset 8, length 8, kind 4 and a checksum of 4 that only a commit record fills.
constexpr size_t kRecordHeadSize = 24;
constexpr uint32_t kRecordBytes = 1, kRecordZeros = 2, kRecordTruncate = 3, kRecordCommit = 4;
constexpr uint32_t kProgressMagic = 0x474F5250;  // "PROG"
constexpr size_t kProgressSize = 16;
constexpr size_t kChunk = 8u << 20;
constexpr size_t kIdentityOffset = 38;  // the header IV inside the archive header

// Final also restarts the checksum, which lets Parse seed the next commit straight after this.
uint32_t Finish(CryptoPP::CRC32C& crc) {
  uint8_t digest[4];
  crc.Final(digest);
  return ReadLe32(digest);
}

// Mixing in the commit's checksum ties progress to its own move, so a record left from another one
// does not count.
uint32_t ProgressCrc(uint32_t commitCrc, uint64_t done) {
  uint8_t bytes[12];
  WriteLe32(bytes, commitCrc);
  WriteLe64(bytes + 4, done);
  CryptoPP::CRC32C crc;
  crc.Update(bytes, sizeof bytes);
  return Finish(crc);
}

bool AppendProgress(int journal, uint64_t& end, uint32_t commitCrc, uint64_t done) {
  uint8_t p[kProgressSize];
  WriteLe32(p, kProgressMagic);
  WriteLe32(p + 4, ProgressCrc(commitCrc, done));
  WriteLe64(p + 8, done);
  // Synced before the move goes on, because the next portion may overwrite the source of the one
  // just recorded.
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
  // SEEK_DATA gives the next data at or after offset, and ENXIO means there is none up to the end.
  // For offset 4096 and size 4096, data at 8192 means a hole and data at 6000 does not. Any other
  // error counts as data, which is then copied as usual.
  const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
  return (data < 0 && errno == ENXIO) || (data >= 0 && static_cast<uint64_t>(data) >= offset + size);
}

using Record = JournalRecord;

// A journal read back: the head, the records of its whole commits, and the progress of a move.
struct ParsedJournal {
  uint32_t kind = 0;
  std::array<uint8_t, 16> identity{};
  uint64_t sequence = 0;
  DataAreaMove move;
  std::vector<Record> records;
  // Portions already moved, which is the index RunMove goes on from.
  uint64_t progress = 0;
  uint64_t end = 0;  // where progress records go
  uint32_t commitCrc = 0;
};

void SeedWithCommit(CryptoPP::CRC32C& crc, uint32_t commitCrc) {
  uint8_t bytes[4];
  WriteLe32(bytes, commitCrc);
  crc.Update(bytes, sizeof bytes);
}

// False when the journal at `base` holds no whole commit, or is not one of ours. A log's commits are taken up
// to the first that is torn, incomplete or stale.
bool Parse(int fd, uint64_t base, ParsedJournal& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  uint8_t head[kHeadSize];
  // The size is checked first because ReadPadded would fill a missing tail with zeros and still
  // succeed.
  if (size < base + kHeadSize || !file_changes::ReadPadded(fd, base, head, kHeadSize)) return false;
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0 || ReadLe32(head + 16) != kVersion) return false;
  out.kind = ReadLe32(head + 20);
  if (out.kind != kKindCommit && out.kind != kKindMove) return false;
  std::memcpy(out.identity.data(), head + 24, 16);
  out.move.from = ReadLe64(head + 40);
  out.move.to = ReadLe64(head + 48);
  out.move.length = ReadLe64(head + 56);
  out.move.portion = ReadLe64(head + 64);
  out.sequence = ReadLe64(head + 72);
  CryptoPP::CRC32C crc;
  crc.Update(head, kHeadSize);
  std::vector<uint8_t> chunk;  // as large as the largest record needs, up to kChunk: small commits zero no 8 MiB
  // Records of the commit being read; they join out.records only once its commit record checks
  // out.
  std::vector<Record> pending;
  uint64_t pos = base + kHeadSize;
  bool whole = false;  // at least one commit
  while (true) {
    uint8_t rh[kRecordHeadSize];
    if (size - pos < kRecordHeadSize || !file_changes::ReadPadded(fd, pos, rh, kRecordHeadSize)) break;
    Record r;
    r.offset = ReadLe64(rh);
    r.length = ReadLe64(rh + 8);
    r.kind = ReadLe32(rh + 16);
    if (r.kind == kRecordCommit) {
      // A commit record holds its own file position and the checksum of what came before it, so
      // one that belongs elsewhere or follows other bytes ends the log.
      if (r.offset != pos || ReadLe32(rh + 20) != Finish(crc)) break;
      out.commitCrc = ReadLe32(rh + 20);
      SeedWithCommit(crc, out.commitCrc);
      pos += kRecordHeadSize;
      out.records.insert(out.records.end(), pending.begin(), pending.end());
      pending.clear();
      out.end = pos;
      whole = true;
      if (out.kind == kKindMove) break;  // one commit, then progress records
      continue;
    }
    crc.Update(rh, kRecordHeadSize);
    pos += kRecordHeadSize;
    if (r.kind == kRecordBytes) {
      // Compared by subtraction, since pos + r.length could wrap for a damaged length.
      if (r.length > size - pos) break;
      r.dataAt = pos;
      if (chunk.size() < std::min<uint64_t>(kChunk, r.length)) chunk.resize(std::min<uint64_t>(kChunk, r.length));
      bool read = true;
      for (uint64_t done = 0; read && done < r.length;) {
        const uint64_t step = std::min<uint64_t>(kChunk, r.length - done);
        read = file_changes::ReadPadded(fd, pos + done, chunk.data(), step);
        crc.Update(chunk.data(), step);
        done += step;
      }
      if (!read) break;
      pos += r.length;
    } else if (r.kind != kRecordZeros && r.kind != kRecordTruncate) {
      // The zeros grown ahead of a log read as kind 0 and end the parse here.
      break;
    }
    pending.push_back(r);
  }
  if (!whole) return false;
  if (out.kind == kKindMove) {
    const DataAreaMove& m = out.move;
    const uint64_t shift = m.to > m.from ? m.to - m.from : m.from - m.to;
    // A portion no larger than the shift never overlaps its own destination, so one interrupted
    // halfway still has its source whole and can be moved again.
    if (m.portion == 0 || m.portion > shift) return false;
    // Progress records follow; the last whole one counts.
    pos = out.end;
    for (uint8_t p[kProgressSize]; size - pos >= kProgressSize && file_changes::ReadPadded(fd, pos, p, kProgressSize);
         pos += kProgressSize) {
      const uint64_t done = ReadLe64(p + 8);
      if (ReadLe32(p) != kProgressMagic || ReadLe32(p + 4) != ProgressCrc(out.commitCrc, done)) break;
      out.progress = std::max(out.progress, done);
    }
    // New progress goes over the first record that did not check out.
    out.end = pos;
  }
  return true;
}

// Records hold absolute positions and full contents, so applying them again after an interruption
// gives the same result. A truncate record carries the new length in its offset.
bool ApplyRecords(int journal, int fd, const std::vector<Record>& records) {
  std::vector<uint8_t> chunk;
  for (const Record& r : records) {
    if (r.kind == kRecordTruncate) {
      if (!file_changes::Truncate(fd, r.offset)) return false;
      continue;
    }
    chunk.resize(static_cast<size_t>(std::min<uint64_t>(kChunk, r.length)));
    // Refilled for each record, as an earlier one may have left its bytes in chunk.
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

bool IdentityMatches(int fd, const std::array<uint8_t, 16>& identity) {
  uint8_t header[kHeaderSize];
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  // A file that has no header yet is an archive being created: its first commit carries the header.
  if (static_cast<uint64_t>(st.st_size) < kHeaderSize) return true;
  if (!file_changes::ReadPadded(fd, 0, header, kHeaderSize)) return false;
  // Without the marker there is no identity to compare, so the journal is accepted.
  if (ReadLe16(header + kHeaderSize - 2) != kHeaderMarker) return true;
  return std::memcmp(header + kIdentityOffset, identity.data(), identity.size()) == 0;
}

}  // namespace

// Rounded up: a length of 100 in portions of 30 makes 4.
uint64_t DataAreaMove::PortionCount() const { return portion == 0 ? 0 : (length + portion - 1) / portion; }

// A move upwards starts at the high end, so that no source is overwritten before it is copied.
// With length 100 and portion 30, k = 0 gives at 70 and size 30, and k = 3 gives at 0 and size 10;
// a move downwards gives at 0 and at 90 for the same two.
void DataAreaMove::Portion(uint64_t k, uint64_t& at, uint64_t& size) const {
  const uint64_t low = k * portion;
  size = std::min(portion, length - low);
  at = to > from ? length - low - size : low;
}

// Calls done with the number of portions finished so far, which is the value to pass as first when
// the move is taken up again.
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
        // Where no hole can be punched, written zeros give the same content.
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
    // The data must be on the disk before done records it, or a resumed move would skip portions
    // that never arrived.
    if (!file_changes::Sync(fd) || !done(next)) return false;
    k = next;
  }
  return true;
}

JournalWriter::JournalWriter(std::string path, const std::array<uint8_t, 16>& identity, const DataAreaMove* move)
    : path_(std::move(path)) {
  PutHead(identity, move);
}

// A log writes no head yet; StartCommit puts one at the start of each epoch.
JournalWriter::JournalWriter(std::string path) : path_(std::move(path)), log_(true) {}

JournalWriter::~JournalWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::PutHead(const std::array<uint8_t, 16>& identity, const DataAreaMove* move) {
  uint8_t head[kHeadSize] = {};
  std::memcpy(head, kMagic, sizeof kMagic);
  WriteLe32(head + 16, kVersion);
  WriteLe32(head + 20, move ? kKindMove : kKindCommit);
  std::memcpy(head + 24, identity.data(), identity.size());
  if (move) {
    WriteLe64(head + 40, move->from);
    WriteLe64(head + 48, move->to);
    WriteLe64(head + 56, move->length);
    WriteLe64(head + 64, move->portion);
  }
  WriteLe64(head + 72, sequence_);
  Put(head, kHeadSize);
}

// After Commit the buffer is kept for ApplyLastCommit, and the first new bytes discard it.
void JournalWriter::TakeBuffer() {
  if (!kept_) return;
  buffer_.clear();
  crcDone_ = 0;
  kept_ = false;
}

// The pointer holds only until the next call that adds to the buffer, which may move or drain it.
// A full buffer goes to the file first, but one reservation is never split.
uint8_t* JournalWriter::Reserve(size_t length) {
  TakeBuffer();
  if (buffer_.size() >= kChunk) Drain();
  const size_t at = buffer_.size();
  buffer_.resize(at + length);
  return buffer_.data() + at;
}

void JournalWriter::Put(const void* data, size_t length) {
  if (length != 0) std::memcpy(Reserve(length), data, length);
}

// The checksum is taken late, so that it covers bytes the caller fills in after Reserve has
// returned.
void JournalWriter::UpdateCrc() {
  crcState_.Update(buffer_.data() + crcDone_, buffer_.size() - crcDone_);
  crcDone_ = buffer_.size();
}

bool JournalWriter::WriteBuffer() {
  UpdateCrc();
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
    // In the slot at 0, an end at 300 KiB grows to 1 MiB and an end at 3 MiB grows to 4 MiB.
    const std::vector<uint8_t> zeros(static_cast<size_t>(grown - end), 0);
    failed_ = !file_changes::WriteAt(fd_, end, zeros.data(), zeros.size());
    fileSize_ = grown;
  }
  // The file position of the buffer's first byte, from which ApplyLastCommit finds a record's data
  // in memory.
  keptAt_ = written_;
  written_ = end;
  return !failed_;
}

// The buffer is emptied even when the write fails; failed_ keeps the failure until Commit reports
// it.
void JournalWriter::Drain() {
  WriteBuffer();
  buffer_.clear();
  crcDone_ = 0;
}

// Each commit after the first in an epoch starts from the checksum of the one before, as Parse
// does, so leftovers of an older epoch cannot pass as its continuation.
void JournalWriter::SeedChain() {
  crcState_.Restart();
  if (epochCommits_ > 0) SeedWithCommit(crcState_, commitCrc_);
}

void JournalWriter::StartCommit(const std::array<uint8_t, 16>& identity) {
  commitStart_ = written_;
  records_.clear();
  // The first commit of an epoch begins at the slot's start with a head; later ones follow the
  // last commit.
  if (epochCommits_ == 0) {
    written_ = commitStart_ = slotStart_;
    SeedChain();
    PutHead(identity, nullptr);
  }
}

void JournalWriter::PutRecordHead(uint64_t offset, uint64_t length, uint32_t kind) {
  uint8_t rh[kRecordHeadSize] = {};
  WriteLe64(rh, offset);
  WriteLe64(rh + 8, length);
  WriteLe32(rh + 16, kind);
  Put(rh, sizeof rh);
  // The data begins right after this head. The position stays true if the next Reserve drains the
  // buffer, since written_ grows by what the buffer loses.
  if (log_) records_.push_back({offset, length, kind, written_ + buffer_.size()});
}

void JournalWriter::AddBytes(uint64_t offset, const uint8_t* data, uint64_t length) {
  PutRecordHead(offset, length, kRecordBytes);
  Put(data, static_cast<size_t>(length));
}

// The caller must fill the returned bytes before its next call on the writer, which may checksum
// and write them.
uint8_t* JournalWriter::AddBytesInPlace(uint64_t offset, uint64_t length) {
  PutRecordHead(offset, length, kRecordBytes);
  return Reserve(static_cast<size_t>(length));
}

void JournalWriter::AddZeros(uint64_t offset, uint64_t length) { PutRecordHead(offset, length, kRecordZeros); }

void JournalWriter::AddTruncate(uint64_t length) { PutRecordHead(length, 0, kRecordTruncate); }

bool JournalWriter::Commit() {
  TakeBuffer();
  UpdateCrc();
  uint8_t rh[kRecordHeadSize] = {};
  // The record's own position: after a head of 80 bytes, a record head of 24 and 100 bytes of data
  // in the slot at 0, this is 204, where Parse expects it.
  WriteLe64(rh, written_ + buffer_.size());
  WriteLe32(rh + 16, kRecordCommit);
  const uint32_t crc = Finish(crcState_);  // becomes the chain's seed only once the commit is on the disk
  WriteLe32(rh + 20, crc);
  buffer_.insert(buffer_.end(), rh, rh + sizeof rh);
  // The commit record itself stays out of the checksum, because it carries it.
  crcDone_ = buffer_.size();
  WriteBuffer();
  kept_ = true;  // for ApplyLastCommit
  // A new journal also needs its folder synced, or its name could be missing after a crash.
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
  // With keptAt_ at 1000 and 500 bytes in the buffer, data at 1100 of length 200 is at hand and
  // data at 900 is not. If any record is not, or is zeros or a truncate, the whole commit is
  // applied from the journal file instead.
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
  crcDone_ = 0;
  kept_ = false;
  records_.clear();
  written_ = epochCommits_ == 0 ? slotStart_ : commitStart_;
  failed_ = false;
  SeedChain();
}

// Only the first slot has a limit, as it must not run into the second. A fresh epoch also needs
// room for its head.
bool JournalWriter::FitsInSlot(uint64_t bytes) const {
  const uint64_t at = epochCommits_ == 0 ? slotStart_ + kHeadSize : written_;
  return slotStart_ != 0 || at + bytes <= kJournalSlotOffset;
}

// The archive must have this epoch's commits on its disk before the call, since a replay takes
// only the newer slot and the next epoch writes over the other. An epoch without commits stays
// where it is.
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
  const bool firstOk = Parse(journal, 0, first) && IdentityMatches(fd, first.identity);
  // A move in the first slot rules out the second, which is then not read at all.
  const bool secondOk = !(firstOk && first.kind == kKindMove) && Parse(journal, kJournalSlotOffset, second) &&
                        second.kind == kKindCommit && IdentityMatches(fd, second.identity);
  if (!firstOk && !secondOk) {
    // Never complete, so the archive was never touched for it.
    return DiscardJournal(path) ? JournalOutcome::kDiscarded : JournalOutcome::kFailed;
  }
  // The newer epoch; the older one reached the archive's disk before the newer began.
  ParsedJournal& parsed = !secondOk || (firstOk && first.sequence > second.sequence) ? first : second;
  if (parsed.kind == kKindMove) {
    uint64_t end = parsed.end;
    const auto record = [&](uint64_t done) { return AppendProgress(journal, end, parsed.commitCrc, done); };
    if (!RunMove(fd, parsed.move, parsed.progress, record)) return JournalOutcome::kFailed;
  }
  // The archive is synced before the journal goes, or a crash between the two could lose both. A
  // failed replay leaves the journal for another try.
  if (!ApplyRecords(journal, fd, parsed.records) || !file_changes::Sync(fd)) return JournalOutcome::kFailed;
  return DiscardJournal(path) ? JournalOutcome::kApplied : JournalOutcome::kFailed;
}

// Makes the same checks as ApplyJournal but changes nothing, so the journal is opened for reading
// only.
bool JournalNeedsReplay(const std::string& path, int fd) {
  const int journal = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (journal < 0) return errno != ENOENT;  // one that cannot be read may hold anything
  const FileCloser closer{journal};
  ParsedJournal first, second;
  if (Parse(journal, 0, first) && IdentityMatches(fd, first.identity)) return true;
  return Parse(journal, kJournalSlotOffset, second) && second.kind == kKindCommit &&
         IdentityMatches(fd, second.identity);
}

bool DiscardJournal(const std::string& path) {
  struct stat st {};
  // A journal that is already gone counts as discarded. lstat looks at the name itself, so a link
  // with no target is still found and removed.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return file_changes::Remove(path) && file_changes::SyncFolderOf(path);
}
