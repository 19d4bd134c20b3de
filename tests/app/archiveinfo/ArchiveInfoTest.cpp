// The Encrypted Archive page's texts from header and superblock bytes alone.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "app/archiveinfo/ArchiveInfo.h"
#include "engine/volume/ArchiveLayout.h"
#include "resources/resource.h"

namespace {
// Each library string shows as "#id", so a test sees which one was taken.
std::u16string FakeString(uint32_t id) {
  const std::string text = "#" + std::to_string(id);
  return std::u16string(text.begin(), text.end());
}

// Holds the header and superblock of an ordinary offline archive. A test changes single fields and
// calls Format, which serialises both to raw bytes first, so the texts are made from the stored
// layout and not from these structs.
struct Fields {
  ArchiveHeader header = FreshHeader({});
  ArchiveSuperblock superblock = FreshSuperblock(262081, {});

  Fields() {
    // The flag has to be cleared, because a set one empties the cipher and authentication texts
    // that most tests look at.
    header.passwordEmpty = 0;
    header.authType = kAuthOfflineOpen;
    header.highWaterCluster = 2;
    superblock.dataCipherMode = kCipherAes256Xts;
    // Four bytes take in the terminating zero, which ends the text inside its longer field.
    std::memcpy(superblock.authVersionText.data(), "1.0", 4);
  }
  ArchiveInfoTexts Format(int64_t folders = 0, int64_t deposits = 0) const {
    std::array<uint8_t, kHeaderSize> h{};
    std::array<uint8_t, kSuperblockSize> s{};
    header.Serialize(h.data());
    superblock.Serialize(s.data());
    return FormatArchiveInfo(h, s, folders, deposits, FakeString);
  }
};
}  // namespace

TEST(ArchiveInfo, DefaultArchiveShowsItsSpaceVersionsCipherAndCounts) {
  const ArchiveInfoTexts texts = Fields().Format(0, 7);
  EXPECT_EQ(texts.archiveSpace, u"4 GB (4,294,951,684 Bytes)");
  EXPECT_EQ(texts.archiveVersion, u"1.0");
  EXPECT_EQ(texts.cryptoVersion, u"1.0");
  EXPECT_EQ(texts.authVersion, u"1.0");
  EXPECT_EQ(texts.cryptoAlgorithm, FakeString(IDS_CIPHER_AES256_XTS));
  EXPECT_EQ(texts.authType, FakeString(IDS_OFFLINEOPEN_AUTHENTICATE_TYPE));
  EXPECT_EQ(texts.folders, u"1");  // only the root
  EXPECT_EQ(texts.deposits, u"7");
  EXPECT_EQ(texts.usedSpace, u"16 KB (16,384 Bytes)");
  // The count passed in leaves out the root, so one is added: 0 folders show as 1 and 41 as 42.
  EXPECT_EQ(Fields().Format(41, 0).folders, u"42");
}

// Used space is the highest cluster less one, times 16,384 bytes. Cluster 2 gives 16,384, and
// 262,146 gives 262,145 × 16,384 = 4,294,983,680, which needs 64 bits. A highest cluster of 0 has
// to stop at 0, since the subtraction would wrap to a huge unsigned number.
TEST(ArchiveInfo, UsedSpaceNeverWrapsBelowZeroOrAt32Bits) {
  const struct {
    uint32_t highest;
    uint64_t bytes;
    const char16_t* text;
  } kCases[] = {
      {0, 0, u"0 B"},  // a header naming no cluster
      {1, 0, u"0 B"},
      {2, 16384, u"16 KB (16,384 Bytes)"},
      {262146, 4294983680ull, u"4 GB (4,294,983,680 Bytes)"},  // past 4 GiB
      {0xFFFFFFFFu, 0xFFFFFFFEull * 16384, u"64 TB (70,368,744,144,896 Bytes)"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(UsedSpaceBytes(c.highest), c.bytes) << c.highest;
    Fields f;
    f.header.highWaterCluster = c.highest;
    EXPECT_EQ(f.Format().usedSpace, c.text) << c.highest;
  }
}

TEST(ArchiveInfo, CipherAndAuthenticationTextsByTheirFields) {
  const struct {
    uint8_t mode;
    std::u16string text;
  } kCiphers[] = {{kCipherAes256Cfb, u"AES256"},
                  {kCipherBlowfish64, u"Blowfish64"},
                  {kCipherAes256Xts, FakeString(IDS_CIPHER_AES256_XTS)},
                  {kCipherNone, u""},
                  {9, u""}};
  // A mode without a name, such as kCipherNone or the unknown 9, gives an empty text and no error.
  // The authentication types below behave the same way.
  for (const auto& c : kCiphers) {
    Fields f;
    f.superblock.dataCipherMode = c.mode;
    EXPECT_EQ(f.Format().cryptoAlgorithm, c.text) << int(c.mode);
  }
  const struct {
    uint8_t type;
    std::u16string text;
  } kTypes[] = {{kAuthOfflineOpen, FakeString(IDS_OFFLINEOPEN_AUTHENTICATE_TYPE)},
                {kAuthOnlineOpen, FakeString(IDS_ONLINEOPEN_AUTHENTICATE_TYPE)},
                {kAuthOnlineLock, FakeString(IDS_ONLINELOCK_AUTHENTICATE_TYPE)},
                {kAuthNotSet, u""},
                {4, u""}};
  for (const auto& t : kTypes) {
    Fields f;
    f.header.authType = t.type;
    EXPECT_EQ(f.Format().authType, t.text) << int(t.type);
  }
  Fields f;
  // The numeric authVersion feeds the cryptoVersion text, where 0 shows as empty, while the
  // authVersion text comes from the separate character field.
  f.superblock.authVersion = 0;
  f.header.version = 0x0203;
  EXPECT_EQ(f.Format().cryptoVersion, u"");
  // The high byte is the major number and the low byte the minor one, so 0x0203 reads as 2.3.
  EXPECT_EQ(f.Format().archiveVersion, u"2.3");
  // The version text ends at its field even without a zero byte.
  std::memcpy(f.superblock.authVersionText.data(), "12345678", 8);
  EXPECT_EQ(f.Format().authVersion, u"12345678");
}

// With the empty-password flag set, four texts are blank although their fields are still filled
// in. The archive version and the counts do not depend on it, and 2 folders plus the root show as
// 3.
TEST(ArchiveInfo, WithoutAPasswordTheCipherFieldsStayEmpty) {
  Fields f;
  f.header.passwordEmpty = 1;
  const ArchiveInfoTexts texts = f.Format(2, 3);
  EXPECT_EQ(texts.cryptoAlgorithm, u"");
  EXPECT_EQ(texts.authType, u"");
  EXPECT_EQ(texts.cryptoVersion, u"");
  EXPECT_EQ(texts.authVersion, u"");
  EXPECT_EQ(texts.archiveVersion, u"1.0");
  EXPECT_EQ(texts.folders, u"3");
  EXPECT_EQ(texts.deposits, u"3");
}
