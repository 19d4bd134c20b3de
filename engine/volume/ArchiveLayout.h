#pragma once
// The archive file at byte level: plain header, the enciphered superblock block, the cluster table and the
// 16 KiB clusters. Records are read and written field by field in little-endian order.
#include <array>
#include <cstdint>
#include <string>

inline constexpr uint32_t kClusterSize = 16384;
inline constexpr uint32_t kHeaderSize = 768;
inline constexpr uint32_t kSuperblockSize = 208;
inline constexpr uint32_t kVolumeInfoSize = 48;
inline constexpr uint32_t kSecureBlockOffset = 768;  // superblock + volume information, enciphered as one block
inline constexpr uint32_t kSecureBlockSize = 256;
inline constexpr uint32_t kFatOffset = 1024;
inline constexpr uint32_t kRootCluster = 2;
inline constexpr uint32_t kFirstCluster = 2;  // 0 and 1 name no cluster
inline constexpr uint16_t kArchiveVersion = 0x0100;
inline constexpr uint16_t kAuthenticationVersion = 0x0100;
inline constexpr uint64_t kMinArchiveSize = 0xFFFF8400ull;  // smallest size whose table holds a cluster
inline constexpr uint64_t kDefaultArchiveSize = 4294967296ull;
inline constexpr uint32_t kGrowthClusters = 0x40000;  // data clusters added per started 4 GiB
inline constexpr char kArchiveMagic[] = "TALWICK PELIO ARCHIVE";

// Cluster table values besides "next cluster".
inline constexpr uint32_t kFatFree = 0;
inline constexpr uint32_t kFatEndOfChain = 1;

enum ArchiveMarker : uint16_t {
  kHeaderMarker = 0xFF01,
  kSuperblockMarker = 0xFF02,
  kVolumeInfoMarker = 0xFF03,
  kLongNameMarker = 0xFF04,
  kEntryMarker = 0xFF05,
  kFolderDetailMarker = 0xFF06,
  kItemDetailMarker = 0xFF07,
};

enum AuthType : uint8_t {
  kAuthNotSet = 0,
  kAuthOfflineOpen = 1,
  kAuthOnlineOpen = 2,
  kAuthOnlineLock = 3,
};

enum CipherMode : int32_t {
  kCipherNone = 0,
  kCipherAes256Cfb = 1,
  kCipherBlowfish64 = 2,
  kCipherAes256Xts = 3,
};

struct ArchiveHeader {
  std::array<char, 32> magic{};
  uint16_t version = 0;
  uint32_t highWaterCluster = 0;
  std::array<uint8_t, 16> headerIv{};
  uint8_t authType = 0;
  uint8_t headerCipherMode = 0;
  uint8_t passwordEmpty = 0;
  std::array<uint8_t, 709> reserved{};
  uint16_t marker = 0;

  void Serialize(uint8_t* out) const;  // kHeaderSize bytes
  std::array<uint8_t, kHeaderSize> Bytes() const;
  static ArchiveHeader Parse(const uint8_t* in);
  // The magic matches within its 32 bytes (text, then NUL padding).
  bool HasMagic() const;
};

struct ArchiveSuperblock {
  std::array<uint8_t, 3> reserved0{};
  uint8_t dataCipherMode = 0;
  uint16_t authVersion = 0;
  uint32_t clusterCount = 0;  // N, the table's entry count
  std::array<char, 32> passwordDigest{};
  std::array<uint8_t, 16> dataIv{};
  std::array<uint8_t, 32> contentKey{};
  std::array<char, 80> lockId{};
  uint64_t onlineCreationTime = 0;
  std::array<char, 8> authVersionText{};
  std::array<uint8_t, 20> reserved1{};
  uint16_t marker = 0;

  void Serialize(uint8_t* out) const;  // kSuperblockSize bytes
  static ArchiveSuperblock Parse(const uint8_t* in);
  std::string PasswordDigest() const { return std::string(passwordDigest.data(), passwordDigest.size()); }
  void SetPasswordDigest(const std::string& digest);
};

struct VolumeInfo {
  uint32_t clusterSize = 0;
  uint32_t rootCluster = 0;
  std::array<char, 5> serialText{};
  std::array<char, 11> volumeLabel{};
  std::array<char, 8> fileSystemName{};
  std::array<uint8_t, 14> reserved{};
  uint16_t marker = 0;

  void Serialize(uint8_t* out) const;  // kVolumeInfoSize bytes
  static VolumeInfo Parse(const uint8_t* in);
};

// Records as a freshly formatted archive holds them.
ArchiveHeader FreshHeader(const std::array<uint8_t, 16>& headerIv);
ArchiveSuperblock FreshSuperblock(uint32_t clusterCount, const std::array<uint8_t, 16>& dataIv);
VolumeInfo FreshVolumeInfo(uint32_t serial);  // serial 1..9998
// Draws the volume serial the way new archives get it: a time-seeded generator, scaled into 1..9998.
uint32_t DrawVolumeSerial();

// Table entry count for a requested archive size; 0 below kMinArchiveSize and when the count would not fit
// the 32-bit cluster numbers.
uint32_t CapacityFromSize(uint64_t size);
// Bytes an archive of n entries occupies with every cluster written.
uint64_t ArchiveSpace(uint32_t clusterCount);
// Start of the data area.
inline uint64_t DataAreaOffset(uint32_t clusterCount) { return kFatOffset + 4ull * clusterCount; }
// File offset of cluster n (n >= 2).
inline uint64_t ClusterOffset(uint32_t clusterCount, uint32_t cluster) {
  return DataAreaOffset(clusterCount) + static_cast<uint64_t>(cluster - kFirstCluster) * kClusterSize;
}
// Archive size after one growth step that must make room for `missingBytes` more bytes.
uint64_t GrowthSize(uint32_t clusterCount, uint64_t missingBytes);

// Little-endian field access used by every on-disk record of the engine.
inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t ReadLe64(const uint8_t* p) {
  return static_cast<uint64_t>(ReadLe32(p)) | (static_cast<uint64_t>(ReadLe32(p + 4)) << 32);
}
inline void WriteLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void WriteLe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
