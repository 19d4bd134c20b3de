/*
 * Turns the archive's header, superblock and volume information into their stored bytes and back,
 * fills these records for a new archive, and converts between file size and cluster count. Each
 * Serialize writes at fixed offsets that its Parse reads back, so the two must change together.
 * ArchiveVolume::Format takes the count from CapacityFromSize, refuses one below 3 and hands it to
 * FreshSuperblock. File access and enciphering stay with the callers, which pass in plain buffers.
 */
#include "engine/volume/ArchiveLayout.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

namespace {

// Copies N bytes, not N elements, so T must be one byte wide; the caller provides the room behind
// the offset.
template <typename T, size_t N>
void Put(uint8_t* out, size_t offset, const std::array<T, N>& field) {
  std::memcpy(out + offset, field.data(), N);
}

template <typename T, size_t N>
void Get(const uint8_t* in, size_t offset, std::array<T, N>& field) {
  std::memcpy(field.data(), in + offset, N);
}

// Text of N or more characters is cut to N and stored without a NUL, so readers must go by the
// field's size.
template <size_t N>
void PutText(std::array<char, N>& field, const char* text) {
  field.fill(0);
  const size_t length = std::strlen(text);
  std::memcpy(field.data(), text, length < N ? length : N);
}

}  // namespace

void ArchiveHeader::Serialize(uint8_t* out) const {
  Put(out, 0, magic);
  WriteLe16(out + 32, version);
  WriteLe32(out + 34, highWaterCluster);
  Put(out, 38, headerIv);
  out[54] = authType;
  out[55] = headerCipherMode;
  out[56] = passwordEmpty;
  // Kept as found instead of zeroed: ArchiveVolume holds the journal stamp in these bytes, indexed
  // by file offset minus 57.
  Put(out, 57, reserved);
  WriteLe16(out + 766, marker);
}

std::array<uint8_t, kHeaderSize> ArchiveHeader::Bytes() const {
  std::array<uint8_t, kHeaderSize> bytes{};
  Serialize(bytes.data());
  return bytes;
}

// Checks nothing; a caller that needs a genuine header asks HasMagic afterwards.
ArchiveHeader ArchiveHeader::Parse(const uint8_t* in) {
  ArchiveHeader h;
  Get(in, 0, h.magic);
  h.version = ReadLe16(in + 32);
  h.highWaterCluster = ReadLe32(in + 34);
  Get(in, 38, h.headerIv);
  h.authType = in[54];
  h.headerCipherMode = in[55];
  h.passwordEmpty = in[56];
  Get(in, 57, h.reserved);
  h.marker = ReadLe16(in + 766);
  return h;
}

bool ArchiveHeader::HasMagic() const {
  std::array<char, 32> expected{};
  std::memcpy(expected.data(), kArchiveMagic, sizeof kArchiveMagic - 1);
  return magic == expected;
}

void ArchiveSuperblock::Serialize(uint8_t* out) const {
  Put(out, 0, reserved0);
  out[3] = dataCipherMode;
  WriteLe16(out + 4, authVersion);
  WriteLe32(out + 6, clusterCount);
  Put(out, 10, passwordDigest);
  Put(out, 42, dataIv);
  Put(out, 58, contentKey);
  Put(out, 90, lockId);
  WriteLe64(out + 170, onlineCreationTime);
  Put(out, 178, authVersionText);
  Put(out, 186, reserved1);
  WriteLe16(out + 206, marker);
}

ArchiveSuperblock ArchiveSuperblock::Parse(const uint8_t* in) {
  ArchiveSuperblock s;
  Get(in, 0, s.reserved0);
  s.dataCipherMode = in[3];
  s.authVersion = ReadLe16(in + 4);
  s.clusterCount = ReadLe32(in + 6);
  Get(in, 10, s.passwordDigest);
  Get(in, 42, s.dataIv);
  Get(in, 58, s.contentKey);
  Get(in, 90, s.lockId);
  s.onlineCreationTime = ReadLe64(in + 170);
  Get(in, 178, s.authVersionText);
  Get(in, 186, s.reserved1);
  s.marker = ReadLe16(in + 206);
  return s;
}

// A shorter digest is padded with NULs, which PasswordDigest() returns as part of its 32
// characters.
void ArchiveSuperblock::SetPasswordDigest(const std::string& digest) {
  passwordDigest.fill(0);
  std::memcpy(passwordDigest.data(), digest.data(), digest.size() < 32 ? digest.size() : 32);
}

// These 48 bytes follow the superblock's 208 and so fill the 256-byte secure block exactly.
void VolumeInfo::Serialize(uint8_t* out) const {
  WriteLe32(out + 0, clusterSize);
  WriteLe32(out + 4, rootCluster);
  Put(out, 8, serialText);
  Put(out, 13, volumeLabel);
  Put(out, 24, fileSystemName);
  Put(out, 32, reserved);
  WriteLe16(out + 46, marker);
}

VolumeInfo VolumeInfo::Parse(const uint8_t* in) {
  VolumeInfo v;
  v.clusterSize = ReadLe32(in + 0);
  v.rootCluster = ReadLe32(in + 4);
  Get(in, 8, v.serialText);
  Get(in, 13, v.volumeLabel);
  Get(in, 24, v.fileSystemName);
  Get(in, 32, v.reserved);
  v.marker = ReadLe16(in + 46);
  return v;
}

ArchiveHeader FreshHeader(const std::array<uint8_t, 16>& headerIv) {
  ArchiveHeader h;
  PutText(h.magic, kArchiveMagic);
  h.version = kArchiveVersion;
  // One below kFirstCluster: the mark names no data cluster yet.
  h.highWaterCluster = 1;
  h.headerIv = headerIv;
  h.authType = kAuthNotSet;
  h.headerCipherMode = kCipherNone;
  h.passwordEmpty = 1;
  h.marker = kHeaderMarker;
  return h;
}

ArchiveSuperblock FreshSuperblock(uint32_t clusterCount, const std::array<uint8_t, 16>& dataIv) {
  ArchiveSuperblock s;
  s.dataCipherMode = kCipherNone;
  s.authVersion = kAuthenticationVersion;
  s.clusterCount = clusterCount;
  s.dataIv = dataIv;
  s.marker = kSuperblockMarker;
  return s;
}

VolumeInfo FreshVolumeInfo(uint32_t serial) {
  VolumeInfo v;
  v.clusterSize = kClusterSize;
  v.rootCluster = kRootCluster;
  char text[16];
  // Padded with blanks, not zeros: serial 7 becomes three blanks and a 7. The remainder keeps it
  // to four characters.
  std::snprintf(text, sizeof text, "%4u", serial % 10000);
  PutText(v.serialText, text);
  v.serialText[4] = 0;
  PutText(v.volumeLabel, "PELIO");
  PutText(v.fileSystemName, "FAT32");
  v.marker = kVolumeInfoMarker;
  return v;
}

uint32_t DrawVolumeSerial() {
  std::minstd_rand generator(static_cast<uint32_t>(std::time(nullptr)));
  uint32_t r = generator() % 32768;
  // The cast truncates: r = 0 gives 1, and r = 32767 gives 9998.69, hence 9998.
  return static_cast<uint32_t>(r / 32768.0 * 9998 + 1);
}

uint32_t CapacityFromSize(uint64_t size) {
  if (size < kMinArchiveSize || size > UINT64_MAX - 0x7C00) return 0;
  // Inverts ArchiveSpace, which equals 16388 * n - 0x7C00: 16384 data bytes and 4 table bytes per
  // entry, less two clusters that take no data, plus the 1024 bytes before the table.
  // kMinArchiveSize gives 2^32 / 16388 = 262080.
  uint64_t n = (size + 0x7C00) / 16388;
  return n > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(n);
}

uint64_t ArchiveSpace(uint32_t clusterCount) {
  // Below 2 the unsigned subtraction further down would wrap to a huge cluster count.
  if (clusterCount < kFirstCluster) return kFatOffset + 4ull * clusterCount;
  return kFatOffset + 4ull * clusterCount + static_cast<uint64_t>(kClusterSize) * (clusterCount - 2);
}

uint64_t GrowthSize(uint32_t clusterCount, uint64_t missingBytes) {
  // Counts the table at its old length; each step adds 0x40000 * 16384 bytes, exactly 4 GiB.
  auto sizeFor = [clusterCount](uint64_t steps) {
    return (steps * kGrowthClusters + clusterCount - 2) * kClusterSize + 4ull * clusterCount + kFatOffset;
  };
  uint64_t steps = (missingBytes >> 32) + ((missingBytes & 0xFFFFFFFFull) != 0);  // started 4 GiB
  if (steps == 0) return sizeFor(0);
  // The larger table eats into the added space (4 bytes per entry), so a request close to a multiple of 4 GiB
  // may need one more step for every cluster handed out to lie inside the new table.
  const uint64_t needed = (missingBytes + kClusterSize - 1) / kClusterSize;
  // With 262080 entries and 4 GiB missing, 262144 clusters are needed, but one step yields 524160
  // entries, only 262080 more, so a second step follows. A capacity of 0 ends the search, and the
  // size returned then has no valid entry count.
  while (true) {
    uint32_t grown = CapacityFromSize(sizeFor(steps));
    if (grown == 0 || grown - static_cast<uint64_t>(clusterCount) >= needed) return sizeFor(steps);
    ++steps;
  }
}
