#include "pictures/metadata/JpegSegments.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
constexpr uint64_t kFirstRead = 64 * 1024;  // covers the metadata of most camera files in one read
constexpr uint64_t kLaterRead = 16 * 1024;
constexpr size_t kMaxPhotoshopBytes = 4 * 1024 * 1024;

// A window over the data that moves forward as the scan does.
class Window {
 public:
  Window(const ByteReader& read, uint64_t& bytesRead, uint64_t dataSize)
      : read_(read), bytesRead_(bytesRead), dataSize_(dataSize) {}
  // Makes [pos, pos + n) available; false when the data ends before.
  bool Ensure(uint64_t pos, uint64_t n) {
    if (pos >= start_ && pos + n <= start_ + size_) return true;
    // No buffer beyond the data's end: a search's small pictures would each take and touch a large one.
    const uint64_t left = dataSize_ > pos ? dataSize_ - pos : 0;
    const uint64_t want = std::max(n, std::min(left, start_ == 0 && size_ == 0 ? kFirstRead : kLaterRead));
    // Not zeroed: a search reads thousands of pictures, most far smaller than the first read.
    std::unique_ptr<uint8_t[]> next(new uint8_t[want]);
    // Keep the part of the old window that overlaps, so bytes are read once.
    uint64_t have = 0;
    if (pos >= start_ && pos < start_ + size_) {
      have = start_ + size_ - pos;
      std::memcpy(next.get(), buffer_.get() + (pos - start_), have);
    }
    const uint64_t got = read_(next.get() + have, want - have, pos + have);
    bytesRead_ += std::min(got, want - have);
    size_ = have + std::min(got, want - have);
    buffer_ = std::move(next);
    start_ = pos;
    return size_ >= n;
  }
  const uint8_t* At(uint64_t pos) const { return buffer_.get() + (pos - start_); }
  uint8_t Byte(uint64_t pos) const { return *At(pos); }
  uint16_t Word(uint64_t pos) const { return static_cast<uint16_t>(Byte(pos) << 8 | Byte(pos + 1)); }

 private:
  const ByteReader& read_;
  uint64_t& bytesRead_;
  const uint64_t dataSize_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t size_ = 0;
  uint64_t start_ = 0;
};

bool StartsWith(const uint8_t* data, uint64_t size, const char* signature, size_t length) {
  return size >= length && std::memcmp(data, signature, length) == 0;
}

bool IsFrameMarker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
}  // namespace

bool ReadJpegSegments(const ByteReader& read, JpegSegments& out, uint64_t dataSize) {
  out = JpegSegments{};
  Window w(read, out.bytesRead, dataSize);
  if (!w.Ensure(0, 2) || w.Byte(0) != 0xFF || w.Byte(1) != 0xD8) return false;
  uint64_t pos = 2;
  bool haveExif = false;
  for (;;) {
    if (!w.Ensure(pos, 2)) break;
    if (w.Byte(pos) != 0xFF) break;  // not a marker: the list is damaged
    // Fill bytes before a marker.
    while (w.Byte(pos + 1) == 0xFF) {
      ++pos;
      if (!w.Ensure(pos, 2)) {
        out.truncated = true;
        return true;
      }
    }
    const uint8_t marker = w.Byte(pos + 1);
    pos += 2;
    if (marker == 0xDA || marker == 0xD9) return true;  // image data or the end: nothing more to read
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (!w.Ensure(pos, 2)) break;
    const uint16_t length = w.Word(pos);
    if (length < 2) break;
    const uint64_t body = pos + 2, size = length - 2u;
    const bool wanted = (marker == 0xE1 && !haveExif) || marker == 0xED || marker == 0xE0 || IsFrameMarker(marker);
    if (wanted) {
      if (!w.Ensure(body, size)) break;
      const uint8_t* p = w.At(body);
      if (marker == 0xE1 && StartsWith(p, size, "Exif\0\0", 6)) {
        out.exif.assign(p + 6, p + size);
        haveExif = true;
      } else if (marker == 0xED && StartsWith(p, size, "Photoshop 3.0\0", 14)) {
        if (out.photoshop.size() + size <= kMaxPhotoshopBytes) out.photoshop.insert(out.photoshop.end(), p + 14, p + size);
      } else if (marker == 0xE0 && StartsWith(p, size, "JFIF\0", 5) && size >= 12) {
        out.hasDensity = true;
        out.densityUnit = p[7];
        out.xDensity = static_cast<uint16_t>(p[8] << 8 | p[9]);
        out.yDensity = static_cast<uint16_t>(p[10] << 8 | p[11]);
      } else if (IsFrameMarker(marker) && size >= 6 && !out.hasFrame) {
        out.hasFrame = true;
        out.precision = p[0];
        out.height = static_cast<uint16_t>(p[1] << 8 | p[2]);
        out.width = static_cast<uint16_t>(p[3] << 8 | p[4]);
        out.components = p[5];
      }
    }
    pos = body + size;
  }
  out.truncated = true;
  return true;
}
