#include "app/helpers/MediaKinds.h"

#include <algorithm>
#include <string>

#include "engine/WideString.h"

namespace {

constexpr std::u16string_view kItemDetailDeposit = u"pelio_item_detail.deposit";
constexpr std::u16string_view kSpecialNames[] = {kItemDetailDeposit, u".pelio_tag.deposit",
                                                 u".pelio_category.deposit"};

constexpr std::u16string_view kPictureExtensions[] = {
    u".eps", u".gif", u".heic", u".avci", u".heif", u".iff", u".tdi", u".jpg", u".jpeg", u".jpe",
    u".jpx", u".jp2", u".j2c",  u".j2k",  u".jpc",  u".jxl", u".jps", u".exr", u".pcx",  u".raw",
    u".png", u".pbm", u".pgm",  u".ppm",  u".pnm",  u".pfm", u".pam", u".hdr", u".rgbe", u".xyze",
    u".sct", u".svg", u".svgz", u".tga",  u".tif",  u".tiff", u".webp", u".mpo"};
constexpr std::u16string_view kVideoExtensions[] = {
    u".264", u".3gp", u".avc", u".avi", u".f4v", u".flv", u".m4v", u".mov", u".mp4", u".mpe",
    u".mpeg", u".mpg", u".mts", u".mxf", u".r3d", u".ts", u".vob", u".wm", u".wmv"};
constexpr std::u16string_view kAudioExtensions[] = {u".aac", u".ac3", u".m2a", u".m4a",
                                                    u".mp2", u".mp3", u".wma"};

template <size_t N>
bool Contains(const std::u16string_view (&table)[N], std::u16string_view lowerExtension) {
  return std::find(std::begin(table), std::end(table), lowerExtension) != std::end(table);
}

std::u16string LowerExtension(std::u16string_view path) { return ToLower(FileExtension(path)); }

std::u16string EntryName(std::u16string_view path) { return FileNamePart(StripTrailingSeparators(path)); }

}  // namespace

bool IsSpecialDeposit(std::u16string_view path) {
  if (path == u"\\") return true;
  const std::u16string name = EntryName(path);
  for (std::u16string_view special : kSpecialNames)
    if (CompareNoCase(name, special) == 0) return true;
  return false;
}

MediaKind MediaKindOf(std::u16string_view path) {
  const std::u16string extension = LowerExtension(path);
  if (extension.empty()) return kKindOther;
  if (Contains(kPictureExtensions, extension)) return kKindPicture;
  if (Contains(kVideoExtensions, extension)) return kKindVideo;
  if (Contains(kAudioExtensions, extension)) return kKindAudio;
  if (extension == u".xmp") return kKindXmp;
  if (extension == u".psd") return kKindPsd;
  return kKindOther;
}

bool IsShownKind(std::u16string_view path, const ShowKinds& showKinds) {
  if (CompareNoCase(EntryName(path), kItemDetailDeposit) == 0) return false;
  return showKinds[MediaKindOf(path)] != 0;
}

bool IsPictureExtension(std::u16string_view path) { return Contains(kPictureExtensions, LowerExtension(path)); }

bool IsVideoExtension(std::u16string_view path) { return Contains(kVideoExtensions, LowerExtension(path)); }
