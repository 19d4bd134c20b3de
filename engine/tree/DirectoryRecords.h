#pragma once
// The directory records of a folder listing: per child its long-name records (last name chunk first) and its
// main record, 48 bytes each, children in the archive's name order, closed by one 0 byte.
#include "engine/base/WideString.h"
#include "engine/volume/ArchiveLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr size_t kDirectoryRecordSize = 48;
inline constexpr size_t kNameUnitsPerRecord = 20;
// Names of this many UTF-16 units or more are refused; 1259 is the longest name stored.
inline constexpr size_t kNameLimit = 1260;
inline constexpr uint8_t kFolderAttribute = 0x10;

struct LongNameRecord {
  std::array<uint8_t, kDirectoryRecordSize> bytes{};

  uint8_t Sequence() const { return bytes[0] & 0x3F; }
  char16_t Unit(size_t index) const;  // index < 20
};

struct DirectoryEntryRecord {
  std::array<uint8_t, kDirectoryRecordSize> bytes{};

  DirectoryEntryRecord();
  uint8_t Attributes() const { return bytes[1]; }
  void SetAttributes(uint8_t attributes) { bytes[1] = attributes; }
  uint64_t Size() const;
  void SetSize(uint64_t size);
  uint64_t CreationTime() const;
  uint64_t LastAccessTime() const;
  uint64_t LastWriteTime() const;
  uint32_t FirstCluster() const;
  void SetFirstCluster(uint32_t cluster);
  uint16_t Marker() const;
};

// A child's long-name records in disk order. A name under 20 units, as most are, needs one record, held in
// place; longer names keep theirs on the heap. A large folder's tree then costs one allocation less per child.
class LongNameRecords {
 public:
  LongNameRecords() = default;
  LongNameRecords(const LongNameRecords& other) { *this = other; }
  LongNameRecords(LongNameRecords&& other) noexcept { *this = std::move(other); }
  LongNameRecords& operator=(const LongNameRecords& other);
  LongNameRecords& operator=(LongNameRecords&& other) noexcept;

  // `count` records, all zero bytes.
  void Reset(size_t count);
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  LongNameRecord* data() { return heap_ ? heap_.get() : &inline_; }
  const LongNameRecord* data() const { return heap_ ? heap_.get() : &inline_; }
  LongNameRecord& operator[](size_t index) { return data()[index]; }
  const LongNameRecord& operator[](size_t index) const { return data()[index]; }
  const LongNameRecord& front() const { return data()[0]; }
  const LongNameRecord* begin() const { return data(); }
  const LongNameRecord* end() const { return data() + count_; }

 private:
  LongNameRecord inline_;
  std::unique_ptr<LongNameRecord[]> heap_;  // set when more than one record
  uint8_t count_ = 0;
};

// One child's records in memory. The three times mirror the main record; the setters keep both in step.
struct DirectoryEntrySet {
  LongNameRecords longNames;
  DirectoryEntryRecord main;
  uint64_t creation = 0;
  uint64_t lastAccess = 0;
  uint64_t lastWrite = 0;

  void Assign(const DirectoryEntrySet& other) { *this = other; }

  // Throws std::bad_exception for a name of kNameLimit units or more and then leaves the set unchanged;
  // callers check the length first and report error 544.
  void SetName(std::u16string_view name);
  std::u16string Name() const;

  size_t FlatSize() const { return (longNames.size() + 1) * kDirectoryRecordSize; }
  void Flatten(uint8_t* out) const;  // FlatSize() bytes

  uint8_t Attributes() const { return main.Attributes(); }
  bool IsFolder() const { return (main.Attributes() & kFolderAttribute) != 0; }
  uint32_t FirstCluster() const { return main.FirstCluster(); }
  uint64_t Size() const { return main.Size(); }
  void SetCreationTime(uint64_t t);
  void SetLastAccessTime(uint64_t t);
  void SetLastWriteTime(uint64_t t);
};

// One listing in memory, keyed by child name in the archive's order; names differing only in case are one key.
using EntryMap = std::map<std::u16string, DirectoryEntrySet, NoCaseLess>;

// Fills `map` from a listing image. False with last error 550 (and an empty map) when the
// image is damaged: a wrong marker, a child that runs past the image, a stray byte where a child should start,
// a nameless child, or no closing 0 byte. `ranPastEnd`, when given, tells whether the image merely ended too
// soon (a longer read of the same chain may still parse). Names are kept as listed, whatever they hold, so that
// a rewrite loses nothing; IsListedNameSound (ItemName.h) tells which of them may be used as names.
bool ParseDirectory(const uint8_t* data, size_t size, EntryMap& map, bool* ranPastEnd = nullptr);

// One step of that parse, for callers that keep the children in a container of their own or read the listing
// in portions: kChild fills `set` and `name` and moves `pos` past the child; kNeedMore leaves `pos` at the child
// that runs past `size`. Sets no last error.
enum class ListingStep { kChild, kEnd, kNeedMore, kDamaged };
ListingStep ParseNextChild(const uint8_t* data, size_t size, size_t& pos, DirectoryEntrySet& set, std::u16string& name);

// Puts a listed child into a name-keyed map: at the end while the listing is in order, as stored listings are,
// so a load stays linear; a later child of the same name replaces the earlier one, key text included.
template <class Map, class Value>
void PutListedChild(Map& map, std::u16string&& name, Value&& value) {
  if (map.empty() || typename Map::key_compare()(map.rbegin()->first, name)) {
    map.emplace_hint(map.end(), std::move(name), std::forward<Value>(value));
  } else {
    map.erase(name);
    map.emplace(std::move(name), std::forward<Value>(value));
  }
}

// Bytes of the listing image of `map`, closing 0 byte included.
size_t ListingSize(const EntryMap& map);
std::vector<uint8_t> BuildListing(const EntryMap& map);

// The records of the children in [first, last) of any map in the archive's order whose values `entriesOf` turns
// into a DirectoryEntrySet, closed by the 0 byte: the tail of a listing from `first` on.
template <class Iterator, class EntriesOf>
std::vector<uint8_t> BuildListingRange(Iterator first, Iterator last, EntriesOf entriesOf) {
  size_t size = 1;
  for (Iterator it = first; it != last; ++it) size += entriesOf(*it).FlatSize();
  std::vector<uint8_t> image(size);
  uint8_t* out = image.data();
  for (Iterator it = first; it != last; ++it) {
    const DirectoryEntrySet& set = entriesOf(*it);
    set.Flatten(out);
    out += set.FlatSize();
  }
  *out = 0;
  return image;
}

// The image of such a map, so that a folder's children need no copy into an EntryMap first.
template <class Map, class EntriesOf>
std::vector<uint8_t> BuildListingOf(const Map& map, EntriesOf entriesOf) {
  return BuildListingRange(map.begin(), map.end(), entriesOf);
}
