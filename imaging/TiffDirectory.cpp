/*
 * Reads classic TIFF directories into a tree of entries and writes such a tree back to a byte
 * buffer. Start must succeed before the other reader calls, as it settles the byte order. Values
 * stay raw file bytes, so a directory has to be written in the order it was read in. The places of
 * values and sub-directories are worked out anew on writing.
 */
#include "imaging/TiffDirectory.h"

#include <algorithm>

namespace {

// Sub-directories nest Exif > interoperability at most; deeper pointers are not followed.
constexpr int kMaxDirectoryDepth = 3;

bool IsDirectoryPointer(uint16_t tag) {
  return tag == kTiffTagExifIfd || tag == kTiffTagGpsIfd || tag == kTiffTagInteropIfd;
}

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v, bool little) {
  out[at + (little ? 0 : 1)] = uint8_t(v);
  out[at + (little ? 1 : 0)] = uint8_t(v >> 8);
}

// Places the two halves by order: 0x12345678 becomes 78 56 34 12 in little-endian and 12 34 56 78
// in big-endian.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v, bool little) {
  Put16(out, at + (little ? 0 : 2), uint16_t(v), little);
  Put16(out, at + (little ? 2 : 0), uint16_t(v >> 16), little);
}

// Fails only when the directory itself does not fit; a bad entry is dropped and the rest are kept.
// The depth limit also ends pointers that lead back in a circle.
bool ReadDirectoryAt(const CTiffReader& tiff, uint32_t offset, TiffDirectory& directory, int depth) {
  const int count = tiff.EntryCount(offset);
  if (count < 0) return false;
  for (int i = 0; i < count; ++i) {
    const size_t at = size_t(offset) + 2 + size_t(i) * 12;
    TiffEntry entry;
    entry.tag = tiff.Get16(at);
    entry.type = tiff.Get16(at + 2);
    entry.count = tiff.Get32(at + 4);
    // Taken in 64 bits: 0x20000000 values of 8 bytes would wrap to 0 in 32.
    const uint64_t bytes = uint64_t(TiffTypeSize(entry.type)) * entry.count;
    if (bytes == 0) continue;
    // Up to 4 bytes sit in the entry itself, otherwise an offset does: two SHORTs are inline,
    // three are not.
    const uint64_t where = bytes <= 4 ? at + 8 : tiff.Get32(at + 8);
    if (where + bytes > tiff.Size()) continue;
    entry.value.assign(tiff.Data() + where, tiff.Data() + where + bytes);
    if (IsDirectoryPointer(entry.tag)) {
      if (entry.count != 1 || depth >= kMaxDirectoryDepth || (entry.type != 4 && entry.type != 13)) continue;
      TiffDirectory below;
      if (!ReadDirectoryAt(tiff, tiff.Get32(at + 8), below, depth + 1)) continue;
      entry.below.push_back(std::move(below));
    }
    directory.entries.push_back(std::move(entry));
  }
  return true;
}

}  // namespace

bool CTiffReader::Start() {
  if (size_ < 8) return false;
  if (data_[0] == 'I' && data_[1] == 'I') little_ = true;
  else if (data_[0] == 'M' && data_[1] == 'M') little_ = false;
  else return false;
  return Get16(2) == 42;
}

// Checks the whole block, so callers can read its entries unchecked: 10 entries need 2 + 120 + 4 =
// 126 bytes. An unreadable directory gives -1, unlike an empty one.
int CTiffReader::EntryCount(uint32_t offset) const {
  if (offset < 8 || uint64_t(offset) + 2 > size_) return -1;
  const uint16_t count = Get16(offset);
  if (uint64_t(offset) + 2 + uint64_t(count) * 12 + 4 > size_) return -1;
  return count;
}

// 0 means the end of the chain as well as an unreadable directory.
uint32_t CTiffReader::NextIfd(uint32_t offset) const {
  const int count = EntryCount(offset);
  return count < 0 ? 0 : Get32(size_t(offset) + 2 + size_t(count) * 12);
}

uint32_t TiffTypeSize(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;  // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8;  // RATIONAL, SRATIONAL, DOUBLE
    // Size 0 makes the reader skip entries of unknown type.
    default: return 0;
  }
}

TiffEntry* TiffDirectory::Find(uint16_t tag) {
  for (TiffEntry& entry : entries)
    if (entry.tag == tag) return &entry;
  return nullptr;
}

const TiffEntry* TiffDirectory::Find(uint16_t tag) const {
  return const_cast<TiffDirectory*>(this)->Find(tag);
}

void TiffDirectory::Remove(uint16_t tag) {
  std::erase_if(entries, [tag](const TiffEntry& entry) { return entry.tag == tag; });
}

void TiffDirectory::Set(TiffEntry entry) {
  if (TiffEntry* old = Find(entry.tag)) *old = std::move(entry);
  else entries.push_back(std::move(entry));
}

bool ReadTiffDirectory(const CTiffReader& tiff, uint32_t offset, TiffDirectory& directory) {
  return ReadDirectoryAt(tiff, offset, directory, 0);
}

uint32_t WriteTiffDirectory(const TiffDirectory& directory, bool little, std::vector<uint8_t>& out, uint32_t base,
                            uint32_t next) {
  std::vector<const TiffEntry*> sorted;
  for (const TiffEntry& entry : directory.entries) sorted.push_back(&entry);
  // TIFF wants entries in ascending tag order, so callers may add them in any order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const TiffEntry* a, const TiffEntry* b) { return a->tag < b->tag; });
  if (out.size() % 2 != 0) out.push_back(0);  // directories and values start on a word boundary
  const size_t start = out.size();
  const uint64_t offset = uint64_t(base) + start;
  if (offset + 6 + sorted.size() * 12 > UINT32_MAX) return 0;
  // The whole table is reserved first, so values and sub-directories land behind it. Positions are
  // kept as indexes because out may move while growing.
  out.resize(start + 2 + sorted.size() * 12 + 4, 0);
  Put16(out, start, uint16_t(sorted.size()), little);
  Put32(out, start + 2 + sorted.size() * 12, next, little);
  for (size_t i = 0; i < sorted.size(); ++i) {
    const TiffEntry& entry = *sorted[i];
    const size_t at = start + 2 + i * 12;
    Put16(out, at, entry.tag, little);
    Put16(out, at + 2, entry.type, little);
    Put32(out, at + 4, entry.count, little);
    if (!entry.below.empty()) {
      // The stored pointer value is stale by now; the sub-directory is written first, and its new
      // offset replaces it.
      const uint32_t below = WriteTiffDirectory(entry.below.front(), little, out, base, 0);
      if (below == 0) return 0;
      Put32(out, at + 8, below, little);
    } else if (entry.value.size() <= 4) {
      std::copy(entry.value.begin(), entry.value.end(), out.begin() + std::ptrdiff_t(at + 8));
    } else {
      if (out.size() % 2 != 0) out.push_back(0);
      if (uint64_t(base) + out.size() + entry.value.size() > UINT32_MAX) return 0;
      Put32(out, at + 8, uint32_t(base + out.size()), little);
      out.insert(out.end(), entry.value.begin(), entry.value.end());
    }
  }
  return uint32_t(offset);
}

// The header takes 8 bytes, so the first directory starts at offset 8. An empty result means that
// writing failed.
std::vector<uint8_t> MakeTiffStructure(const TiffDirectory& directory, bool little) {
  std::vector<uint8_t> out(8, 0);
  out[0] = out[1] = little ? 'I' : 'M';
  Put16(out, 2, 42, little);
  Put32(out, 4, 8, little);
  if (WriteTiffDirectory(directory, little, out, 0, 0) == 0) out.clear();
  return out;
}
