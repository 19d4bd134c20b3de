/*
 * Sorts archive paths into media kinds by extension and recognises the special deposits by name.
 * LowerExtension and EntryName cut out the part to compare, and fixed lower-case tables decide the
 * rest. IsShownKind joins both: it rules out item-detail deposits first, then looks up the show
 * setting of the kind. Nothing is kept between calls, so the result depends only on the arguments.
 */
#include "app/helpers/MediaKinds.h"

#include <algorithm>
#include <array>

#include "engine/base/WideString.h"

namespace {

constexpr std::u16string_view kItemDetailDeposit = u"pelio_item_detail.deposit";
constexpr std::u16string_view kSpecialNames[] = {kItemDetailDeposit, u".pelio_tag.deposit",
                                                 u".pelio_category.deposit"};

// Entries must be lower case, with their dot, because Contains compares them exactly with an
// extension that was already lower-cased.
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

bool IsSeparator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

// The lists ask this of every row: the helpers below view the path and build no strings.
bool EqualsLowered(std::u16string_view text, std::u16string_view lower) {
  // Lower-casing goes unit by unit and keeps the length, so texts of different length cannot
  // match.
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (LowerUnit(text[i]) != lower[i]) return false;
  return true;
}

template <size_t N>
bool Contains(const std::u16string_view (&table)[N], std::u16string_view lowerExtension) {
  return std::find(std::begin(table), std::end(table), lowerExtension) != std::end(table);
}

// No extension of the tables is longer.
using ExtensionBuffer = std::array<char16_t, 8>;

// From the path's last ".", lower-cased into `buffer`; empty when there is none, or one too long to be known.
std::u16string_view LowerExtension(std::u16string_view path, ExtensionBuffer& buffer) {
  const size_t dot = path.rfind(u'.');
  // The 8 units include the dot. Raise the buffer size before adding a longer extension to a
  // table, or it would never be found.
  if (dot == std::u16string_view::npos || path.size() - dot > buffer.size()) return {};
  const std::u16string_view extension = path.substr(dot);
  for (size_t i = 0; i < extension.size(); ++i) buffer[i] = LowerUnit(extension[i]);
  // The view points into the caller's buffer, which must live as long as the result is used.
  return {buffer.data(), extension.size()};
}

// The last name of the path, trailing separators left out.
std::u16string_view EntryName(std::u16string_view path) {
  // "\pics\a.jpg\" gives "a.jpg"; a path of separators only gives an empty name.
  size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return path.substr(start, end - start);
}

}  // namespace

bool IsSpecialDeposit(std::u16string_view path) {
  // The root needs its own test, since its entry name is empty.
  if (path == u"\\") return true;
  const std::u16string_view name = EntryName(path);
  for (std::u16string_view special : kSpecialNames)
    if (EqualsLowered(name, special)) return true;
  return false;
}

MediaKind MediaKindOf(std::u16string_view path) {
  ExtensionBuffer buffer;
  const std::u16string_view extension = LowerExtension(path, buffer);
  // A dot in a folder name does no harm: "\a.b\c" yields ".b\c", which no table holds, so it ends
  // as kKindOther too.
  if (extension.empty()) return kKindOther;
  if (Contains(kPictureExtensions, extension)) return kKindPicture;
  if (Contains(kVideoExtensions, extension)) return kKindVideo;
  if (Contains(kAudioExtensions, extension)) return kKindAudio;
  if (extension == u".xmp") return kKindXmp;
  if (extension == u".psd") return kKindPsd;
  return kKindOther;
}

bool IsShownKind(std::u16string_view path, const ShowKinds& showKinds) {
  // Must come before the kind: ".deposit" is in no table, so these would count as kKindOther,
  // which is shown by default. Tag and category deposits do follow that setting.
  if (EqualsLowered(EntryName(path), kItemDetailDeposit)) return false;
  return showKinds[MediaKindOf(path)] != 0;
}

bool IsPictureExtension(std::u16string_view path) {
  ExtensionBuffer buffer;
  // A path without a usable extension gives an empty view, which is in no table, so the answer is
  // false.
  return Contains(kPictureExtensions, LowerExtension(path, buffer));
}

bool IsVideoExtension(std::u16string_view path) {
  ExtensionBuffer buffer;
  return Contains(kVideoExtensions, LowerExtension(path, buffer));
}
