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
