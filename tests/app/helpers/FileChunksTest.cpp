/*
 * Tests reading a stream in chunks and writing a buffer to a file descriptor. The reading half
 * runs ReadAllFromStream over an in-memory stream whose length and failing call are set per case,
 * then compares the bytes and the number of calls. The writing half uses a real temporary file,
 * then descriptors that cannot take the data.
 */
#include "app/helpers/FileChunks.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A stream of `size` bytes (value = offset & 0xFF) that can fail at a given call and counts its calls.
class FakeStream : public CByteStream {
 public:
  // Calls are numbered from 0, so the default of -1 matches none and the stream does not fail.
  explicit FakeStream(uint64_t size, int failAtCall = -1) : m_size(size), m_failAt(failAtCall) {}
  bool Read(uint8_t* buffer, size_t size, size_t& read) override {
    read = 0;
    // The counter goes up before the return, so a failing call is counted too. At the end of the
    // data Read returns true with read at 0, which keeps the end apart from a failure.
    if (m_calls++ == m_failAt) return false;
    const uint64_t n = std::min<uint64_t>(size, m_size - m_offset);
    for (uint64_t i = 0; i < n; ++i) buffer[i] = uint8_t(m_offset + i);
    m_offset += n;
    read = size_t(n);
    return true;
  }
  int Calls() const { return m_calls; }

 private:
  uint64_t m_size, m_offset = 0;
  int m_failAt, m_calls = 0;
};

TEST(FileChunksTest, ReadAllStopsAtTheStreamsEndAndAtFailures) {
  struct Case {
    uint64_t streamSize;
    uint64_t count;
    int failAt;
    uint64_t expected;
    int calls;
  };
  // With kReadAll a short chunk ends the read, so chunk + 5 bytes take two calls. The failure at
  // call 1 keeps the first chunk, and a count of 0 makes no call.
  const Case cases[] = {
      {kStreamReadChunk, kStreamReadChunk, -1, kStreamReadChunk, 1},  // an exact count: one call
      {kStreamReadChunk + 5, kReadAll, -1, kStreamReadChunk + 5, 2},
      {2 * kStreamReadChunk, kReadAll, -1, 2 * kStreamReadChunk, 3},  // the empty third chunk ends it
      {10, 1u << 30, -1, 10, 2},      // a count beyond the stream: what is there, nothing more allocated
      {kStreamReadChunk * 2, kReadAll, 1, kStreamReadChunk, 2},
      {100, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    FakeStream stream(c.streamSize, c.failAt);
    std::vector<uint8_t> out;
    EXPECT_EQ(ReadAllFromStream(stream, out, c.count), c.expected) << "case " << (&c - cases);
    EXPECT_EQ(out.size(), c.expected);
    EXPECT_EQ(stream.Calls(), c.calls) << "case " << (&c - cases);
    // 4099 is 16 * 256 + 3, so the expected value moves by 3 at each sample instead of repeating.
    for (size_t i = 0; i < out.size(); i += 4099) ASSERT_EQ(out[i], uint8_t(i));
  }
}

TEST(FileChunksTest, WriteReportsFailureAndWritesEverything) {
  char path[] = "/tmp/cofrix-chunks-XXXXXX";
  // mkstemp fills in the X characters in place, so path must be a writable array, and it opens the
  // file for reading and writing.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> bytes(300000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  EXPECT_TRUE(WriteFileChunked(fd, bytes.data(), bytes.size()));
  EXPECT_EQ(lseek(fd, 0, SEEK_END), off_t(bytes.size()));
  std::vector<uint8_t> back(bytes.size());
  // pread takes its own offset, so the position left at the end by lseek does not matter.
  EXPECT_EQ(pread(fd, back.data(), back.size(), 0), ssize_t(back.size()));
  EXPECT_EQ(back, bytes);
  close(fd);

  const int readOnly = open(path, O_RDONLY);
  ASSERT_GE(readOnly, 0);
  EXPECT_FALSE(WriteFileChunked(readOnly, bytes.data(), bytes.size()));
  close(readOnly);
  unlink(path);
  // Writes to /dev/full fail as on a full disk; the check is skipped where the device cannot be
  // opened.
  const int full = open("/dev/full", O_WRONLY);
  if (full >= 0) {
    EXPECT_FALSE(WriteFileChunked(full, bytes.data(), bytes.size()));
    close(full);
  }
}

}  // namespace
