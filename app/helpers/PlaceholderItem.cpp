/*
 * Makes an item record that carries a name, fixed attributes and stock pictures. EncodedBitmap
 * loads a bitmap resource, scales it and encodes it, once for the thumbnail and once for the icon,
 * both in the same format.
 */
#include "app/helpers/PlaceholderItem.h"

#include <vector>

#include "engine/details/Thumbnail.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "platform/DibImage.h"
#include "platform/LanguageLibrary.h"
#include "resources/resource.h"

namespace {

constexpr uint8_t kPlaceholderAttributes = 0x40;
constexpr uint32_t kIconSide = 16;

// The bitmap resource scaled to width x height by the nearest pixel and encoded; empty on any failure.
std::vector<uint8_t> EncodedBitmap(uint16_t bitmapId, uint32_t width, uint32_t height, int format) {
  std::vector<uint8_t> bytes, out;
  DibImage dib;
  if (!LoadResourceData(kResourceBitmap, bitmapId, bytes) || !DecodeBitmapResource(bytes, dib) || dib.width == 0 ||
      dib.height == 0)
    return out;
  CPicture picture;
  // A fourth channel is kept only when the resource has alpha.
  const uint32_t bpp = dib.hasAlpha ? 32 : 24;
  if (!picture.Create(width, height, bpp)) return out;
  const size_t pixel = bpp / 8;
  for (uint32_t y = 0; y < height; ++y) {
    // Maps each target row to a source row by proportion: from 32 rows to 16, row 5 reads row 10.
    // The 64-bit product cannot overflow, and the result stays below dib.height.
    const uint8_t* source = dib.rgba.data() + size_t(uint64_t(y) * dib.height / height) * dib.width * 4;
    uint8_t* row = picture.GetRow(y);
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* s = source + size_t(uint64_t(x) * dib.width / width) * 4;
      uint8_t* d = row + x * pixel;
      // The source holds red first and the picture blue first, so the two are swapped.
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      if (pixel == 4) d[3] = s[3];
    }
  }
  EncodePicture(picture, format, out);
  return out;
}

}  // namespace

std::unique_ptr<ItemDetailRecord> MakePlaceholderItemRecord(int32_t thumbnailFormat, std::u16string_view name) {
  auto record = std::make_unique<ItemDetailRecord>();
  record->SetName(name);
  record->SetAttributes(kPlaceholderAttributes);
  // Any setting other than JPEG gives PNG.
  const int format = thumbnailFormat == kThumbnailJpeg ? kFormatJpeg : kFormatPng;
  const std::vector<uint8_t> thumbnail =
      EncodedBitmap(IDB_PLACEHOLDER_THUMBNAIL, kThumbnailWidth, kThumbnailHeight, format);
  const std::vector<uint8_t> icon = EncodedBitmap(IDB_SUBCATEGORY_ICON, kIconSide, kIconSide, format);
  // A bitmap that could not be made is passed with size 0, and the record is still returned.
  record->SetThumbnail(thumbnail.data(), static_cast<uint32_t>(thumbnail.size()));
  record->SetIcon(icon.data(), static_cast<uint32_t>(icon.size()));
  return record;
}
