#pragma once
// Hand-made JPEG byte streams and TIFF blocks for the metadata tests, and a reader over them that notes
// what was asked for.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/metadata/JpegSegments.h"

using Bytes = std::vector<uint8_t>;

inline void PutLe16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
inline void AppendBe16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

// A little-endian TIFF block with one IFD at offset 8. Entries are raw: the caller gives count and the 4-byte
// value or offset, and may append data after the directory (DataOffset tells where it starts).
class TiffBlock {
 public:
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  explicit TiffBlock(std::vector<Entry> entries, uint32_t next = 0) : entries_(std::move(entries)), next_(next) {}
  uint32_t DataOffset() const { return static_cast<uint32_t>(8 + 2 + entries_.size() * 12 + 4); }
  Bytes Build(const Bytes& data = {}) const {
    Bytes b(DataOffset());
    std::memcpy(b.data(), "II*\0", 4);
    PutLe32(b, 4, 8);
    PutLe16(b, 8, static_cast<uint16_t>(entries_.size()));
    size_t at = 10;
    for (const Entry& e : entries_) {
      PutLe16(b, at, e.tag);
      PutLe16(b, at + 2, e.type);
      PutLe32(b, at + 4, e.count);
      PutLe32(b, at + 8, e.value);
      at += 12;
    }
    PutLe32(b, at, next_);
    b.insert(b.end(), data.begin(), data.end());
    return b;
  }

 private:
  std::vector<Entry> entries_;
  uint32_t next_;
};

// SOI, the given segments (marker, payload; the length is computed unless `claimedLength` is set), a frame
// header, SOS and `imageBytes` of entropy-coded filler.
struct Segment {
  uint8_t marker;
  Bytes payload;
  int claimedLength = -1;
};
inline Bytes Payload(const char* signature, size_t signatureLength, const Bytes& body) {
  Bytes p(signature, signature + signatureLength);
  p.insert(p.end(), body.begin(), body.end());
  return p;
}
inline Bytes MakeJpeg(const std::vector<Segment>& segments, size_t imageBytes = 64, bool frame = true) {
  Bytes b = {0xFF, 0xD8};
  for (const Segment& s : segments) {
    b.push_back(0xFF);
    b.push_back(s.marker);
    AppendBe16(b, static_cast<uint16_t>(s.claimedLength >= 0 ? s.claimedLength : s.payload.size() + 2));
    b.insert(b.end(), s.payload.begin(), s.payload.end());
  }
  if (frame) {
    const Bytes sof = {0xFF, 0xC0, 0, 17, 8, 0x0B, 0xB8, 0x0F, 0xA0, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    b.insert(b.end(), sof.begin(), sof.end());  // 4000 x 3000, 3 components
  }
  const Bytes sos = {0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0};
  b.insert(b.end(), sos.begin(), sos.end());
  b.insert(b.end(), imageBytes, 0x55);
  b.push_back(0xFF);
  b.push_back(0xD9);
  return b;
}

// Reads from memory and remembers the furthest byte asked for.
struct MemoryReader {
  const Bytes& data;
  uint64_t furthest = 0;
  ByteReader Reader() {
    return [this](uint8_t* buffer, uint64_t count, uint64_t offset) -> uint64_t {
      furthest = std::max(furthest, offset + count);
      if (offset >= data.size()) return 0;
      const uint64_t n = std::min<uint64_t>(count, data.size() - offset);
      std::memcpy(buffer, data.data() + offset, n);
      return n;
    };
  }
};
