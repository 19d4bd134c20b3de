/*
 * Converts between a folder's listing image and its children in memory. ParseNextChild checks a
 * child fully before it touches the caller's output, and ParseDirectory repeats it to fill a map
 * completely or leave it empty. In the other direction SetName builds the name records, and the
 * listing builders flatten each child in map order. Records stay raw bytes that the accessors
 * decode on demand, so bytes without an accessor survive a load and rewrite. The three times are
 * also held decoded, so changes to them must go through the set's setters.
 */
#include "engine/tree/DirectoryRecords.h"

#include "engine/base/LastError.h"
#include "engine/volume/ArchiveLayout.h"

#include <cstring>
#include <exception>

namespace {

constexpr size_t kMarkerOffset = 46;

}  // namespace

// Units start at byte 2, so index 19 reads bytes 40 and 41, clear of the marker at 46.
char16_t LongNameRecord::Unit(size_t index) const { return static_cast<char16_t>(ReadLe16(&bytes[2 + 2 * index])); }

// ParseNextChild refuses a main record without this marker, so a new record carries it from the
// start.
DirectoryEntryRecord::DirectoryEntryRecord() { WriteLe16(&bytes[kMarkerOffset], kEntryMarker); }
uint64_t DirectoryEntryRecord::Size() const { return ReadLe64(&bytes[2]); }
void DirectoryEntryRecord::SetSize(uint64_t size) { WriteLe64(&bytes[2], size); }
uint64_t DirectoryEntryRecord::CreationTime() const { return ReadLe64(&bytes[10]); }
uint64_t DirectoryEntryRecord::LastAccessTime() const { return ReadLe64(&bytes[18]); }
uint64_t DirectoryEntryRecord::LastWriteTime() const { return ReadLe64(&bytes[26]); }
uint32_t DirectoryEntryRecord::FirstCluster() const {
  // The low half comes first: cluster 0x00012345 is stored as 0x2345 at byte 34 and 0x0001 at byte
  // 36.
  return (static_cast<uint32_t>(ReadLe16(&bytes[36])) << 16) | ReadLe16(&bytes[34]);
}
void DirectoryEntryRecord::SetFirstCluster(uint32_t cluster) {
  WriteLe16(&bytes[34], static_cast<uint16_t>(cluster));
  WriteLe16(&bytes[36], static_cast<uint16_t>(cluster >> 16));
}
uint16_t DirectoryEntryRecord::Marker() const { return ReadLe16(&bytes[kMarkerOffset]); }

LongNameRecords& LongNameRecords::operator=(const LongNameRecords& other) {
  if (this != &other) {
    Reset(other.count_);
    std::memcpy(data(), other.data(), count_ * sizeof(LongNameRecord));
  }
  return *this;
}

LongNameRecords& LongNameRecords::operator=(LongNameRecords&& other) noexcept {
  if (this != &other) {
    inline_ = other.inline_;
    heap_ = std::move(other.heap_);
    count_ = other.count_;
    // With its heap array gone the source falls back to the single inline record, so a count left
    // above 1 would let its iterators run past it.
    other.count_ = 0;
  }
  return *this;
}

void LongNameRecords::Reset(size_t count) {
  // A listed lead byte holds at most 63 records; SetName's limit stays below that.
  count_ = static_cast<uint8_t>(count);
  inline_ = LongNameRecord();
  if (count > 1) heap_ = std::make_unique<LongNameRecord[]>(count);
  else heap_.reset();
}

void DirectoryEntrySet::SetCreationTime(uint64_t t) {
  WriteLe64(&main.bytes[10], t);
  creation = t;
}
void DirectoryEntrySet::SetLastAccessTime(uint64_t t) {
  WriteLe64(&main.bytes[18], t);
  lastAccess = t;
}
void DirectoryEntrySet::SetLastWriteTime(uint64_t t) {
  WriteLe64(&main.bytes[26], t);
  lastWrite = t;
}

void DirectoryEntrySet::SetName(std::u16string_view name) {
  const size_t length = name.size();
  if (length >= kNameLimit) throw std::bad_exception();
  // Rounds up with room for the closing 0 unit: 19 units take one record, 20 take two, and 1259
  // take 63, the most that six bits can hold.
  const size_t count = (length + 1 + kNameUnitsPerRecord - 1) / kNameUnitsPerRecord;
  LongNameRecords records;
  records.Reset(count);
  for (size_t k = count; k >= 1; --k) {
    LongNameRecord& record = records[count - k];
    // `k` numbers the name chunks from 1, and the highest is stored first. Three records get the
    // lead bytes 0x43, 0x42 and 0x41, so a reader learns the count from the first.
    record.bytes[0] = static_cast<uint8_t>(k | 0x40);
    record.bytes[1] = 0x0F;
    WriteLe16(&record.bytes[kMarkerOffset], kLongNameMarker);
    const size_t start = (k - 1) * kNameUnitsPerRecord;
    for (size_t j = 0; j < kNameUnitsPerRecord; ++j) {
      const size_t i = start + j;
      // A name that fills its last record exactly gets a record of its own: one 0 unit, then 0xFFFF padding.
      const char16_t unit = i < length ? name[i] : i == length ? 0 : (length % kNameUnitsPerRecord == 0 ? 0xFFFF : 0);
      WriteLe16(&record.bytes[2 + 2 * j], unit);
    }
  }
  // The records are built aside and moved in last, so an exception on the way leaves the old name
  // in place.
  longNames = std::move(records);
}

std::u16string DirectoryEntrySet::Name() const {
  std::u16string name;
  name.reserve(longNames.size() * kNameUnitsPerRecord);
  // The start of the name is in the last record, hence the backward walk. Without a 0 unit the
  // name ends with the records.
  for (size_t r = longNames.size(); r-- > 0;) {
    for (size_t j = 0; j < kNameUnitsPerRecord; ++j) {
      const char16_t unit = longNames[r].Unit(j);
      if (unit == 0) return name;
      name.push_back(unit);
    }
  }
  return name;
}

void DirectoryEntrySet::Flatten(uint8_t* out) const {
  for (const LongNameRecord& record : longNames) {
    std::memcpy(out, record.bytes.data(), kDirectoryRecordSize);
    out += kDirectoryRecordSize;
  }
  std::memcpy(out, main.bytes.data(), kDirectoryRecordSize);
}

ListingStep ParseNextChild(const uint8_t* data, size_t size, size_t& pos, DirectoryEntrySet& set,
                           std::u16string& name) {
  if (pos >= size) return ListingStep::kNeedMore;  // no closing 0 byte yet
  const uint8_t lead = data[pos];
  if (lead == 0) return ListingStep::kEnd;
  if ((lead & 0x40) == 0) return ListingStep::kDamaged;
  const size_t remaining = size - pos;
  if (remaining < kDirectoryRecordSize) return ListingStep::kNeedMore;
  size_t nameRecords = 0;
  // Without name records the main record is expected at `pos` itself, and the child is then
  // refused as nameless further down.
  if (data[pos + 1] == 0x0F && (lead & 0x3F) != 0) nameRecords = lead & 0x3F;
  // A lead of 0x42 needs two name records and the main one, 144 bytes; with 143 left the division
  // gives 2, and more data is asked for.
  if (remaining / kDirectoryRecordSize < nameRecords + 1) return ListingStep::kNeedMore;
  const uint8_t* mainRecord = data + pos + nameRecords * kDirectoryRecordSize;
  if (ReadLe16(mainRecord + kMarkerOffset) != kEntryMarker) return ListingStep::kDamaged;
  // The name is gathered on the stack (last record first), so a short name costs no allocation.
  char16_t units[63 * kNameUnitsPerRecord];
  size_t length = 0;
  bool ended = false;
  for (size_t r = nameRecords; r-- > 0;) {
    const uint8_t* record = data + pos + r * kDirectoryRecordSize;
    if (ReadLe16(record + kMarkerOffset) != kLongNameMarker) return ListingStep::kDamaged;
    // After the 0 unit no more text is gathered, but the outer loop goes on so that the remaining
    // records still have their markers checked.
    for (size_t j = 0; !ended && j < kNameUnitsPerRecord; ++j) {
      const char16_t unit = static_cast<char16_t>(ReadLe16(record + 2 + 2 * j));
      if (unit == 0) ended = true;
      else units[length++] = unit;
    }
  }
  // No path can name a nameless child, and keeping it would write a bogus record back.
  if (length == 0) return ListingStep::kDamaged;
  static_assert(sizeof(LongNameRecord) == kDirectoryRecordSize);
  // Nothing of the caller's is changed before this point, so each other result leaves `set`,
  // `name` and `pos` as they were.
  set.longNames.Reset(nameRecords);
  std::memcpy(set.longNames.data(), data + pos, nameRecords * kDirectoryRecordSize);  // nameRecords > 0 here
  std::memcpy(set.main.bytes.data(), mainRecord, kDirectoryRecordSize);
  // The raw copy bypasses the setters, so the mirrored times are refreshed by hand.
  set.creation = set.main.CreationTime();
  set.lastAccess = set.main.LastAccessTime();
  set.lastWrite = set.main.LastWriteTime();
  name.assign(units, length);
  pos += (nameRecords + 1) * kDirectoryRecordSize;
  return ListingStep::kChild;
}

bool ParseDirectory(const uint8_t* data, size_t size, EntryMap& map, bool* ranPastEnd) {
  map.clear();
  SetLastErrorId(0);
  if (ranPastEnd) *ranPastEnd = false;
  size_t pos = 0;
  while (true) {
    // Fresh objects for each child, because the map takes over their contents.
    DirectoryEntrySet set;
    std::u16string name;
    switch (ParseNextChild(data, size, pos, set, name)) {
      case ListingStep::kEnd:
        return true;
      case ListingStep::kChild:
        break;
      case ListingStep::kNeedMore:
        if (ranPastEnd) *ranPastEnd = true;
        [[fallthrough]];
      case ListingStep::kDamaged:
        map.clear();
        SetLastErrorId(kIdsInvalidFolderEntry);
        return false;
    }
    PutListedChild(map, std::move(name), std::move(set));
  }
}

size_t ListingSize(const EntryMap& map) {
  size_t size = 1;
  for (const auto& [name, set] : map) size += set.FlatSize();
  return size;
}

std::vector<uint8_t> BuildListing(const EntryMap& map) {
  // The return type is spelled out because a deduced one would copy every set. The map key is not
  // written; the name comes from the set's own records.
  return BuildListingOf(map, [](const EntryMap::value_type& item) -> const DirectoryEntrySet& { return item.second; });
}
