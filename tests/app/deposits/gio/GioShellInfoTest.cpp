/*
 * Checks the type names, type icons and cached thumbnails that MakeGioShellInfo's object returns,
 * and how ReadThumbnailStamp parses a PNG's text entries. The fixture gives each test a temporary
 * folder with one small file and a cache of its own, where a thumbnail is named by the MD5 of the
 * file's URI. PngWithTexts builds the pictures, whose stamps the tests make match, differ or
 * break.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include <glib.h>

#include "app/deposits/gio/GioShellInfo.h"
#include "imaging/Picture.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

void Put32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += char((v >> s) & 0xFF);
}

// A PNG of `w` x `h` with the given tEXt entries right after its header chunk.
std::string PngWithTexts(uint32_t w, uint32_t h, const std::vector<std::pair<std::string, std::string>>& texts) {
  CPicture picture;
  picture.Create(w, h, 24);
  std::vector<uint8_t> png;
  EXPECT_TRUE(EncodePicture(picture, kFormatPng, png));
  std::string bytes(png.begin(), png.end());
  std::string chunks;
  for (const auto& [key, value] : texts) {
    // The checksum covers type and data, so the type is part of body, but the length counts data
    // alone, hence the 4 taken off below. Thumb::MTime with 1700000000 gives 4 + 12 + 1 + 10 = 27
    // bytes and a length of 23.
    const std::string body = "tEXt" + key + std::string(1, '\0') + value;
    Put32(chunks, uint32_t(body.size() - 4));
    chunks += body;
    Put32(chunks, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  }
  bytes.insert(8 + 25, chunks);  // signature, then IHDR (4 + 4 + 13 + 4)
  return bytes;
}

class GioShellInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it must be writable.
    char pattern[] = "/tmp/cofrix-gio-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/cache/large");
    std::filesystem::create_directories(dir_ + "/cache/x-large");
    file_ = dir_ + "/clip.mp4";
    // The unnamed stream closes at the end of the statement, so the stat below reads the final
    // modification time.
    std::ofstream(file_) << "video";
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    mtime_ = st.st_mtime;
    gchar* uri = g_filename_to_uri(file_.c_str(), nullptr, nullptr);
    uri_ = uri;
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_MD5, uri, -1);
    name_ = std::string(digest) + ".png";
    g_free(digest);
    g_free(uri);
    shell_ = MakeGioShellInfo("Adwaita", dir_ + "/cache");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void PutThumbnail(const std::string& size, const std::string& bytes) {
    std::ofstream(dir_ + "/cache/" + size + "/" + name_, std::ios::binary) << bytes;
  }

  std::string dir_, file_, uri_, name_;
  long long mtime_ = 0;
  std::unique_ptr<ShellInfo> shell_;
};

TEST_F(GioShellInfoTest, TypeNamesAndIconsComeFromTheDesktop) {
  EXPECT_FALSE(shell_->TypeName(u"dummy.txt", false).empty());
  EXPECT_NE(shell_->TypeName(u"dummy.txt", false), shell_->TypeName(u"dummy", true));
  std::unique_ptr<CPicture> large = shell_->TypeIcon(u"dummy", true, true);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->GetWidth(), 128u);
  std::unique_ptr<CPicture> small = shell_->TypeIcon(u"dummy.png", false, false);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->GetWidth(), 16u);
}

// The cached thumbnail counts only while its stamp names this file as it is now.
TEST_F(GioShellInfoTest, CachedThumbnailOnlyWhenTheStampMatches) {
  EXPECT_EQ(shell_->CachedThumbnail(file_), nullptr);
  // First only the time is wrong, by one second, then only the URI, so each refusal has a single
  // cause.
  PutThumbnail("large", PngWithTexts(7, 5, {{"Thumb::URI", uri_}, {"Thumb::MTime", std::to_string(mtime_ - 1)}}));
  EXPECT_EQ(shell_->CachedThumbnail(file_), nullptr);
  PutThumbnail("large", PngWithTexts(7, 5, {{"Thumb::URI", "file:///other"}, {"Thumb::MTime", std::to_string(mtime_)}}));
  EXPECT_EQ(shell_->CachedThumbnail(file_), nullptr);
  PutThumbnail("large", PngWithTexts(7, 5, {{"Thumb::URI", uri_}, {"Thumb::MTime", std::to_string(mtime_)}}));
  std::unique_ptr<CPicture> picture = shell_->CachedThumbnail(file_);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetWidth(), 7u);
  // The larger size is taken first.
  PutThumbnail("x-large", PngWithTexts(9, 5, {{"Thumb::MTime", std::to_string(mtime_)}}));
  // This stamp has no Thumb::URI and is still accepted: a URI counts against a thumbnail only when
  // it is there and differs. The 7 wide picture is still in large, so a width of 9 shows which was
  // read.
  picture = shell_->CachedThumbnail(file_);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetWidth(), 9u);
  // A link to the file is never followed to its thumbnail.
  ASSERT_EQ(::symlink(file_.c_str(), (dir_ + "/link.mp4").c_str()), 0);
  EXPECT_EQ(shell_->CachedThumbnail(dir_ + "/link.mp4"), nullptr);
}

TEST(ThumbnailStamp, CutAndHostileChunksAreRefused) {
  const std::string good = PngWithTexts(3, 3, {{"Thumb::MTime", "1700000000"}});
  std::string uri;
  long long mtime = 0;
  ASSERT_TRUE(ReadThumbnailStamp(reinterpret_cast<const uint8_t*>(good.data()), good.size(), uri, mtime));
  EXPECT_EQ(mtime, 1700000000);
  // The text chunk starts at 33: the cuts leave nothing, part of the signature, part of the
  // chunk's type (37 to 40) and part of its key (41 to 52).
  for (size_t cut : {size_t(0), size_t(7), size_t(40), size_t(50)})
    EXPECT_FALSE(ReadThumbnailStamp(reinterpret_cast<const uint8_t*>(good.data()), cut, uri, mtime)) << cut;
  std::string huge = good;
  // Offset 33 is the top byte of that chunk's length, so 0x00000017 becomes 0x7F000017, far more
  // than the bytes that follow.
  huge[33] = char(0x7F);  // the text chunk claims 2 GiB
  EXPECT_FALSE(ReadThumbnailStamp(reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), uri, mtime));
  const std::string none = PngWithTexts(3, 3, {{"Thumb::MTime", "soon"}});
  EXPECT_FALSE(ReadThumbnailStamp(reinterpret_cast<const uint8_t*>(none.data()), none.size(), uri, mtime));
}

}  // namespace
