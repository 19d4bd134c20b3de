#pragma once
// The type name, icon and thumbnail of archive items, and the description of a disk file that is about to be
// stored (a DepositInfo with the buffers it points at).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

#include "app/helpers/MediaKinds.h"
#include "engine/details/ItemDetails.h"

class ArchiveFileSystem;
class CPicture;
class ShellInfo;

// Attribute bits of an item, widened: the archive's byte plus the kinds of the tag and category lists.
inline constexpr uint32_t kReadOnlyAttribute = 0x01;
inline constexpr uint32_t kHiddenAttribute = 0x02;
inline constexpr uint32_t kHiddenItemAttribute = 0x08;
inline constexpr uint32_t kFolderKindAttribute = 0x10;
inline constexpr uint32_t kArchiveBitAttribute = 0x20;
inline constexpr uint32_t kGroupAttribute = 0x40;
inline constexpr uint32_t kNormalFileAttribute = 0x80;
inline constexpr uint32_t kTagItemKind = 0x800000;
inline constexpr uint32_t kCategoryItemKind = 0x1000000;

// Bitmaps of the language library the icons and type thumbnails use.
inline constexpr uint16_t kFolderThumbBitmap = 505, kHiddenFolderThumbBitmap = 546, kHiddenFileThumbBitmap = 548;
inline constexpr uint16_t kHiddenFolderIconBitmap = 547, kHiddenFileIconBitmap = 549, kTagGroupIconBitmap = 551,
                          kCategoryGroupIconBitmap = 550, kListItemIconBitmap = 557, kVideoOverlayBitmap = 576;

// A file read from disk is held whole only up to this size, to make its picture thumbnail; larger files and
// every other file stream straight from the disk into the archive.
inline constexpr uint64_t kPictureReadLimit = 256ull << 20;

// A DepositInfo and the buffers it points at.
struct FilledDeposit {
  DepositInfo info;
  std::vector<uint8_t> data, icon, thumbnail;

  FilledDeposit() = default;
  FilledDeposit(const FilledDeposit&) = delete;
  FilledDeposit& operator=(const FilledDeposit&) = delete;
  // Points the info at the buffers (call after filling them).
  void Bind();
};

// A bitmap of the language library as a picture; null when it is missing.
using BitmapSource = std::function<std::unique_ptr<CPicture>(uint16_t bitmapId, bool withAlpha)>;

class CDepositRecords {
 public:
  CDepositRecords(ShellInfo& shell, BitmapSource bitmaps) : shell_(shell), bitmaps_(std::move(bitmaps)) {}

  // The description of the disk file or folder at `diskPath` (never following a symbolic link), with its type
  // name, icon and thumbnail in `thumbnailFormat`. A file's bytes stay on disk unless its picture thumbnail
  // needs them. False when it cannot be examined or read (the caller reports 503).
  bool FillDepositInfoFromFile(const std::string& diskPath, uint32_t thumbnailFormat, FilledDeposit& out);
  // A new, empty entry named by `path` with the given attributes; all three times now.
  void InitDepositInfo(std::u16string_view path, uint32_t attributes, uint32_t thumbnailFormat, FilledDeposit& out);

  // The item's icon as encoded bytes in `format`; empty when no picture was had.
  std::vector<uint8_t> MakeIconData(std::u16string_view path, uint32_t attributes, uint32_t format);
  // The same icon as a picture, for the windows; null when none.
  std::unique_ptr<CPicture> GetItemIcon(std::u16string_view path, uint32_t attributes);
  // The desktop's cached thumbnail of a disk file fitted into 320 x 240 (with the video mark for video types);
  // false when the desktop has none.
  bool MakeShellThumbnail(const std::string& diskPath, uint32_t format, std::vector<uint8_t>& out);
  // The thumbnail of the item's type, exactly 320 x 240; empty when no picture was had.
  std::vector<uint8_t> MakeTypeThumbnail(std::u16string_view path, uint32_t attributes, uint32_t format);
  std::u16string GetShellTypeName(std::u16string_view path, uint32_t attributes);

  // Archive items. Each makes the details afresh from the item's own data in the archive.
  bool RenameItem(ArchiveFileSystem& fs, std::u16string_view archivePath, std::u16string_view newName);
  bool CreateFolderEntry(ArchiveFileSystem& fs, std::u16string_view archivePath);
  bool RebuildItemDetails(ArchiveFileSystem& fs, std::u16string_view archivePath);

 private:
  std::unique_ptr<CPicture> IconPicture(std::u16string_view path, uint32_t attributes);
  std::vector<uint8_t> MakeTypeThumbnailOnce(std::u16string_view path, uint32_t attributes, uint32_t format);
  // The picture thumbnail of a deposit's bytes under `name`'s type; empty when it is no such picture.
  std::vector<uint8_t> PictureThumbnail(std::u16string_view name, const std::vector<uint8_t>& data, uint32_t format);

  ShellInfo& shell_;
  BitmapSource bitmaps_;
  // What depends only on the type: the icon and type thumbnail bytes and the type name, made once per
  // (kind, name asked, attributes, format). Imports meet the same few types thousands of times.
  std::mutex cacheMutex_;
  std::map<std::tuple<int, std::u16string, uint32_t, uint32_t>, std::vector<uint8_t>> byteCache_;
  std::map<std::pair<std::u16string, bool>, std::u16string> typeNames_;
};

// Whether the path's extension (from its last ".", without case) is one the desktop's video thumbnails carry.
bool IsVideoThumbnailExtension(std::u16string_view path);
// The picture in the archive's thumbnail format: 1 JPEG, 2 PNG, anything else nothing.
std::vector<uint8_t> EncodeItemPicture(const CPicture& picture, uint32_t format);
// Records the lists do not show: hidden items and kinds the show settings leave out. Returns the map.
ItemDetailMap& PruneHiddenItems(ItemDetailMap& map, const ShowKinds& showKinds);
