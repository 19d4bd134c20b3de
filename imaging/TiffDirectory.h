#pragma once
// The directories of a TIFF structure (a TIFF file, or the one inside an Exif segment), read into memory and
// written out again, so that metadata can move between files whose other contents differ. Every offset read
// is checked against the data.
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint16_t kTiffTagExifIfd = 0x8769, kTiffTagGpsIfd = 0x8825, kTiffTagInteropIfd = 0xA005;

// Reads numbers in the structure's own byte order.
class CTiffReader {
 public:
  CTiffReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // False unless the data starts with a TIFF header.
  bool Start();
  bool IsLittleEndian() const { return little_; }
  uint32_t FirstIfd() const { return Get32(4); }
  size_t Size() const { return size_; }
  const uint8_t* Data() const { return data_; }
  uint16_t Get16(size_t at) const {
    return little_ ? uint16_t(data_[at] | data_[at + 1] << 8) : uint16_t(data_[at] << 8 | data_[at + 1]);
  }
  uint32_t Get32(size_t at) const {
    return little_ ? uint32_t(Get16(at)) | uint32_t(Get16(at + 2)) << 16 : uint32_t(Get16(at)) << 16 | Get16(at + 2);
  }
  // The entry count of the directory at `offset`, or -1 when it does not fit in the data.
  int EntryCount(uint32_t offset) const;
  // The offset of the directory after the one at `offset` (0 for none).
  uint32_t NextIfd(uint32_t offset) const;

 private:
  const uint8_t* data_;
  size_t size_;
  bool little_ = true;
};

// Bytes of one value of a TIFF field type; 0 for a type this code does not know.
uint32_t TiffTypeSize(uint16_t type);

struct TiffDirectory;

struct TiffEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::vector<uint8_t> value;  // count values, in the byte order of the structure they belong to
  std::vector<TiffDirectory> below;  // the Exif, GPS or interoperability directory this entry points to
};

struct TiffDirectory {
  std::vector<TiffEntry> entries;  // in ascending tag order once written
  TiffEntry* Find(uint16_t tag);
  const TiffEntry* Find(uint16_t tag) const;
  void Remove(uint16_t tag);
  // Puts `entry` in the place of an entry with its tag, or adds it.
  void Set(TiffEntry entry);
};

// The directory at `offset` with its values and the Exif, GPS and interoperability directories below it;
// entries whose values lie outside the data are left out. False when the directory itself does not fit.
bool ReadTiffDirectory(const CTiffReader& tiff, uint32_t offset, TiffDirectory& directory);

// Appends `directory` and everything below it to `out`, whose first byte is at `base` in the structure being
// made; `next` is the offset of the directory after it. Returns the offset of the directory, 0 when the
// structure would pass 4 GiB.
uint32_t WriteTiffDirectory(const TiffDirectory& directory, bool little, std::vector<uint8_t>& out, uint32_t base,
                            uint32_t next);

// A TIFF structure holding only `directory` as its first directory.
std::vector<uint8_t> MakeTiffStructure(const TiffDirectory& directory, bool little);
