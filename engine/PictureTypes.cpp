/*
 * Finds a picture type from a file name alone, by looking up its extension in a fixed table; the
 * file's content plays no part.
 */
#include "engine/PictureTypes.h"

#include "engine/WideString.h"
#include "imaging/PictureFormat.h"

namespace {

struct ExtensionType {
  std::u16string_view extension;
  int type;
};

// Entries must be lower case and include the dot, since the name's extension is lowered and then
// compared whole. Several extensions may share a type: ".emf" gives kFormatWmf, just as ".wmf"
// does.
constexpr ExtensionType kExtensionTypes[] = {
    {u".bmp", kFormatBmp},  {u".gif", kFormatGif},  {u".jpg", kFormatJpeg}, {u".jpeg", kFormatJpeg},
    {u".png", kFormatPng},  {u".ico", kFormatIco},  {u".cur", kFormatIco},  {u".tif", kFormatTiff},
    {u".tiff", kFormatTiff}, {u".tga", kFormatTga}, {u".pcx", kFormatPcx},  {u".wbmp", kFormatWbmp},
    {u".wmf", kFormatWmf},  {u".emf", kFormatWmf},  {u".jp2", kFormatJp2},  {u".j2k", kFormatJp2},
    {u".jpc", kFormatJpc},  {u".j2c", kFormatJpc},  {u".pgx", kFormatPgx},  {u".pnm", kFormatPnm},
    {u".pgm", kFormatPnm},  {u".ppm", kFormatPnm},  {u".ras", kFormatRas},  {u".mng", kFormatMng},
    {u".jng", kFormatMng},  {u".ska", kFormatSka},  {u".raw", kFormatRaw},  {u".nef", kFormatRaw},
    {u".crw", kFormatRaw},  {u".cr2", kFormatRaw},  {u".mrw", kFormatRaw},  {u".raf", kFormatRaw},
    {u".erf", kFormatRaw},  {u".3fr", kFormatRaw},  {u".dcr", kFormatRaw},  {u".dng", kFormatRaw},
    {u".pef", kFormatRaw},  {u".x3f", kFormatRaw},  {u".arw", kFormatRaw},  {u".sr2", kFormatRaw},
    {u".mef", kFormatRaw},  {u".orf", kFormatRaw},
};

}  // namespace

int ImageTypeFromExtension(std::u16string_view name) {
  // Only the file name's own extension counts: a dot in a folder name is no extension.
  const std::u16string extension = ToLower(FileExtension(FileNamePart(name)));
  // "Photo.JPG" is looked up as ".jpg" and gives kFormatJpeg. An extension not in the table falls
  // through to 0.
  for (const ExtensionType& entry : kExtensionTypes)
    if (entry.extension == extension) return entry.type;
  return 0;
}
