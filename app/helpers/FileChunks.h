#pragma once
// Moving large byte runs in bounded chunks: to a disk file, and out of a transfer stream.
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t kFileWriteChunk = 0x10000000;  // 256 MiB per write call
inline constexpr size_t kStreamReadChunk = 0x400000;   // 4 MiB per read call
inline constexpr uint64_t kReadAll = UINT64_MAX;

// Writes all `count` bytes to the open descriptor, each call at most kFileWriteChunk, continuing after short
// writes and interrupts. False (errno set) when any write fails; the file then holds an unknown prefix.
bool WriteFileChunked(int fd, const uint8_t* bytes, uint64_t count);

// A readable byte stream (a clipboard or drop content stream). Read fills up to `size` bytes and sets `read`;
// false is a failed read.
class CByteStream {
 public:
  virtual ~CByteStream() = default;
  virtual bool Read(uint8_t* buffer, size_t size, size_t& read) = 0;
};

// Appends to `out` what the stream delivers, in calls of at most kStreamReadChunk: with a count, until the
// count is reached, a read fails or returns nothing; with kReadAll, until a chunk comes back short or a read
// fails. `out` grows by what arrives, so a count larger than the stream allocates nothing extra. Returns the
// bytes appended.
uint64_t ReadAllFromStream(CByteStream& stream, std::vector<uint8_t>& out, uint64_t count = kReadAll);
