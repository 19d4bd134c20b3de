// Writing deposits out to disk files: every size lands byte for byte, small ones read and written in turn and
// large ones overlapped, and a failed read or write is told apart. Also run under ThreadSanitizer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "../StoredDepositInfo.h"
#include "../VolumeFixture.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/DepositExtract.h"

namespace {

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  uint8_t buffer[1 << 16];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  ::close(fd);
  return bytes;
}

}  // namespace

class DepositExtractTest : public VolumeFixture {
 protected:
  // `name` in the root.
  void Store(const std::u16string& name, const std::vector<uint8_t>& data) {
    ASSERT_TRUE(fs.AddFile(StoredDepositInfo(name, data), std::u16string_view(u"\\")));
  }
  void SetUp() override {
    VolumeFixture::SetUp();
    ASSERT_TRUE(fs.Create(Utf8ToUtf16(path_), kDefaultArchiveSize));
    ASSERT_TRUE(fs.SetPassword(u"pw"));
    ASSERT_TRUE(fs.Flush());
  }
  ArchiveFileSystem fs;
};

TEST_F(DepositExtractTest, EverySizeLandsWhole) {
  // In turn below 12 MiB, overlapped from there; portions of 4 MiB.
  for (const size_t size : {size_t{0}, size_t{1}, size_t{kClusterSize} + 3, size_t{4} << 20, (size_t{12} << 20) - 1,
                            size_t{12} << 20, (size_t{17} << 20) + 5}) {
    SCOPED_TRACE(size);
    const std::u16string name = u"d" + Utf8ToUtf16(std::to_string(size)), path = u"\\" + name;
    const auto data = RandomBytes(size, static_cast<uint32_t>(size));
    Store(name, data);
    const std::string out = dir_ + "/out.bin";
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    uint64_t stepped = 0;
    EXPECT_EQ(CopyDepositToFile(fs, path, size, fd, [&](uint64_t n) { stepped += n; }), DepositCopy::kDone);
    ::close(fd);
    EXPECT_EQ(stepped, size);
    EXPECT_TRUE(FileBytes(out) == data);
  }
}

TEST_F(DepositExtractTest, FailedReadsAndWritesAreToldApart) {
  for (const size_t size : {size_t{100}, size_t{17} << 20}) {
    SCOPED_TRACE(size);
    const std::u16string name = u"d" + Utf8ToUtf16(std::to_string(size)), path = u"\\" + name;
    Store(name, RandomBytes(size, 5));
    const std::string out = dir_ + "/out.bin";
    const int readOnly = ::open(out.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_EQ(CopyDepositToFile(fs, path, size, readOnly), DepositCopy::kWriteFailed);
    ::close(readOnly);
    const int fd = ::open(out.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    // A size past the deposit's end cannot be read in full.
    EXPECT_EQ(CopyDepositToFile(fs, path, size + (8 << 20), fd), DepositCopy::kReadFailed);
    EXPECT_EQ(CopyDepositToFile(fs, u"\\missing", size, fd), DepositCopy::kReadFailed);
    ::close(fd);
  }
}

TEST_F(DepositExtractTest, OneCopierServesManyFilesAfterFailuresToo) {
  // Large and small in turn, a failed write and a failed read between them: each copy after lands whole.
  const size_t sizes[] = {(size_t{13} << 20) + 1, 700, size_t{17} << 20, size_t{12} << 20, 1};
  std::vector<std::vector<uint8_t>> data;
  for (const size_t size : sizes) {
    data.push_back(RandomBytes(size, static_cast<uint32_t>(size) + 3));
    Store(u"d" + Utf8ToUtf16(std::to_string(size)), data.back());
  }
  DepositCopier copier;
  const std::string out = dir_ + "/out.bin";
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(sizes); ++i) {
      SCOPED_TRACE(sizes[i]);
      const std::u16string path = u"\\d" + Utf8ToUtf16(std::to_string(sizes[i]));
      const int readOnly = ::open(out.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
      EXPECT_EQ(copier.Copy(fs, path, sizes[i], readOnly), DepositCopy::kWriteFailed);
      ::close(readOnly);
      int fd = ::open(out.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      EXPECT_EQ(copier.Copy(fs, path, sizes[i] + (8 << 20), fd), DepositCopy::kReadFailed);
      ::close(fd);
      fd = ::open(out.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      uint64_t stepped = 0;
      EXPECT_EQ(copier.Copy(fs, path, sizes[i], fd, [&](uint64_t n) { stepped += n; }), DepositCopy::kDone);
      ::close(fd);
      EXPECT_EQ(stepped, sizes[i]);
      EXPECT_TRUE(FileBytes(out) == data[i]);
    }
  }
}
