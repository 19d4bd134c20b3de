/*
 * Pins the archive's on-disk arithmetic and byte layout to fixed numbers, so that a change
 * breaking existing archives shows up here. The size tests tie together the conversions between
 * bytes and cluster counts, including how far a file must grow for a request. The record test
 * fills the header, superblock and volume info, checks bytes at fixed offsets, then parses and
 * serializes again to see that nothing is lost.
 */
#include "engine/volume/ArchiveLayout.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ArchiveLayout, CapacityGrowthAndPositions) {
  EXPECT_EQ(CapacityFromSize(0xFFFF8400ull), 262080u);
  // A floor, not a matter of fit: 262080 clusters need only 4294935296 bytes, which is less than
  // this size, yet the result is 0.
  EXPECT_EQ(CapacityFromSize(0xFFFF83FFull), 0u);
  EXPECT_EQ(CapacityFromSize(0), 0u);
  EXPECT_EQ(CapacityFromSize(UINT64_MAX), 0u);  // beyond 32-bit cluster numbers
  EXPECT_EQ(CapacityFromSize(4294967296ull), 262081u);
  // 1024 bytes, 4 table bytes for each of the 262081 clusters, and 16384 for each cluster but the
  // first two numbers: 1024 + 1048324 + 262079 * 16384.
  EXPECT_EQ(ArchiveSpace(262081), 4294951684ull);
  EXPECT_EQ(CapacityFromSize(8589934592ull), 524161u);
  // Data starts at cluster 2, right behind the table: 1024 + 4 * 262081 = 1049348.
  EXPECT_EQ(ClusterOffset(262081, 2), 1049348u);
  EXPECT_EQ(ClusterOffset(262081, 3), 1049348u + 16384);
  EXPECT_EQ(CapacityFromSize(GrowthSize(262081, 1)), 524161u);
  EXPECT_EQ(GrowthSize(262081, 0), ArchiveSpace(262081));
}

TEST(ArchiveLayout, GrowthAlwaysCoversTheRequest) {
  // Near a multiple of 4 GiB the plain step falls short: the larger table takes 4 bytes per added entry.
  const uint32_t n = 262081;
  // One 4 GiB step adds 262080 clusters, not 262144. The second request needs exactly that many;
  // the third needs 64 more, so a single step would not do.
  for (uint64_t request : {1ull, 4294967296ull - 16384 * 64, 4294967296ull, 5ull << 30, 8589934592ull}) {
    const uint64_t needed = (request + kClusterSize - 1) / kClusterSize;
    const uint32_t grown = CapacityFromSize(GrowthSize(n, request));
    EXPECT_GE(grown - uint64_t{n}, needed) << request;
  }
  // 5 GiB takes two started 4 GiB steps.
  EXPECT_EQ(GrowthSize(n, 5ull << 30), (2ull * 0x40000 + n - 2) * 16384 + 4ull * n + 1024);
}

TEST(ArchiveLayout, RecordsRoundTripAtTheirOffsets) {
  std::array<uint8_t, 16> iv{};
  for (int i = 0; i < 16; ++i) iv[i] = static_cast<uint8_t>(0xA0 + i);
  ArchiveHeader header = FreshHeader(iv);
  header.highWaterCluster = 0x01020304;
  header.authType = kAuthOfflineOpen;
  header.headerCipherMode = kCipherBlowfish64;
  const auto bytes = header.Bytes();
  // The 21 characters are padded with zeros to the full 32 bytes.
  EXPECT_EQ(std::memcmp(bytes.data(), "TALWICK PELIO ARCHIVE\0\0\0\0\0\0\0\0\0\0\0", 32), 0);
  EXPECT_EQ(bytes[32], 0x00);
  EXPECT_EQ(bytes[33], 0x01);
  // Numbers are little-endian: 0x01020304 puts 04 at offset 34 and 01 at offset 37.
  EXPECT_EQ(bytes[34], 0x04);
  EXPECT_EQ(bytes[37], 0x01);
  EXPECT_EQ(bytes[38], 0xA0);
  EXPECT_EQ(bytes[54], 1);
  EXPECT_EQ(bytes[55], 2);
  EXPECT_EQ(bytes[56], 1);
  EXPECT_EQ(bytes[766], 0x01);
  EXPECT_EQ(bytes[767], 0xFF);
  ArchiveHeader back = ArchiveHeader::Parse(bytes.data());
  EXPECT_EQ(back.Bytes(), bytes);
  EXPECT_TRUE(back.HasMagic());
  back.magic[31] = 'x';  // the whole 32 bytes count
  EXPECT_FALSE(back.HasMagic());

  ArchiveSuperblock sb = FreshSuperblock(262081, iv);
  sb.SetPasswordDigest("D495655882F9D46F63A4F23FEACB0C09");
  sb.onlineCreationTime = 0x1122334455667788ull;
  uint8_t block[kSecureBlockSize] = {};
  sb.Serialize(block);
  EXPECT_EQ(ReadLe16(block + 4), 0x0100);
  EXPECT_EQ(ReadLe32(block + 6), 262081u);
  // The digest is stored as its 32 characters, not as 16 decoded bytes, so the IV follows at
  // offset 42.
  EXPECT_EQ(std::memcmp(block + 10, "D495655882F9D46F63A4F23FEACB0C09", 32), 0);
  EXPECT_EQ(block[42], 0xA0);
  EXPECT_EQ(block[170], 0x88);
  EXPECT_EQ(ReadLe16(block + 206), kSuperblockMarker);
  VolumeInfo vi = FreshVolumeInfo(7);
  vi.Serialize(block + kSuperblockSize);
  const uint8_t* v = block + kSuperblockSize;
  EXPECT_EQ(ReadLe32(v), 16384u);
  EXPECT_EQ(ReadLe32(v + 4), 2u);
  // The serial is right-aligned with spaces to four characters plus a zero, which is why the upper
  // bound of a drawn serial must stay within four digits.
  EXPECT_EQ(std::memcmp(v + 8, "   7\0", 5), 0);
  EXPECT_EQ(std::memcmp(v + 13, "PELIO\0", 6), 0);
  EXPECT_EQ(std::memcmp(v + 24, "FAT32\0", 6), 0);
  EXPECT_EQ(ReadLe16(v + 46), kVolumeInfoMarker);
  uint8_t again[kSecureBlockSize] = {};
  ArchiveSuperblock::Parse(block).Serialize(again);
  VolumeInfo::Parse(block + kSuperblockSize).Serialize(again + kSuperblockSize);
  // Both buffers start zeroed, so the comparison also covers the bytes between the fields.
  EXPECT_EQ(std::memcmp(block, again, kSecureBlockSize), 0);
  uint32_t serial = DrawVolumeSerial();
  EXPECT_GE(serial, 1u);
  EXPECT_LE(serial, 9998u);
}
