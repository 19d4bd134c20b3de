/*
 * Answers questions about picture files from their names alone, using two constant tables.
 * ImageTypeTable has one row per file-dialog entry and gives the readable flag, the dialog filter
 * and a format's first extension; kExtensionFormats maps a single extension straight to a format
 * id. Both path lookups go through LowerExtension first, so they compare lower-case text with its
 * leading dot. Neither table is derived from the other, so a new extension has to be entered in
 * both.
 */
#include "imaging/ImageTypeTable.h"

#include <algorithm>

#include "imaging/PictureFormat.h"

// Row order matters: searches take the first match, and the filter lists rows in this order.
// "*.png" stands in both the PNG and the MNG row, so a PNG path stops at the former. The empty
// first row matches no path because its list holds no entry.
const ImageTypeInfo ImageTypeTable[kImageTypeCount] = {
    {-1, 0, 0, u"", u""},
    {kFormatBmp, 1, 1, u"BMP files", u"*.bmp"},
    {kFormatGif, 1, 1, u"GIF files", u"*.gif"},
    {kFormatJpeg, 1, 1, u"JPG files", u"*.jpg;*.jpeg"},
    {kFormatPng, 1, 1, u"PNG files", u"*.png"},
    {kFormatMng, 1, 1, u"MNG files", u"*.mng;*.jng;*.png"},
    {kFormatIco, 1, 1, u"ICO CUR files", u"*.ico;*.cur"},
    {kFormatTiff, 1, 1, u"TIF files", u"*.tif;*.tiff"},
    {kFormatTga, 1, 1, u"TGA files", u"*.tga"},
    {kFormatPcx, 1, 1, u"PCX files", u"*.pcx"},
    {kFormatWbmp, 1, 1, u"WBMP files", u"*.wbmp"},
    {kFormatWmf, 1, 0, u"WMF EMF files", u"*.wmf;*.emf"},
    {kFormatJp2, 1, 1, u"JP2 files", u"*.j2k;*.jp2"},
    {kFormatJpc, 1, 1, u"JPC files", u"*.j2c;*.jpc"},
    {kFormatPgx, 1, 1, u"PGX files", u"*.pgx"},
    {kFormatRas, 1, 1, u"RAS files", u"*.ras"},
    {kFormatPnm, 1, 1, u"PNM files", u"*.pnm;*.pgm;*.ppm"},
    {kFormatSka, 1, 1, u"SKA files", u"*.ska"},
    {kFormatRaw, 1, 0, u"RAW files",
     u"*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf"},
};

namespace {

struct ExtensionFormat {
  std::u16string_view extension;
  int format;
};

// Entries must be lower case with the dot, since they are compared directly with LowerExtension's
// result.
constexpr ExtensionFormat kExtensionFormats[] = {
    {u".bmp", kFormatBmp},   {u".gif", kFormatGif},  {u".jpg", kFormatJpeg}, {u".jpeg", kFormatJpeg},
    {u".png", kFormatPng},   {u".ico", kFormatIco},  {u".cur", kFormatIco},  {u".tif", kFormatTiff},
    {u".tiff", kFormatTiff}, {u".tga", kFormatTga},  {u".pcx", kFormatPcx},  {u".wbmp", kFormatWbmp},
    {u".wmf", kFormatWmf},   {u".emf", kFormatWmf},  {u".jp2", kFormatJp2},  {u".j2k", kFormatJp2},
    {u".jpc", kFormatJpc},   {u".j2c", kFormatJpc},  {u".pgx", kFormatPgx},  {u".pnm", kFormatPnm},
    {u".pgm", kFormatPnm},   {u".ppm", kFormatPnm},  {u".ras", kFormatRas},  {u".mng", kFormatMng},
    {u".jng", kFormatMng},   {u".ska", kFormatSka},  {u".raw", kFormatRaw},  {u".nef", kFormatRaw},
    {u".crw", kFormatRaw},   {u".cr2", kFormatRaw},  {u".mrw", kFormatRaw},  {u".raf", kFormatRaw},
    {u".erf", kFormatRaw},   {u".3fr", kFormatRaw},  {u".dcr", kFormatRaw},  {u".dng", kFormatRaw},
    {u".pef", kFormatRaw},   {u".x3f", kFormatRaw},  {u".arw", kFormatRaw},  {u".sr2", kFormatRaw},
    {u".mef", kFormatRaw},   {u".orf", kFormatRaw},
};

// ".jpg" of "C:\a.b\Photo.JPG"; empty when the last path component has no dot.
std::u16string LowerExtension(std::u16string_view path) {
  // The path is cut at the last separator first, so a dot in a folder name is not taken for an
  // extension: "C:\a.b\Photo" gives an empty result.
  const size_t slash = path.find_last_of(u"\\/");
  const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  std::u16string extension(name.substr(dot));
  // Only A to Z are folded, which keeps the result independent of the locale.
  for (char16_t& c : extension)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return extension;
}

// Whether "*.jpg;*.jpeg" lists ".jpg" as one of its entries.
bool ListsExtension(std::u16string_view list, std::u16string_view extension) {
  // Looking for ".jpeg" in "*.jpg;*.jpeg": the first entry ends at 5 and gives ".jpg", six
  // characters are dropped, and the rest gives ".jpeg", a match.
  while (!list.empty()) {
    const size_t end = std::min(list.find(u';'), list.size());
    std::u16string_view entry = list.substr(0, end);
    if (!entry.empty() && entry.front() == u'*') entry.remove_prefix(1);
    if (entry == extension) return true;
    // The last entry has no semicolon after it, so end + 1 would pass the end of the view; the
    // minimum empties the list and ends the loop.
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return false;
}

}  // namespace

int GetImageTypeFromPath(std::u16string_view path) {
  const std::u16string extension = LowerExtension(path);
  // A dot alone names no type.
  if (extension.size() < 2) return 0;
  for (const ImageTypeInfo& row : ImageTypeTable)
    if (ListsExtension(row.extensions, extension)) return row.readable;
  return 0;
}

// The NULs are part of the string, so callers must go by its length and not treat it as a C
// string. The string's own terminator after the last one forms the double NUL that closes a
// Windows filter list.
std::u16string BuildImageFileFilter() {
  std::u16string filter;
  for (const ImageTypeInfo& row : ImageTypeTable) {
    if (!row.readable) continue;
    filter.append(row.description).push_back(u'\0');
    filter.append(row.extensions).push_back(u'\0');
  }
  return filter;
}

std::u16string GetImageTypeExtension(int format) {
  for (const ImageTypeInfo& row : ImageTypeTable) {
    if (row.type != format) continue;
    // Without a semicolon find gives npos, and substr then takes the whole list.
    std::u16string_view first = row.extensions.substr(0, row.extensions.find(u';'));
    if (!first.empty() && first.front() == u'*') first.remove_prefix(1);
    return std::u16string(first);
  }
  return {};
}

int GetPictureFormatFromPath(std::u16string_view path) {
  const std::u16string extension = LowerExtension(path);
  for (const ExtensionFormat& entry : kExtensionFormats)
    if (entry.extension == extension) return entry.format;
  return 0;
}
