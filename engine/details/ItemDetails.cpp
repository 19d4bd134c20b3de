/*
 * Reads and writes the byte layout of a folder's details: a header, the records, then all
 * thumbnails and after them all icons, both in record order. The accessors work straight on the
 * stored image, so a record is written as it is held. BuildFolderDetails lays out a whole entry
 * and ParseDetails takes one apart with its pictures. FolderDetailRecordParser leaves the pictures
 * on disk and is driven by Begin, then Add, then Finish, filling a time list, a packed table or
 * the record map. Records are keyed by their cut names, and of several with one key the last
 * stands.
 */
#include "engine/details/ItemDetails.h"

#include "engine/base/LastError.h"
#include "engine/tree/DirectoryRecords.h"
#include "engine/volume/ArchiveLayout.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Fields follow each other without padding: the size's 8 bytes from 520 end before 528, the
// attributes byte, and the creation time starts at 529. kHeaderMarkerOffset counts from the start
// of the header, the others from the start of a record.
constexpr size_t kNameOffset = 0;
constexpr size_t kSizeOffset = 520;
constexpr size_t kCreationOffset = 529;
constexpr size_t kLastWriteOffset = 537;
constexpr size_t kLastAccessOffset = 545;
constexpr size_t kThumbnailLengthOffset = 553;
constexpr size_t kIconLengthOffset = 557;
constexpr size_t kRecordMarkerOffset = 766;
constexpr size_t kHeaderMarkerOffset = 30;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// At most `limit` units of `text`, one fewer when the cut would split a surrogate pair.
std::u16string_view CutAtCodePoint(std::u16string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  // With a limit of 3 and a high surrogate at index 2, the cut keeps 2 units.
  if (limit > 0 && IsHighSurrogate(text[limit - 1])) --limit;
  return text.substr(0, limit);
}

std::u16string ReadUnits(const uint8_t* field, size_t units) {
  std::u16string text;
  for (size_t i = 0; i < units; ++i) {
    const char16_t unit = static_cast<char16_t>(ReadLe16(field + 2 * i));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// Writes the text terminated and zero-padded over the whole field, cut to leave room for the terminator.
void WriteUnits(uint8_t* field, size_t units, std::u16string_view text) {
  std::memset(field, 0, 2 * units);
  std::u16string_view cut = CutAtCodePoint(text, units - 1);
  for (size_t i = 0; i < cut.size(); ++i) WriteLe16(field + 2 * i, cut[i]);
}

}  // namespace

FolderDetailHeader::FolderDetailHeader() {
  SetVersion(kDetailVersion);
  WriteLe16(&bytes[kHeaderMarkerOffset], kFolderDetailMarker);
}
uint32_t FolderDetailHeader::Count() const { return ReadLe32(&bytes[0]); }
void FolderDetailHeader::SetCount(uint32_t count) { WriteLe32(&bytes[0], count); }
uint32_t FolderDetailHeader::Format() const { return ReadLe32(&bytes[4]); }
void FolderDetailHeader::SetFormat(uint32_t format) { WriteLe32(&bytes[4], format); }
uint16_t FolderDetailHeader::Version() const { return ReadLe16(&bytes[8]); }
void FolderDetailHeader::SetVersion(uint16_t version) { WriteLe16(&bytes[8], version); }
uint16_t FolderDetailHeader::Marker() const { return ReadLe16(&bytes[kHeaderMarkerOffset]); }

// Parsing refuses the whole deposit when one record lacks this marker.
ItemDetailRecord::ItemDetailRecord() { WriteLe16(&image[kRecordMarkerOffset], kItemDetailMarker); }
std::u16string ItemDetailRecord::Name() const { return ReadUnits(&image[kNameOffset], kDetailNameUnits); }
void ItemDetailRecord::SetName(std::u16string_view name) { WriteUnits(&image[kNameOffset], kDetailNameUnits, name); }
std::u16string ItemDetailRecord::TypeName() const { return ReadUnits(&image[kDetailTypeNameOffset], kDetailTypeNameUnits); }
void ItemDetailRecord::SetTypeName(std::u16string_view typeName) {
  WriteUnits(&image[kDetailTypeNameOffset], kDetailTypeNameUnits, typeName);
}
uint64_t ItemDetailRecord::Size() const { return ReadLe64(&image[kSizeOffset]); }
void ItemDetailRecord::SetSize(uint64_t size) { WriteLe64(&image[kSizeOffset], size); }
uint64_t ItemDetailRecord::CreationTime() const { return ReadLe64(&image[kCreationOffset]); }
void ItemDetailRecord::SetCreationTime(uint64_t t) { WriteLe64(&image[kCreationOffset], t); }
uint64_t ItemDetailRecord::LastWriteTime() const { return ReadLe64(&image[kLastWriteOffset]); }
void ItemDetailRecord::SetLastWriteTime(uint64_t t) { WriteLe64(&image[kLastWriteOffset], t); }
uint64_t ItemDetailRecord::LastAccessTime() const { return ReadLe64(&image[kLastAccessOffset]); }
void ItemDetailRecord::SetLastAccessTime(uint64_t t) { WriteLe64(&image[kLastAccessOffset], t); }
uint32_t ItemDetailRecord::ThumbnailLength() const { return ReadLe32(&image[kThumbnailLengthOffset]); }
uint32_t ItemDetailRecord::IconLength() const { return ReadLe32(&image[kIconLengthOffset]); }
uint16_t ItemDetailRecord::Marker() const { return ReadLe16(&image[kRecordMarkerOffset]); }

// The length in the image and the bytes are set together, because parsing later finds each picture
// by adding up these lengths. Null data gives an empty picture whatever the length.
void ItemDetailRecord::SetThumbnail(const uint8_t* data, uint32_t length) {
  if (!data) length = 0;
  thumbnail.assign(data, data + length);
  WriteLe32(&image[kThumbnailLengthOffset], length);
}

void ItemDetailRecord::SetIcon(const uint8_t* data, uint32_t length) {
  if (!data) length = 0;
  icon.assign(data, data + length);
  WriteLe32(&image[kIconLengthOffset], length);
}

ItemDetailRecord ItemDetailRecordOf(std::u16string_view name, const DepositInfo& info) {
  ItemDetailRecord record;
  record.SetName(name);
  record.SetTypeName(info.typeName);
  record.SetSize(info.size);
  record.SetAttributes(info.attributes);
  record.SetCreationTime(info.creation);
  record.SetLastWriteTime(info.lastWrite);
  record.SetLastAccessTime(info.lastAccess);
  record.SetThumbnail(info.thumbnail, info.thumbnailLength);
  record.SetIcon(info.icon, info.iconLength);
  return record;
}

// The same limit as SetName uses, so a child's full name and the cut name in its record give the
// same key.
std::u16string ItemDetailKey(std::u16string_view name) {
  return std::u16string(CutAtCodePoint(name, kDetailNameUnits - 1));
}

size_t ItemDetailKeyLength(std::u16string_view name) { return CutAtCodePoint(name, kDetailNameUnits - 1).size(); }

// An odd byte count is allowed: 5 bytes give up to 3 units, the last with a high byte of 0. `out`
// is first sized for the most units possible and then cut to the text found.
void ReadDetailUnits(const uint8_t* field, size_t bytes, std::u16string& out) {
  out.resize((bytes + 1) / 2);
  size_t length = 0;
  for (; length < out.size(); ++length) {
    const size_t i = 2 * length;
    const uint8_t high = i + 1 < bytes ? field[i + 1] : 0;
    const char16_t unit = static_cast<char16_t>(field[i] | high << 8);
    if (unit == 0) break;
    out[length] = unit;
  }
  out.resize(length);
}

void ReadDetailKey(const uint8_t* field, size_t bytes, std::u16string& key) {
  ReadDetailUnits(field, bytes, key);
  // A name field filled without a terminator gets this long; the cut gives it the key
  // ItemDetailKey would.
  if (key.size() >= kDetailNameUnits) key.resize(ItemDetailKeyLength(key));
}

uint64_t DetailLastWrite(const uint8_t* recordImage) { return ReadLe64(recordImage + kLastWriteOffset); }

// Gives positions into `keys` in name order, one per name. The stable sort keeps equal names in
// the order read, so the last of a run is the latest: for b, A, a the sorted order is 1, 2, 0 and
// the result 2, 0.
std::vector<uint32_t> DetailKeyOrder(const std::vector<std::u16string>& keys) {
  std::vector<uint32_t> order(keys.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&keys](uint32_t a, uint32_t b) { return CompareNoCase(keys[a], keys[b]) < 0; });
  // Of each run of one name, the last read stands.
  size_t kept = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i + 1 < order.size() && CompareNoCase(keys[order[i]], keys[order[i + 1]]) == 0) continue;
    order[kept++] = order[i];
  }
  order.resize(kept);
  return order;
}

void ReadDetailNumbers(const uint8_t* fixed, ItemDetailView& out) {
  // `fixed` points just past the name field, so the record offsets are shifted back by that
  // field's bytes. The two texts in `out` are not touched.
  auto at = [fixed](size_t offset) { return fixed + (offset - 2 * kDetailNameUnits); };
  out.size = ReadLe64(at(kSizeOffset));
  out.attributes = *at(528);
  out.creation = ReadLe64(at(kCreationOffset));
  out.lastWrite = ReadLe64(at(kLastWriteOffset));
  out.lastAccess = ReadLe64(at(kLastAccessOffset));
  out.thumbnailLength = ReadLe32(at(kThumbnailLengthOffset));
  out.iconLength = ReadLe32(at(kIconLengthOffset));
}

ItemDetailMap UnpackedRecords(const PackedDetailTable& table) {
  ItemDetailMap records;
  for (size_t i = 0; i < table.Size(); ++i) {
    ItemDetailRecord record;
    table.Unpack(i, record);
    records.emplace_hint(records.end(), table.Key(i), std::move(record));
  }
  return records;
}

void FreeItemDetails(ItemDetailMap& map, const std::u16string* keep) {
  for (auto it = map.begin(); it != map.end();) {
    if (keep && CompareNoCase(it->first, *keep) == 0) {
      ++it;
    } else {
      it = map.erase(it);
    }
  }
}

// No map means nothing to remove and counts as success. The name is looked up as given, so a long
// one has to be cut by ItemDetailKey first.
bool RemoveItemDetail(std::u16string_view name, ItemDetailMap* map) {
  if (!map) return true;
  auto it = map->find(name);
  if (it == map->end()) return false;
  map->erase(it);
  return true;
}

// Added in 64 bits: two lengths of 4,294,967,295 give 8,589,934,590 and do not wrap to a small
// claim.
uint64_t ClaimedBlobBytes(const uint8_t* recordImage) {
  return uint64_t{ReadLe32(recordImage + kThumbnailLengthOffset)} + ReadLe32(recordImage + kIconLengthOffset);
}

// Counts the bytes held in memory, not the lengths in the image, so a record whose pictures are
// still on disk counts 0.
uint64_t PictureBytesOf(const ItemDetailRecord& record) { return record.thumbnail.size() + record.icon.size(); }

uint64_t FolderDetailsSize(const ItemDetailCacheEntry& entry) {
  uint64_t size = kFolderDetailHeaderSize + entry.records.size() * uint64_t{kItemDetailRecordSize};
  for (const auto& [name, record] : entry.records) size += PictureBytesOf(record);
  return size;
}

namespace {

// Appended, not zero-filled first: a large folder's image is rebuilt on every whole write-back.
void AppendRecords(std::vector<uint8_t>& out, ItemDetailMap::const_iterator from, ItemDetailMap::const_iterator end) {
  for (; from != end; ++from) out.insert(out.end(), from->second.image.begin(), from->second.image.end());
}

void AppendPictures(std::vector<uint8_t>& out, const ItemDetailMap& records) {
  for (const auto& [name, record] : records) out.insert(out.end(), record.thumbnail.begin(), record.thumbnail.end());
  for (const auto& [name, record] : records) out.insert(out.end(), record.icon.begin(), record.icon.end());
}

}  // namespace

// The pictures have to be in memory: the lengths are written as the record images hold them,
// whether or not the bytes are there.
std::vector<uint8_t> BuildFolderDetails(const ItemDetailCacheEntry& entry) {
  std::vector<uint8_t> image;
  image.reserve(FolderDetailsSize(entry));
  FolderDetailHeader header = entry.header;
  header.SetCount(static_cast<uint32_t>(entry.records.size()));
  image.insert(image.end(), header.bytes.begin(), header.bytes.end());
  AppendRecords(image, entry.records.begin(), entry.records.end());
  AppendPictures(image, entry.records);
  return image;
}

// Call it before the map changes, with `before` null for a new record and `after` null for a
// removal. It may move the pictures out of `before`, which the caller then overwrites or erases.
void NoteDetailChange(ItemDetailCacheEntry& entry, const std::u16string& key, ItemDetailRecord* before,
                      const ItemDetailRecord* after) {
  FolderDetailChanges& changes = entry.changes;
  if (!changes.known) return;
  const uint64_t was = before ? PictureBytesOf(*before) : 0;
  const uint64_t now = after ? PictureBytesOf(*after) : 0;
  // With 5,000 picture bytes in all, replacing 300 by 500 gives 5,200. Both sizes are taken before
  // the old pictures are moved away below.
  changes.pictureBytes = changes.pictureBytes - was + now;
  if (!before || before->slot == kNoDetailSlot) {
    // A record without a slot was listed when it was added. Its key stays in `added` even when it
    // is removed again, so a key there does not prove that the record exists.
    if (!before && after) changes.added.push_back(key);
    return;
  }
  if (!after && before->slot < changes.bySlot.size()) changes.bySlot[before->slot] = nullptr;
  // The first note of a slot holds what the deposit has there.
  if (!changes.touched.count(before->slot)) {
    FolderDetailChanges::SlotPictures& held = changes.touched[before->slot];
    held.thumbnailLength = before->ThumbnailLength();
    held.iconLength = before->IconLength();
    held.thumbnail = std::move(before->thumbnail);
    held.icon = std::move(before->icon);
  }
}

namespace {

// Header, records and the pictures that follow them, all copied from `data`.
bool ParseDetails(const uint8_t* data, size_t size, ItemDetailCacheEntry& out) {
  SetLastErrorId(0);
  out.records.clear();
  out.picturesOnDisk = false;
  auto fail = [&out] {
    out.records.clear();
    out.header.SetCount(0);
    SetLastErrorId(kIdsInvalidThumb);
    return false;
  };
  if (size < kFolderDetailHeaderSize || ReadLe16(data + kHeaderMarkerOffset) != kFolderDetailMarker) return fail();
  std::memcpy(out.header.bytes.data(), data, kFolderDetailHeaderSize);
  const uint64_t count = out.header.Count();
  uint64_t pos = kFolderDetailHeaderSize;
  // Dividing what is left bounds the count before anything is multiplied by it: 2,000 bytes hold 2
  // records of 768, so a count of 3 is refused.
  if (count > (size - pos) / kItemDetailRecordSize) return fail();
  const uint8_t* records = data + pos;
  pos += count * kItemDetailRecordSize;
  const uint64_t pictureBytes = size - pos;

  // Every length is checked against what is left before anything is copied.
  uint64_t extra = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* image = records + i * kItemDetailRecordSize;
    if (ReadLe16(image + kRecordMarkerOffset) != kItemDetailMarker) return fail();
    extra += ClaimedBlobBytes(image);
  }
  if (extra > pictureBytes) return fail();

  uint64_t thumbnailAt = pos;
  uint64_t iconAt = thumbnailAt;
  // The icons begin after the last thumbnail: with thumbnails of 10 and 20 bytes and icons of 4
  // and 6, the four start at pos, pos + 10, pos + 30 and pos + 34.
  for (uint64_t i = 0; i < count; ++i) iconAt += ReadLe32(records + i * kItemDetailRecordSize + kThumbnailLengthOffset);
  for (uint64_t i = 0; i < count; ++i) {
    ItemDetailRecord record;
    std::memcpy(record.image.data(), records + i * kItemDetailRecordSize, kItemDetailRecordSize);
    const uint32_t thumbnailLength = record.ThumbnailLength();
    const uint32_t iconLength = record.IconLength();
    record.thumbnail.assign(data + thumbnailAt, data + thumbnailAt + thumbnailLength);
    record.icon.assign(data + iconAt, data + iconAt + iconLength);
    // The positions move on even for a record that a later one replaces, as its pictures still
    // take up their place in the deposit.
    thumbnailAt += thumbnailLength;
    iconAt += iconLength;
    // A later record of the same name replaces an earlier one.
    PutListedChild(out.records, ItemDetailKey(record.Name()), std::move(record));
  }
  out.header.SetCount(static_cast<uint32_t>(out.records.size()));
  return true;
}

}  // namespace

bool ParseFolderDetails(const uint8_t* data, size_t size, ItemDetailCacheEntry& out) {
  return ParseDetails(data, size, out);
}

// `data` needs to hold only the header and the records; pictureBytes says how many bytes of
// pictures follow them in the deposit.
bool ParseFolderDetailRecords(const uint8_t* data, size_t size, uint64_t pictureBytes, ItemDetailCacheEntry& out) {
  FolderDetailRecordParser parser(out);
  if (size < kFolderDetailHeaderSize) return parser.Fail();
  if (!parser.Begin(data)) return false;
  const uint64_t count = out.header.Count();
  if (count > (size - kFolderDetailHeaderSize) / kItemDetailRecordSize) return parser.Fail();
  return parser.Add(data + kFolderDetailHeaderSize, count) && parser.Finish(pictureBytes);
}

// Empties every form the parser can fill, so a damaged deposit leaves no partial result.
bool FolderDetailRecordParser::Fail() {
  if (times_) times_->Clear();
  out_.records.clear();
  out_.table.Clear();
  out_.header.SetCount(0);
  out_.picturesOnDisk = false;
  SetLastErrorId(kIdsInvalidThumb);
  return false;
}

bool FolderDetailRecordParser::Begin(const uint8_t* header) {
  SetLastErrorId(0);
  if (times_) times_->Clear();
  out_.records.clear();
  out_.table.Clear();
  out_.picturesOnDisk = false;
  if (ReadLe16(header + kHeaderMarkerOffset) != kFolderDetailMarker) return Fail();
  std::memcpy(out_.header.bytes.data(), header, kFolderDetailHeaderSize);
  // Positions count from the start of the deposit, and the thumbnails begin after all stored
  // records, so this uses the header's count before Finish lowers it for repeated names. In 64
  // bits, since 6,000,000 records of 768 bytes already come to 4,608,000,000.
  thumbnailAt_ = kFolderDetailHeaderSize + uint64_t{out_.header.Count()} * kItemDetailRecordSize;
  iconOffset_ = claimed_ = 0;
  return true;
}

// Can be called for one stretch of records after another: the positions and the claimed total
// carry over in members. Together the calls have to bring as many records as the header counts,
// since Begin placed the pictures by that number.
bool FolderDetailRecordParser::Add(const uint8_t* records, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* image = records + i * kItemDetailRecordSize;
    if (ReadLe16(image + kRecordMarkerOffset) != kItemDetailMarker) return Fail();
    claimed_ += ClaimedBlobBytes(image);
    // With a time list set, neither the table nor the map is filled.
    if (times_) {
      times_->Add(image);
      continue;
    }
    if (packed_) {
      out_.table.Add(image, thumbnailAt_, iconOffset_);
      thumbnailAt_ += ReadLe32(image + kThumbnailLengthOffset);
      iconOffset_ += ReadLe32(image + kIconLengthOffset);
      continue;
    }
    ItemDetailRecord record;
    std::memcpy(record.image.data(), image, kItemDetailRecordSize);
    // The icons follow all the thumbnails: Finish moves them there once the thumbnails' total is known.
    record.thumbnailAt = thumbnailAt_;
    record.iconAt = iconOffset_;
    thumbnailAt_ += record.ThumbnailLength();
    iconOffset_ += record.IconLength();
    // A later record of the same name replaces an earlier one.
    PutListedChild(out_.records, ItemDetailKey(record.Name()), std::move(record));
  }
  return true;
}

bool FolderDetailRecordParser::Finish(uint64_t pictureBytes) {
  if (claimed_ > pictureBytes) return Fail();
  // thumbnailAt_ now stands at the end of the thumbnails, where the icons begin. With records
  // ending at 2,000 and thumbnails of 10 and 20 bytes, an icon offset of 4 becomes 2,034.
  for (auto& [key, record] : out_.records) record.iconAt += thumbnailAt_;
  if (packed_) out_.table.Finish(thumbnailAt_);
  if (times_) times_->Finish();
  const size_t kept = times_ ? times_->Size() : packed_ ? out_.table.Size() : out_.records.size();
  out_.header.SetCount(static_cast<uint32_t>(kept));
  out_.picturesOnDisk = true;
  return true;
}
