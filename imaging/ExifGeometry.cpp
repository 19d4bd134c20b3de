/*
 * Rewrites size and orientation inside Exif segments without moving a byte. UpdateExifGeometry
 * picks out the Exif segments and lays an ExifTiffPatch over the bytes after their 6-byte
 * signature. Start must succeed first, as it sets the byte order that the reads and writes follow.
 * Walk then visits the first directory, which may name the Exif directory walked next, and
 * SetNumber overwrites the matching entries.
 */
#include "imaging/ExifGeometry.h"

#include <cstring>

namespace {

constexpr uint16_t kExifTagImageWidth = 0x0100, kExifTagImageLength = 0x0101, kExifTagOrientation = 0x0112;
constexpr uint16_t kExifTagExifIfd = 0x8769, kExifTagPixelX = 0xA002, kExifTagPixelY = 0xA003;
constexpr uint16_t kExifTypeShort = 3, kExifTypeLong = 4;

// The TIFF structure inside an Exif segment, in its own byte order.
class ExifTiffPatch {
 public:
  ExifTiffPatch(uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Start() {
    if (size_ < 8) return false;
    if (data_[0] == 'I' && data_[1] == 'I') little_ = true;
    else if (data_[0] == 'M' && data_[1] == 'M') little_ = false;
    else return false;
    return Get16(2) == 42;
  }
  uint32_t FirstIfd() const { return Get32(4); }
  // The Get and Put methods check no bounds: Start vouches for the first 8 bytes, Walk for the
  // entries it visits.
  uint16_t Get16(size_t at) const {
    return little_ ? uint16_t(data_[at] | data_[at + 1] << 8) : uint16_t(data_[at] << 8 | data_[at + 1]);
  }
  uint32_t Get32(size_t at) const {
    return little_ ? uint32_t(Get16(at)) | uint32_t(Get16(at + 2)) << 16 : uint32_t(Get16(at)) << 16 | Get16(at + 2);
  }
  void Put16(size_t at, uint16_t v) {
    data_[at + (little_ ? 0 : 1)] = uint8_t(v);
    data_[at + (little_ ? 1 : 0)] = uint8_t(v >> 8);
  }
  void Put32(size_t at, uint32_t v) {
    Put16(at + (little_ ? 0 : 2), uint16_t(v));
    Put16(at + (little_ ? 2 : 0), uint16_t(v >> 16));
  }
  // Calls `visit(tag, entryOffset)` for every entry of the directory at `offset`; false when it does not fit.
  template <typename Visit>
  bool Walk(uint32_t offset, Visit visit) {
    // The sums are made in 64 bits, since an offset near 0xFFFFFFFF would wrap and pass.
    if (offset < 8 || uint64_t(offset) + 2 > size_) return false;
    const uint16_t count = Get16(offset);
    if (uint64_t(offset) + 2 + uint64_t(count) * 12 > size_) return false;
    for (uint16_t i = 0; i < count; ++i) {
      const size_t entry = size_t(offset) + 2 + size_t(i) * 12;
      visit(Get16(entry), entry);
    }
    return true;
  }
  // A one-value SHORT or LONG entry gets `value`, as a LONG when a SHORT cannot hold it.
  void SetNumber(size_t entry, uint32_t value) {
    const uint16_t type = Get16(entry + 2);
    // With another count the value field may hold an offset instead of the number, so such entries
    // stay as they are.
    if ((type != kExifTypeShort && type != kExifTypeLong) || Get32(entry + 4) != 1) return;
    // A SHORT fills only the first two of the four value bytes; the rest must not keep old data.
    std::memset(data_ + entry + 8, 0, 4);
    if (type == kExifTypeShort && value <= 0xFFFF) {
      Put16(entry + 8, uint16_t(value));
    } else {
      // 70000 does not fit a SHORT, and the entry has room for a LONG.
      Put16(entry + 2, kExifTypeLong);
      Put32(entry + 8, value);
    }
  }

 private:
  uint8_t* data_;
  size_t size_;
  bool little_ = true;
};

}  // namespace

void UpdateExifGeometry(std::vector<RawSegment>& segments, uint32_t width, uint32_t height, bool upright) {
  static const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  for (RawSegment& segment : segments) {
    if (segment.marker != 0xE1 || segment.bytes.size() < 6 + 8 ||
        std::memcmp(segment.bytes.data(), kExifHeader, 6) != 0)
      continue;
    ExifTiffPatch tiff(segment.bytes.data() + 6, segment.bytes.size() - 6);
    if (!tiff.Start()) continue;
    uint32_t exifIfd = 0;
    tiff.Walk(tiff.FirstIfd(), [&](uint16_t tag, size_t entry) {
      if (tag == kExifTagImageWidth) tiff.SetNumber(entry, width);
      if (tag == kExifTagImageLength) tiff.SetNumber(entry, height);
      if (tag == kExifTagOrientation && upright) tiff.SetNumber(entry, 1);
      if (tag == kExifTagExifIfd && tiff.Get32(entry + 4) == 1) exifIfd = tiff.Get32(entry + 8);
    });
    // Walked after the first directory is done; 0 means it named none.
    if (exifIfd != 0)
      tiff.Walk(exifIfd, [&](uint16_t tag, size_t entry) {
        if (tag == kExifTagPixelX) tiff.SetNumber(entry, width);
        if (tag == kExifTagPixelY) tiff.SetNumber(entry, height);
      });
  }
}
