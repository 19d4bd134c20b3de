/*
 * Builds what the archive records beside a deposit's bytes: attributes, times, type name, icon and
 * thumbnail. FillDepositInfoFromFile works from a disk file, InitDepositInfo and CreateFolderEntry
 * from a path and the clock, RenameItem and RebuildItemDetails from a stored deposit. Type names
 * and encoded type pictures are cached by file extension rather than by path, under one mutex that
 * is released while the desktop is asked. The info structure points into the buffers of its
 * FilledDeposit, so Bind has to follow the last change to them.
 */
#include "app/deposits/DepositRecords.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>

#include "app/deposits/ShellInfo.h"
#include "engine/base/ArchiveTime.h"
#include "engine/base/WideString.h"
#include "engine/details/PictureTypes.h"
#include "engine/details/Thumbnail.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/tree/FolderTree.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/PictureGeometry.h"
#include "imaging/Picture.h"

namespace {

// Entries are lower case and start with the dot, as the lookup compares them with a lowered
// extension. The array size must equal the number of entries: a spare element would be an empty
// view and match a file without an extension.
constexpr std::array<std::u16string_view, 32> kVideoThumbnailExtensions = {
    u".avi", u".flv",  u".mpg", u".mpeg", u".mpe",  u".m1v", u".m2v", u".mpv2", u".mp2v", u".dat", u".ts",
    u".tp",  u".tpr",  u".pva", u".pss",  u".mp4",  u".m4v", u".m4p", u".m4b",  u".3gp",  u".3gpp", u".3g2",
    u".3gp2", u".ogg", u".mov", u".qt",   u".amr",  u".rm",  u".ram", u".rmvb", u".rpm",  u".wmv"};

// Only A to Z change, so the result does not depend on the locale.
std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

// The file the desktop is asked about: "dummy" and the item's extension, ".xmp" standing for ".xml" where the
// picture is concerned.
std::u16string DummyName(std::u16string_view path, bool xmpAsXml) {
  // The path "\pics\a.jpg" gives "dummy.jpg", so all files with that extension share one cache
  // entry and the desktop never sees the real name.
  std::u16string extension = FileExtension(FileNamePart(path));
  if (xmpAsXml && LowerAscii(extension) == u".xmp") extension = u".xml";
  return u"dummy" + extension;
}

// Alpha-blends `overlay` (32 bpp) onto the top-left corner of a true-colour picture.
void BlendTopLeft(CPicture& picture, const CPicture& overlay) {
  // The row bytes of an indexed picture are palette indexes and cannot be mixed as colours, so
  // such a picture is left as it is; an overlay without an alpha byte is ignored too.
  if (picture.IsIndexed() || overlay.GetBpp() != 32) return;
  const uint32_t bytes = picture.GetBpp() / 8;
  const uint32_t w = std::min(picture.GetWidth(), overlay.GetWidth());
  const uint32_t h = std::min(picture.GetHeight(), overlay.GetHeight());
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = picture.GetRow(y);
    const uint8_t* over = overlay.GetRow(y);
    for (uint32_t x = 0; x < w; ++x, row += bytes, over += 4) {
      const uint32_t a = over[3];
      // Adding 127 rounds to the nearest value: 200 over 100 with alpha 101 gives (20200 + 15400 +
      // 127) / 255 = 140, where plain division would give 139. A fourth byte in the picture keeps
      // its value.
      for (int c = 0; c < 3; ++c) row[c] = static_cast<uint8_t>((over[c] * a + row[c] * (255 - a) + 127) / 255);
    }
  }
}

// A picture deposit's bytes, when it is small enough to be held whole for its thumbnail.
std::vector<uint8_t> ReadPictureDeposit(ArchiveFileSystem& fs, std::u16string_view path) {
  // Stays empty for a missing entry, a folder or a deposit above kPictureReadLimit;
  // PictureThumbnail takes empty data as having no thumbnail to make.
  std::vector<uint8_t> data;
  DirectoryEntrySet entry;
  if (fs.root && GetEntryByPath(fs.root.get(), path, entry) && !entry.IsFolder() &&
      entry.main.Size() <= kPictureReadLimit)
    fs.ReadDeposit(path, data);
  return data;
}

}  // namespace

// Only pointers and lengths are set, so this must be called again after a buffer is refilled: a
// vector that reallocates leaves the old pointer dangling. An empty buffer becomes null.
void FilledDeposit::Bind() {
  info.data = data.empty() ? nullptr : data.data();
  info.icon = icon.empty() ? nullptr : icon.data();
  info.iconLength = static_cast<uint32_t>(icon.size());
  info.thumbnail = thumbnail.empty() ? nullptr : thumbnail.data();
  info.thumbnailLength = static_cast<uint32_t>(thumbnail.size());
}

bool IsVideoThumbnailExtension(std::u16string_view path) {
  const std::u16string extension = LowerAscii(FileExtension(FileNamePart(path)));
  return std::find(kVideoThumbnailExtensions.begin(), kVideoThumbnailExtensions.end(), extension) !=
         kVideoThumbnailExtensions.end();
}

// An empty result stands for every failure: a picture without area, a format other than the two
// handled, or an encoder error, after which partial output is dropped.
std::vector<uint8_t> EncodeItemPicture(const CPicture& picture, uint32_t format) {
  std::vector<uint8_t> out;
  if (picture.GetWidth() == 0 || picture.GetHeight() == 0) return out;
  EncodeOptions options;
  options.jpegQuality = 90;
  if (format == kThumbnailJpeg) {
    if (!EncodePicture(picture, kFormatJpeg, out, options)) out.clear();
  } else if (format == kThumbnailPng) {
    if (!EncodePicture(picture, kFormatPng, out, options)) out.clear();
  }
  return out;
}

ItemDetailMap& PruneHiddenItems(ItemDetailMap& map, const ShowKinds& showKinds) {
  for (auto it = map.begin(); it != map.end();) {
    if ((it->second.Attributes() & kHiddenItemAttribute) || !IsShownKind(it->second.Name(), showKinds)) {
      // erase returns the following element, so only the branch that keeps an item may advance the
      // iterator.
      it = map.erase(it);
    } else {
      ++it;
    }
  }
  return map;
}

std::u16string CDepositRecords::GetShellTypeName(std::u16string_view path, uint32_t attributes) {
  // The folder flag is part of the key because a folder named x.jpg and a file named x.jpg yield
  // the same dummy name but need different type names.
  const std::pair<std::u16string, bool> key{DummyName(path, false), (attributes & kFolderKindAttribute) != 0};
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (auto it = typeNames_.find(key); it != typeNames_.end()) return it->second;
  }
  // Asked without the lock, so a slow desktop call does not hold up other threads. Two threads may
  // ask for the same key at once; emplace then keeps the first answer and both return it.
  std::u16string name = shell_.TypeName(DummyName(path, false), key.second);
  std::lock_guard<std::mutex> lock(cacheMutex_);
  return typeNames_.emplace(key, std::move(name)).first->second;
}

std::unique_ptr<CPicture> CDepositRecords::IconPicture(std::u16string_view path, uint32_t attributes) {
  const bool folder = attributes & kFolderKindAttribute;
  const bool group = attributes & kGroupAttribute;
  uint16_t bitmap = 0;
  // The hidden attribute is tested first and so wins over the tag and category kinds; a bitmap
  // still 0 after the chain means the desktop's icon is used.
  if (attributes & kHiddenItemAttribute) {
    bitmap = folder ? kHiddenFolderIconBitmap : kHiddenFileIconBitmap;
  } else if (attributes & kTagItemKind) {
    bitmap = group ? kTagGroupIconBitmap : kListItemIconBitmap;
  } else if (attributes & kCategoryItemKind) {
    bitmap = group ? kCategoryGroupIconBitmap : kListItemIconBitmap;
  }
  // Without a bitmap loader these items get no icon at all; they do not fall back to the
  // desktop's.
  if (bitmap != 0) return bitmaps_ ? bitmaps_(bitmap, false) : nullptr;
  return shell_.TypeIcon(DummyName(path, true), folder, false);
}

std::vector<uint8_t> CDepositRecords::MakeIconData(std::u16string_view path, uint32_t attributes, uint32_t format) {
  // The leading 0 keeps icons apart from the type thumbnails, which share byteCache_ under a
  // leading 1. The format is in the key because the cached bytes are already encoded.
  const auto key = std::make_tuple(0, DummyName(path, true), attributes, format);
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (auto it = byteCache_.find(key); it != byteCache_.end()) return it->second;
  }
  std::unique_ptr<CPicture> picture = IconPicture(path, attributes);
  std::vector<uint8_t> bytes = picture ? EncodeItemPicture(*picture, format) : std::vector<uint8_t>();
  std::lock_guard<std::mutex> lock(cacheMutex_);
  // An empty result is cached as well, so a type without a usable picture is looked up only once.
  return byteCache_.emplace(key, std::move(bytes)).first->second;
}

std::unique_ptr<CPicture> CDepositRecords::GetItemIcon(std::u16string_view path, uint32_t attributes) {
  return IconPicture(path, attributes);
}

std::vector<uint8_t> CDepositRecords::MakeTypeThumbnail(std::u16string_view path, uint32_t attributes,
                                                        uint32_t format) {
  // Same scheme as MakeIconData, with the leading 1 marking a thumbnail; the work itself is left
  // to MakeTypeThumbnailOnce so that it runs outside the lock.
  const auto key = std::make_tuple(1, DummyName(path, true), attributes, format);
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (auto it = byteCache_.find(key); it != byteCache_.end()) return it->second;
  }
  std::vector<uint8_t> bytes = MakeTypeThumbnailOnce(path, attributes, format);
  std::lock_guard<std::mutex> lock(cacheMutex_);
  return byteCache_.emplace(key, std::move(bytes)).first->second;
}

std::vector<uint8_t> CDepositRecords::MakeTypeThumbnailOnce(std::u16string_view path, uint32_t attributes,
                                                            uint32_t format) {
  const bool folder = attributes & kFolderKindAttribute;
  const bool hidden = attributes & kHiddenItemAttribute;
  std::unique_ptr<CPicture> picture;
  // Folders and hidden items never reach the desktop; they take their picture from the bundled
  // bitmaps, and a hidden folder has one of its own.
  if (folder || hidden) {
    const uint16_t bitmap = folder ? (hidden ? kHiddenFolderThumbBitmap : kFolderThumbBitmap) : kHiddenFileThumbBitmap;
    if (bitmaps_) picture = bitmaps_(bitmap, false);
  } else {
    picture = shell_.TypeIcon(DummyName(path, true), false, true);
  }
  // The picture is brought to the thumbnail size in place before it is encoded; a missing picture
  // or a failed resampling gives an empty result.
  if (!picture || !ResampleNearest(*picture, kThumbnailWidth, kThumbnailHeight)) return {};
  return EncodeItemPicture(*picture, format);
}

bool CDepositRecords::MakeShellThumbnail(const std::string& diskPath, uint32_t format, std::vector<uint8_t>& out) {
  out.clear();
  std::unique_ptr<CPicture> cached = shell_.CachedThumbnail(diskPath);
  if (!cached) return false;
  // The engine's fitting (bilinear, centred on the thumbnail background) works on encoded bytes.
  std::vector<uint8_t> png;
  if (!EncodePicture(*cached, kFormatPng, png)) return false;
  const bool video = IsVideoThumbnailExtension(Utf8ToUtf16(diskPath));
  std::unique_ptr<CPicture> overlay = video && bitmaps_ ? bitmaps_(kVideoOverlayBitmap, true) : nullptr;
  // Without an overlay a single pass into the wanted format is enough. With one, the fitted
  // picture goes through PNG, which loses nothing, is decoded, blended and only then encoded as
  // `format`.
  if (!overlay) return MakeThumbnail(png.data(), png.size(), kFormatPng, format, out);
  std::vector<uint8_t> fitted;
  CPicture thumbnail;
  if (!MakeThumbnail(png.data(), png.size(), kFormatPng, kThumbnailPng, fitted) ||
      !DecodePicture(kFormatPng, fitted.data(), fitted.size(), thumbnail))
    return false;
  BlendTopLeft(thumbnail, *overlay);
  out = EncodeItemPicture(thumbnail, format);
  return !out.empty();
}

std::vector<uint8_t> CDepositRecords::PictureThumbnail(std::u16string_view name, const std::vector<uint8_t>& data,
                                                       uint32_t format) {
  std::vector<uint8_t> out;
  // The type is judged by the name's extension, not by the bytes; 0 means it is no picture type,
  // and the result is then empty.
  const int type = ImageTypeFromExtension(name);
  if (type == 0 || data.empty() || !MakeThumbnail(data.data(), data.size(), type, format, out)) out.clear();
  return out;
}

bool CDepositRecords::FillDepositInfoFromFile(const std::string& diskPath, uint32_t thumbnailFormat,
                                              FilledDeposit& out) {
  struct statx sx {};
  // A symbolic link is examined itself rather than followed, and being neither a folder nor a
  // regular file it is refused below.
  if (::statx(AT_FDCWD, diskPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  const bool folder = S_ISDIR(sx.stx_mode);
  if (!folder && !S_ISREG(sx.stx_mode)) return false;
  DepositInfo& info = out.info;
  info = DepositInfo();
  out.data.clear();
  const std::u16string wide = Utf8ToUtf16(diskPath);
  const std::u16string name = FileNamePart(wide);
  uint32_t attributes = folder ? kFolderKindAttribute : kArchiveBitAttribute;
  if (!(sx.stx_mode & S_IWUSR)) attributes |= kReadOnlyAttribute;
  if (name.starts_with(u".")) attributes |= kHiddenAttribute;
  // Only the low seven bits go into the record; the calls below for the type name, icon and
  // thumbnail get the whole value.
  info.attributes = static_cast<uint8_t>(attributes & 0x7F);
  info.size = folder ? 0 : sx.stx_size;
  info.lastWrite = ArchiveTimeFromUnix(sx.stx_mtime.tv_sec);
  info.lastAccess = ArchiveTimeFromUnix(sx.stx_atime.tv_sec);
  // Not every file system keeps a birth time. The mask tells whether the field was filled in; if
  // not, the last write time stands in.
  info.creation = (sx.stx_mask & STATX_BTIME) ? ArchiveTimeFromUnix(sx.stx_btime.tv_sec) : info.lastWrite;
  info.path = wide;
  info.name = name;
  // Device and inode identify the file examined here; they are compared again once it has been
  // opened for reading.
  info.diskDevice = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  info.diskInode = sx.stx_ino;
  info.typeName = GetShellTypeName(wide, attributes);
  if (folder) {
    out.thumbnail = MakeTypeThumbnail(wide, attributes, thumbnailFormat);
  } else {
    // Only a picture is read here, for its thumbnail; every other file is read by the archive as it stores
    // it, and one that cannot be read is refused there, before anything of it is stored.
    if (ImageTypeFromExtension(name) != 0 && info.size > 0 && info.size <= kPictureReadLimit) {
      // O_NOFOLLOW refuses a link put at this path in the meantime, and O_NONBLOCK keeps open from
      // waiting for a writer should a FIFO be there instead.
      const int fd = ::open(diskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return false;
      // The file looked at above, not one put in its place since.
      struct stat st {};
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != info.diskDevice || st.st_ino != info.diskInode) {
        ::close(fd);
        return false;
      }
      out.data.resize(info.size);
      uint64_t got = 0;
      // pread may return less than was asked for, so reading goes on from `got`. A file that has
      // shrunk ends the loop early and is refused below; of one that has grown only the first
      // info.size bytes are taken.
      while (got < info.size) {
        const ssize_t n = ::pread(fd, out.data.data() + got, info.size - got, static_cast<off_t>(got));
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
      }
      ::close(fd);
      if (got != info.size) {
        out.data.clear();
        return false;
      }
    }
    // Three sources are tried in turn: the picture's own bytes, the desktop's cached thumbnail and
    // the picture for the type. For anything that was not read above `data` is empty, so the first
    // one yields nothing.
    out.thumbnail = PictureThumbnail(name, out.data, thumbnailFormat);
    if (out.thumbnail.empty() && !MakeShellThumbnail(diskPath, thumbnailFormat, out.thumbnail))
      out.thumbnail = MakeTypeThumbnail(wide, attributes, thumbnailFormat);
  }
  out.icon = MakeIconData(wide, attributes, thumbnailFormat);
  out.Bind();
  return true;
}

void CDepositRecords::InitDepositInfo(std::u16string_view path, uint32_t attributes, uint32_t thumbnailFormat,
                                      FilledDeposit& out) {
  out.info = DepositInfo();
  out.data.clear();
  out.info.attributes = static_cast<uint8_t>(attributes & 0xFF);
  out.info.creation = out.info.lastAccess = out.info.lastWrite = ArchiveTimeNow();
  out.info.name = FileNamePart(path);
  out.info.typeName = GetShellTypeName(path, attributes);
  out.thumbnail.clear();
  // A path with a picture extension is left without a thumbnail, as there are no bytes here to
  // make it from.
  if (ImageTypeFromExtension(path) == 0) out.thumbnail = MakeTypeThumbnail(path, attributes, thumbnailFormat);
  out.icon = MakeIconData(path, attributes & 0xFF, thumbnailFormat);
  out.Bind();
}

bool CDepositRecords::RenameItem(ArchiveFileSystem& fs, std::u16string_view archivePath,
                                 std::u16string_view newName) {
  const bool folder = fs.FolderExists(archivePath);
  const uint32_t kind = folder ? kFolderKindAttribute : kNormalFileAttribute;
  const std::vector<uint8_t> icon = MakeIconData(newName, kind, fs.thumbnailFormat);
  std::vector<uint8_t> thumbnail;
  // The thumbnail comes from the deposit's own bytes under the new name's type, never from a disk file that
  // happens to carry the new name.
  if (!folder && ImageTypeFromExtension(newName) != 0) {
    // The bytes are read under the old path, which is still the valid one, while the new name
    // decides how they are decoded: after a rename from a.dat to a.jpg they are tried as a JPEG.
    thumbnail = PictureThumbnail(newName, ReadPictureDeposit(fs, archivePath), fs.thumbnailFormat);
  }
  // Also reached when the bytes could not be read or decoded under the new type, so a wrong
  // extension still gets a picture.
  if (thumbnail.empty()) thumbnail = MakeTypeThumbnail(newName, folder ? kFolderKindAttribute : 0, fs.thumbnailFormat);
  // Icon and thumbnail live in local vectors, so the pointers passed here hold only until this
  // function returns.
  return fs.RenameEntry(archivePath, newName, icon.empty() ? nullptr : icon.data(),
                        static_cast<uint32_t>(icon.size()), thumbnail.empty() ? nullptr : thumbnail.data(),
                        static_cast<uint32_t>(thumbnail.size()));
}

bool CDepositRecords::CreateFolderEntry(ArchiveFileSystem& fs, std::u16string_view archivePath) {
  const std::u16string path = WithTrailingSeparator(archivePath);
  FilledDeposit entry;
  entry.info.attributes = kFolderKindAttribute;
  entry.info.creation = entry.info.lastAccess = entry.info.lastWrite = ArchiveTimeNow();
  entry.thumbnail = MakeTypeThumbnail(path, kFolderKindAttribute, fs.thumbnailFormat);
  entry.icon = MakeIconData(path, kFolderKindAttribute, fs.thumbnailFormat);
  entry.Bind();
  // Bind has to come before this call, as `info` carries icon and thumbnail by pointer into
  // `entry`, which ends with this function.
  return fs.SetItemDetail(StripTrailingSeparators(path), entry.info);
}

// Takes the same steps as RenameItem but under the unchanged name, and renews the type name as
// well; the deposit's bytes are only read, to make the thumbnail.
bool CDepositRecords::RebuildItemDetails(ArchiveFileSystem& fs, std::u16string_view archivePath) {
  const bool folder = fs.FolderExists(archivePath);
  const uint32_t kind = folder ? kFolderKindAttribute : kNormalFileAttribute;
  const std::u16string typeName = GetShellTypeName(archivePath, kind);
  const std::vector<uint8_t> icon = MakeIconData(archivePath, kind, fs.thumbnailFormat);
  std::vector<uint8_t> thumbnail;
  if (!folder && ImageTypeFromExtension(archivePath) != 0) {
    thumbnail = PictureThumbnail(archivePath, ReadPictureDeposit(fs, archivePath), fs.thumbnailFormat);
  }
  if (thumbnail.empty()) thumbnail = MakeTypeThumbnail(archivePath, kind, fs.thumbnailFormat);
  return fs.UpdateDepositDetails(archivePath, typeName, icon.empty() ? nullptr : icon.data(),
                                 static_cast<uint32_t>(icon.size()), thumbnail.empty() ? nullptr : thumbnail.data(),
                                 static_cast<uint32_t>(thumbnail.size()));
}
