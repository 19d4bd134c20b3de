#pragma once
// engine/details/: what a folder records of its children besides their listing: the item-detail records, their
// packed table and per-folder cache, thumbnails, and which files are pictures. May include tree/, volume/ and
// base/, and imaging/ to decode pictures.

// The item details of a folder's children, kept in the folder's hidden deposit "pelio_item_detail.deposit":
// a 32-byte header, one 768-byte record per child in name order, then all thumbnails, then all icons.
#include "engine/base/WideString.h"
#include "engine/details/ItemDetailSummary.h"
#include "engine/details/ItemDetailTimes.h"
#include "engine/details/PackedDetailTable.h"
#include "engine/volume/ArchiveLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kFolderDetailHeaderSize = 32;
inline constexpr size_t kItemDetailRecordSize = 768;
inline constexpr uint16_t kDetailVersion = 0x0100;
inline constexpr size_t kDetailNameUnits = 260;      // terminator included
inline constexpr size_t kDetailTypeNameUnits = 80;   // terminator included
inline constexpr size_t kDetailTypeNameOffset = 561;
inline constexpr uint8_t kDetailDepositAttributes = 0x22;

enum ThumbnailFormat : int32_t { kThumbnailJpeg = 1, kThumbnailPng = 2 };

struct FolderDetailHeader {
  std::array<uint8_t, kFolderDetailHeaderSize> bytes{};

  FolderDetailHeader();
  uint32_t Count() const;
  void SetCount(uint32_t count);
  uint32_t Format() const;
  void SetFormat(uint32_t format);
  uint16_t Version() const;
  void SetVersion(uint16_t version);
  uint16_t Marker() const;
};

// One child's details: its 768-byte image plus the thumbnail and icon it owns. The image's two length fields
// equal the sizes of the buffers, except in a cache entry whose pictures were left on disk
// (ItemDetailCacheEntry::picturesOnDisk): there the buffers are empty and the two offsets say where in the deposit
// the pictures lie.
inline constexpr uint32_t kNoDetailSlot = UINT32_MAX;

struct ItemDetailRecord {
  std::vector<uint8_t> thumbnail;
  std::vector<uint8_t> icon;
  std::array<uint8_t, kItemDetailRecordSize> image{};
  uint64_t thumbnailAt = 0;
  uint64_t iconAt = 0;
  // Its place among the records of its folder's deposit as last written (kNoDetailSlot: not written there).
  uint32_t slot = kNoDetailSlot;

  ItemDetailRecord();
  std::u16string Name() const;
  // Names over 259 units are cut at a code-point boundary (see ItemDetailKey).
  void SetName(std::u16string_view name);
  std::u16string TypeName() const;
  void SetTypeName(std::u16string_view typeName);  // cut to 79 units likewise
  uint64_t Size() const;
  void SetSize(uint64_t size);
  uint8_t Attributes() const { return image[528]; }
  void SetAttributes(uint8_t attributes) { image[528] = attributes; }
  uint64_t CreationTime() const;
  void SetCreationTime(uint64_t t);
  uint64_t LastWriteTime() const;
  void SetLastWriteTime(uint64_t t);
  uint64_t LastAccessTime() const;
  void SetLastAccessTime(uint64_t t);
  uint32_t ThumbnailLength() const;
  uint32_t IconLength() const;
  void SetThumbnail(const uint8_t* data, uint32_t length);
  void SetIcon(const uint8_t* data, uint32_t length);
  uint16_t Marker() const;
};

// Records keyed by their stored name (ItemDetailKey of the child's name), in the archive's name order.
using ItemDetailMap = std::map<std::u16string, ItemDetailRecord, NoCaseLess>;

// The name under which a child's record is stored and looked up: at most 259 units, cut so that no surrogate
// pair is split.
std::u16string ItemDetailKey(std::u16string_view name);
// The length of ItemDetailKey(name).
size_t ItemDetailKeyLength(std::u16string_view name);

// A stored text field of `bytes` bytes, up to its terminator, into `out` (reused: no allocation once grown).
void ReadDetailUnits(const uint8_t* field, size_t bytes, std::u16string& out);
// A stored name field of `bytes` bytes as the key its record is stored and looked up under (ItemDetailKey of
// the name), into `key` (reused likewise).
void ReadDetailKey(const uint8_t* field, size_t bytes, std::u16string& key);
// The last-write time of a 768-byte record image.
uint64_t DetailLastWrite(const uint8_t* recordImage);
// The positions of a deposit's record keys, given in the deposit's order, in name order, where a later record
// of a name replaces an earlier one: the records as the map keeps them.
std::vector<uint32_t> DetailKeyOrder(const std::vector<std::u16string>& keys);
// The numbers of a record's image into `out`; `fixed` points at the image's byte 2 * kDetailNameUnits, the first
// after the name.
void ReadDetailNumbers(const uint8_t* fixed, ItemDetailView& out);

// The description of one file to be stored, filled by the shell or the engine. The three buffers stay the
// filler's; the engine copies what it keeps.
struct DepositInfo {
  const uint8_t* data = nullptr;
  const uint8_t* icon = nullptr;
  uint32_t iconLength = 0;
  const uint8_t* thumbnail = nullptr;
  uint32_t thumbnailLength = 0;
  std::u16string name;
  std::u16string path;
  std::u16string typeName;
  uint8_t attributes = 0;
  uint64_t size = 0;
  uint64_t creation = 0;
  uint64_t lastAccess = 0;
  uint64_t lastWrite = 0;
  // The disk file at `path` as the walk that found it saw it (0 and 0: not known); the add stores that file
  // or nothing.
  uint64_t diskDevice = 0;
  uint64_t diskInode = 0;
};

// The record of a child named `name` described by `info`.
ItemDetailRecord ItemDetailRecordOf(std::u16string_view name, const DepositInfo& info);

// The picture bytes a slot of a deposit claims.
struct DetailSlotLengths {
  uint32_t thumbnail = 0, icon = 0;
  bool operator==(const DetailSlotLengths&) const = default;
};

// How a cached folder's details differ from what its deposit holds, so that a write-back writes only that.
// Kept by the cache and its writer; `known` false means nothing is known and the next write-back is whole.
struct FolderDetailChanges {
  bool known = false;  // the deposit holds the image of the last write-back, then zeros to its chain's end
  // The deposit was read into a packed table and is as the sizes below say: when the table is unpacked for a
  // change, each record's slot is where it was read, so that the first change after a read patches too.
  bool asRead = false;
  uint64_t writtenSize = 0;
  uint64_t writtenCapacity = 0;
  uint64_t pictureBytes = 0;  // thumbnails and icons of the records as they are now
  // The record in each slot of the deposit as last written; null where it went since. The records' map nodes
  // stay where they are while the records live.
  std::vector<ItemDetailRecord*> bySlot;
  // The pictures a slot held as last written, kept for each slot whose record changed or went since.
  struct SlotPictures {
    std::vector<uint8_t> thumbnail, icon;
    uint32_t thumbnailLength = 0, iconLength = 0;  // as the slot's record claims them on disk
  };
  std::map<uint32_t, SlotPictures> touched;
  std::vector<std::u16string> added;  // keys of records put since without a slot
  // A large folder's deposit keeps room (SpareDetailLayout.h): the slots that hold stand-ins, with the picture
  // lengths each claims. bySlot is null there.
  bool spare = false;
  std::map<uint32_t, DetailSlotLengths> standIns;
  std::vector<DetailSlotLengths> slotLengths;  // with spare: what each slot claims on disk
};

// One folder's details in the engine's cache, keyed by the first cluster of its item-detail deposit.
struct ItemDetailCacheEntry {
  FolderDetailHeader header;
  ItemDetailMap records;  // header.Count() == records.size(), unless the records are in `table`
  // The records as read, packed, while nothing has changed them (then `records` is empty); only with
  // picturesOnDisk.
  PackedDetailTable table;
  uint32_t cluster = 0;
  bool modified = false;
  bool pinned = false;
  // Records read without their pictures, which stay in the deposit until a change or a copy needs them: listing
  // a large folder then holds no picture bytes. Never set on a modified entry.
  bool picturesOnDisk = false;
  FolderDetailChanges changes;
};

// The records of a packed table as a map (their pictures left on disk).
ItemDetailMap UnpackedRecords(const PackedDetailTable& table);

// Releases every record but the one named `keep` (compared without case), which stays in the map.
void FreeItemDetails(ItemDetailMap& map, const std::u16string* keep = nullptr);
// True when removed or when there is no map; false when the name is absent.
bool RemoveItemDetail(std::u16string_view name, ItemDetailMap* map);

// Thumbnail plus icon bytes that a 768-byte record image claims.
uint64_t ClaimedBlobBytes(const uint8_t* recordImage);

// Bytes of the deposit image of `entry`.
uint64_t FolderDetailsSize(const ItemDetailCacheEntry& entry);
std::vector<uint8_t> BuildFolderDetails(const ItemDetailCacheEntry& entry);
uint64_t PictureBytesOf(const ItemDetailRecord& record);
// Notes in entry.changes that a record goes from `before` to `after` (null: absent). The pictures `before` held
// in its slot move into the note: the caller drops or overwrites `before` next.
void NoteDetailChange(ItemDetailCacheEntry& entry, const std::u16string& key, ItemDetailRecord* before,
                      const ItemDetailRecord* after);
// Reads a deposit image into `out` (header and records; cluster and flags untouched). False with last error
// 551, and no records, for a wrong marker or a record, thumbnail or icon that runs past the image.
bool ParseFolderDetails(const uint8_t* data, size_t size, ItemDetailCacheEntry& out);
// The same from the header and records alone (`size` bytes), the deposit holding `pictureBytes` more after them:
// the records keep their lengths and where their pictures lie, not the pictures; sets picturesOnDisk.
bool ParseFolderDetailRecords(const uint8_t* data, size_t size, uint64_t pictureBytes, ItemDetailCacheEntry& out);

// That records-only parse a piece at a time, so that a large folder's record table is never held whole: Begin
// with the 32-byte header, Add the records in their order in pieces of whole records, Finish with the bytes
// that follow the records. Each step is false, with last error 551 and no records, where the parse is.
// `packed`: the records go to out.table instead of out.records.
class FolderDetailRecordParser {
 public:
  explicit FolderDetailRecordParser(ItemDetailCacheEntry& out, bool packed = false) : out_(out), packed_(packed) {}
  // The records' names and last-write times go to `times` alone; `out` gets the header.
  FolderDetailRecordParser(ItemDetailCacheEntry& out, ItemDetailTimes& times)
      : out_(out), packed_(false), times_(&times) {}
  bool Begin(const uint8_t* header);
  bool Add(const uint8_t* records, uint64_t count);
  bool Finish(uint64_t pictureBytes);
  bool Fail();
  uint64_t Claimed() const { return claimed_; }  // picture bytes the records claim

 private:
  ItemDetailCacheEntry& out_;
  bool packed_;
  ItemDetailTimes* times_ = nullptr;
  uint64_t thumbnailAt_ = 0;  // where the next record's thumbnail lies
  uint64_t iconOffset_ = 0;   // the next record's icon, from the start of the icons
  uint64_t claimed_ = 0;      // picture bytes the records claim
};
