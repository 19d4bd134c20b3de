// Open checks the password digest, not only the markers: a wrong password under which the superblock block
// happens to decipher with both markers intact must still be refused.
#include "engine/volume/ArchiveCipher.h"
#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/PasswordNormalize.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "VolumeFixture.h"

namespace {

class PasswordDigestTest : public VolumeFixture {
 protected:
  std::u16string Path() const { return Utf8ToUtf16(path_); }

  // The superblock block re-enciphered under `to` instead of `from`, everything else untouched: the markers
  // then decipher under `to` while the digest still names `from`.
  void Rekey(const std::string& from, const std::string& to) {
    const int fd = ::open(path_.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    uint8_t headerBytes[kHeaderSize];
    uint8_t block[kSecureBlockSize];
    ASSERT_EQ(::pread(fd, headerBytes, sizeof headerBytes, 0), static_cast<ssize_t>(sizeof headerBytes));
    ASSERT_EQ(::pread(fd, block, sizeof block, kSecureBlockOffset), static_cast<ssize_t>(sizeof block));
    const ArchiveHeader header = ArchiveHeader::Parse(headerBytes);
    ArchiveCipher cipher;
    cipher.mode = header.headerCipherMode;
    cipher.iv.assign(reinterpret_cast<const char*>(header.headerIv.data()), header.headerIv.size());
    cipher.key = from;
    ASSERT_TRUE(cipher.DecryptInto(block, sizeof block, 0, block));
    cipher.key = to;
    ASSERT_TRUE(cipher.EncryptInto(block, sizeof block, 0, block));
    ASSERT_EQ(::pwrite(fd, block, sizeof block, kSecureBlockOffset), static_cast<ssize_t>(sizeof block));
    ::close(fd);
  }
};

}  // namespace

TEST_F(PasswordDigestTest, WrongPasswordWithMatchingMarkersIsRefused) {
  const std::string right = NormalizePassword(u"right horse");
  const std::string wrong = NormalizePassword(u"wrong horse");
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
    ASSERT_TRUE(fs.SetPassword(u"right horse"));
    ASSERT_TRUE(fs.CreateFolder(u"\\Photos\\"));
    ASSERT_TRUE(fs.Close());
  }
  Rekey(right, wrong);

  // The case is real: under the wrong key both markers come out right.
  {
    ArchiveVolume v;
    ASSERT_TRUE(v.OpenFile(path_, false));
    v.headerStale = v.superblockStale = true;
    ArchiveHeader header;
    v.GetHeader(header);
    v.headerCipher->mode = header.headerCipherMode;
    v.headerCipher->key = wrong;
    v.headerCipher->iv.assign(reinterpret_cast<const char*>(header.headerIv.data()), header.headerIv.size());
    ASSERT_TRUE(v.LoadSuperblock());
    ASSERT_EQ(v.superblock.marker, kSuperblockMarker);
    ASSERT_EQ(v.volumeInfo.marker, kVolumeInfoMarker);
    EXPECT_EQ(v.superblock.PasswordDigest(), Md5Hex(right));
    v.CloseFile();
  }

  ArchiveFileSystem fs;
  EXPECT_FALSE(fs.Open(Path(), wrong));
  EXPECT_EQ(GetLastErrorId(), kIdsInvalidArchiveHeader);
  EXPECT_FALSE(fs.IsOpen());
}

// A wrong password garbles both markers of the superblock block and says so; damage to the block (one byte, or
// the block overwritten with zeros) under the right password is a damaged header, never a wrong password.
TEST_F(PasswordDigestTest, AWrongPasswordIsToldFromADamagedSuperblock) {
  {
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Create(Path(), kDefaultArchiveSize));
    ASSERT_TRUE(fs.SetPassword(u"pw"));
    ASSERT_TRUE(fs.Close());
  }
  const std::string good = path_ + ".good";
  std::filesystem::copy_file(path_, good);
  struct Case {
    const char* what;
    uint64_t at;
    std::vector<uint8_t> bytes;
    const char16_t* password;
    uint32_t error;
  };
  const std::vector<Case> cases = {
      {"a wrong password", 0, {}, u"wrong", kIdsAuthenticateFailed},
      {"a byte of the superblock marker", kSecureBlockOffset + 206, {0x5A}, u"pw", kIdsInvalidArchiveHeader},
      {"a byte of the volume information's marker", kSecureBlockOffset + kSuperblockSize + 46, {0x5A}, u"pw",
       kIdsInvalidArchiveHeader},
      {"a byte of the digest", kSecureBlockOffset + 20, {0x5A}, u"pw", kIdsInvalidArchiveHeader},
      {"the block zeroed", kSecureBlockOffset, std::vector<uint8_t>(kSecureBlockSize, 0), u"pw",
       kIdsInvalidArchiveHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::copy_file(good, path_, std::filesystem::copy_options::overwrite_existing);
    if (!c.bytes.empty()) {
      const int fd = ::open(path_.c_str(), O_RDWR);
      ASSERT_GE(fd, 0);
      uint8_t old = 0;
      ASSERT_EQ(::pread(fd, &old, 1, static_cast<off_t>(c.at)), 1);
      std::vector<uint8_t> bytes = c.bytes;
      if (bytes.size() == 1) bytes[0] ^= old;  // a flip, whatever the byte was
      ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(c.at)), static_cast<ssize_t>(bytes.size()));
      ::close(fd);
    }
    ArchiveFileSystem fs;
    SetLastErrorId(0);
    EXPECT_FALSE(fs.Open(Path(), NormalizePassword(c.password)));
    EXPECT_EQ(GetLastErrorId(), c.error);
  }
}
