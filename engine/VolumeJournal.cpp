#include "engine/VolumeJournal.h"

#include <crypto++/crc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/ArchiveLayout.h"
#include "engine/FileChanges.h"

namespace {

constexpr char kMagic[16] = "cofrix-journal";
constexpr uint32_t kVersion = 1;
constexpr uint32_t kKindCommit = 1, kKindMove = 2;
constexpr size_t kHeadSize = 80;
constexpr size_t kRecordHeadSize = 24;
constexpr uint32_t kRecordBytes = 1, kRecordZeros = 2, kRecordTruncate = 3, kRecordCommit = 4;
constexpr uint32_t kProgressMagic = 0x474F5250;  // "PROG"
constexpr size_t kProgressSize = 16;
constexpr size_t kChunk = 8u << 20;
constexpr size_t kIdentityOffset = 38;  // the header IV inside the archive header

uint32_t Finish(CryptoPP::CRC32C& crc) {
  uint8_t digest[4];
  crc.Final(digest);
  return ReadLe32(digest);
}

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

struct Record {
  uint64_t offset = 0, length = 0;
  uint32_t kind = 0;
  uint64_t dataAt = 0;  // position of the bytes in the journal
};

// A journal read back: the head, its records up to the commit record, and the progress of a move.
struct ParsedJournal {
  uint32_t kind = 0;
  std::array<uint8_t, 16> identity{};
  DataAreaMove move;
  std::vector<Record> records;
  uint64_t progress = 0;
  uint64_t end = 0;  // where progress records go
  uint32_t commitCrc = 0;
};

// False when the journal is incomplete, torn or not one of ours.
bool Parse(int fd, ParsedJournal& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  uint8_t head[kHeadSize];
  if (size < kHeadSize || !file_changes::ReadPadded(fd, 0, head, kHeadSize)) return false;
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0 || ReadLe32(head + 16) != kVersion) return false;
  out.kind = ReadLe32(head + 20);
  if (out.kind != kKindCommit && out.kind != kKindMove) return false;
  std::memcpy(out.identity.data(), head + 24, 16);
  out.move.from = ReadLe64(head + 40);
  out.move.to = ReadLe64(head + 48);
  out.move.length = ReadLe64(head + 56);
  out.move.portion = ReadLe64(head + 64);
  CryptoPP::CRC32C crc;
  crc.Update(head, kHeadSize);
  std::vector<uint8_t> chunk;  // as large as the largest record needs, up to kChunk: small commits zero no 8 MiB
  uint64_t pos = kHeadSize;
  while (true) {
    uint8_t rh[kRecordHeadSize];
    if (size - pos < kRecordHeadSize || !file_changes::ReadPadded(fd, pos, rh, kRecordHeadSize)) return false;
    Record r;
    r.offset = ReadLe64(rh);
    r.length = ReadLe64(rh + 8);
    r.kind = ReadLe32(rh + 16);
    if (r.kind == kRecordCommit) {
      if (r.offset != pos || ReadLe32(rh + 20) != Finish(crc)) return false;
      out.commitCrc = ReadLe32(rh + 20);
      pos += kRecordHeadSize;
      break;
    }
    crc.Update(rh, kRecordHeadSize);
    pos += kRecordHeadSize;
    if (r.kind == kRecordBytes) {
      if (r.length > size - pos) return false;
      r.dataAt = pos;
      if (chunk.size() < std::min<uint64_t>(kChunk, r.length)) chunk.resize(std::min<uint64_t>(kChunk, r.length));
      for (uint64_t done = 0; done < r.length;) {
        const uint64_t step = std::min<uint64_t>(kChunk, r.length - done);
        if (!file_changes::ReadPadded(fd, pos + done, chunk.data(), step)) return false;
        crc.Update(chunk.data(), step);
        done += step;
      }
      pos += r.length;
    } else if (r.kind != kRecordZeros && r.kind != kRecordTruncate) {
      return false;
    }
    out.records.push_back(r);
  }
  if (out.kind == kKindMove) {
    const DataAreaMove& m = out.move;
    const uint64_t shift = m.to > m.from ? m.to - m.from : m.from - m.to;
    if (m.portion == 0 || m.portion > shift) return false;
  }
  // Progress records follow; the last whole one counts.
  for (uint8_t p[kProgressSize]; size - pos >= kProgressSize && file_changes::ReadPadded(fd, pos, p, kProgressSize);
       pos += kProgressSize) {
    const uint64_t done = ReadLe64(p + 8);
    if (ReadLe32(p) != kProgressMagic || ReadLe32(p + 4) != ProgressCrc(out.commitCrc, done)) break;
    out.progress = std::max(out.progress, done);
  }
  out.end = pos;
  return true;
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

bool IdentityMatches(int fd, const std::array<uint8_t, 16>& identity) {
  uint8_t header[kHeaderSize];
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  // A file that has no header yet is an archive being created: its first commit carries the header.
  if (static_cast<uint64_t>(st.st_size) < kHeaderSize) return true;
  if (!file_changes::ReadPadded(fd, 0, header, kHeaderSize)) return false;
  if (ReadLe16(header + kHeaderSize - 2) != kHeaderMarker) return true;
  return std::memcmp(header + kIdentityOffset, identity.data(), identity.size()) == 0;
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

JournalWriter::JournalWriter(std::string path, const std::array<uint8_t, 16>& identity, const DataAreaMove* move)
    : path_(std::move(path)) {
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
  Put(head, kHeadSize);
}

JournalWriter::~JournalWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::Put(const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  crcState_.Update(p, length);
  buffer_.insert(buffer_.end(), p, p + length);
  if (buffer_.size() >= kChunk) Drain();
}

void JournalWriter::Drain() {
  if (fd_ < 0 && !failed_) {
    fd_ = file_changes::OpenOrCreate(path_, created_);  // not before there is something to write
    failed_ = fd_ < 0;
  }
  if (!failed_ && !buffer_.empty() && !file_changes::WriteAt(fd_, written_, buffer_.data(), buffer_.size())) {
    failed_ = true;
  }
  written_ += buffer_.size();
  buffer_.clear();
}

void JournalWriter::AddBytes(uint64_t offset, const uint8_t* data, uint64_t length) {
  uint8_t rh[kRecordHeadSize] = {};
  WriteLe64(rh, offset);
  WriteLe64(rh + 8, length);
  WriteLe32(rh + 16, kRecordBytes);
  Put(rh, sizeof rh);
  Put(data, static_cast<size_t>(length));
}

void JournalWriter::AddZeros(uint64_t offset, uint64_t length) {
  uint8_t rh[kRecordHeadSize] = {};
  WriteLe64(rh, offset);
  WriteLe64(rh + 8, length);
  WriteLe32(rh + 16, kRecordZeros);
  Put(rh, sizeof rh);
}

void JournalWriter::AddTruncate(uint64_t length) {
  uint8_t rh[kRecordHeadSize] = {};
  WriteLe64(rh, length);
  WriteLe32(rh + 16, kRecordTruncate);
  Put(rh, sizeof rh);
}

bool JournalWriter::Commit() {
  uint8_t rh[kRecordHeadSize] = {};
  WriteLe64(rh, written_ + buffer_.size());
  WriteLe32(rh + 16, kRecordCommit);
  commitCrc_ = Finish(crcState_);
  WriteLe32(rh + 20, commitCrc_);
  buffer_.insert(buffer_.end(), rh, rh + sizeof rh);
  Drain();
  return !failed_ && file_changes::Sync(fd_) && (!created_ || file_changes::SyncFolderOf(path_));
}

bool JournalWriter::RecordProgress(uint64_t done) {
  return !failed_ && AppendProgress(fd_, written_, commitCrc_, done);
}

JournalOutcome ApplyJournal(const std::string& path, int fd, bool keep) {
  const int journal = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (journal < 0) return errno == ENOENT ? JournalOutcome::kNone : JournalOutcome::kFailed;
  const FileCloser closer{journal};
  ParsedJournal parsed;
  if (!Parse(journal, parsed) || !IdentityMatches(fd, parsed.identity)) {
    // Never complete, so the archive was never touched for it.
    return DiscardJournal(path) ? JournalOutcome::kDiscarded : JournalOutcome::kFailed;
  }
  if (parsed.kind == kKindMove) {
    uint64_t end = parsed.end;
    const auto record = [&](uint64_t done) { return AppendProgress(journal, end, parsed.commitCrc, done); };
    if (!RunMove(fd, parsed.move, parsed.progress, record)) return JournalOutcome::kFailed;
  }
  if (!ApplyRecords(journal, fd, parsed.records) || !file_changes::Sync(fd)) return JournalOutcome::kFailed;
  if (keep) {
    // Void from now on; should this not reach the disk, applying it once more changes nothing.
    const uint8_t none[sizeof kMagic] = {};
    return file_changes::WriteAt(journal, 0, none, sizeof none) ? JournalOutcome::kApplied : JournalOutcome::kFailed;
  }
  return DiscardJournal(path) ? JournalOutcome::kApplied : JournalOutcome::kFailed;
}

bool DiscardJournal(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return file_changes::Remove(path) && file_changes::SyncFolderOf(path);
}
