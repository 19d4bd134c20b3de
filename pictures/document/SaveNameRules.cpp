/*
 * Settles save names from two inputs, the path or title and the picture type's writable flag in
 * the image type table. The same flag decides whether Save must ask for a name and which extension
 * is proposed.
 */
#include "pictures/document/SaveNameRules.h"

#include "app/helpers/MediaKinds.h"
#include "imaging/ImageTypeTable.h"

namespace {

bool IsWritableType(int pictureType) {
  for (const ImageTypeInfo& row : ImageTypeTable)
    if (row.type == pictureType) return row.writable != 0;
  return false;
}

// Everything from the last "." of the last path component cut off.
std::u16string_view WithoutExtension(std::u16string_view path) {
  const size_t dot = path.find_last_of(u'.');
  const size_t separator = path.find_last_of(u"\\/");
  // A dot before the last separator belongs to a folder: "\a.b\pic" has its dot at 2 and separator
  // at 4, so it stays whole.
  if (dot == std::u16string_view::npos || (separator != std::u16string_view::npos && dot < separator)) return path;
  return path.substr(0, dot);
}

}  // namespace

bool IsRefusedSaveName(std::u16string_view path) { return IsSpecialDeposit(path); }

bool SaveNeedsName(std::u16string_view path, int pictureType) { return path.empty() || !IsWritableType(pictureType); }

std::u16string SaveExtensionFor(int pictureType) {
  return IsWritableType(pictureType) ? GetImageTypeExtension(pictureType) : std::u16string(u".png");
}

std::u16string ProposeSaveName(std::u16string_view depositPath, std::u16string_view title, int pictureType) {
  std::u16string name(WithoutExtension(depositPath));
  if (name.empty()) {
    name = WithoutExtension(title);
    // Only the title is tested for these characters, because a deposit path rightly contains
    // separators.
    if (name.empty() || name.find_first_of(u"#%;/\\") != std::u16string::npos) name = u"UntitledImage";
  }
  return name + SaveExtensionFor(pictureType);
}
