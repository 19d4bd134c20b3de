#include "engine/details/Thumbnail.h"

#include <algorithm>

#include "imaging/Expand.h"
#include "imaging/IncreaseBpp.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/PictureRows.h"
#include "imaging/Resample.h"
#include "imaging/ShrinkingRows.h"

namespace {

constexpr uint32_t kFormatIdJpeg = 1;
constexpr uint32_t kFormatIdPng = 2;

// The size a picture of width x height takes inside the thumbnail: scaled down to fit, never up, each side at
// least one pixel. Whole-number arithmetic keeps e.g. 1000 x 200 at exactly 320 x 64.
PictureSize FitSize(uint32_t width, uint32_t height) {
  if (width <= kThumbnailWidth && height <= kThumbnailHeight) return {width, height};
  uint64_t w, h;
  if (uint64_t(height) * 4 >= uint64_t(width) * 3) {  // limited by the height
    h = kThumbnailHeight;
    w = uint64_t(width) * kThumbnailHeight / height;
  } else {
    w = kThumbnailWidth;
    h = uint64_t(height) * kThumbnailWidth / width;
  }
  return {uint32_t(std::clamp<uint64_t>(w, 1, kThumbnailWidth)), uint32_t(std::clamp<uint64_t>(h, 1, kThumbnailHeight))};
}

}  // namespace

bool MakeThumbnail(const uint8_t* data, size_t size, int pictureType, uint32_t thumbnailFormat,
                   std::vector<uint8_t>& out) {
  out.clear();
  if (pictureType == 0 || data == nullptr || size == 0) return false;
  if (thumbnailFormat != kFormatIdJpeg && thumbnailFormat != kFormatIdPng) return false;

  // Decoders that can shrink while decoding (JPEG by its block transform, which averages) stop at the
  // thumbnail's size, so a large photo never decodes whole.
  DecodeOptions options;
  options.minWidth = kThumbnailWidth;
  options.minHeight = kThumbnailHeight;
  options.maxBytes = kPreviewMaxBytes;
  CPicture picture;
  PictureSize stored;
  if (!DecodePicture(pictureType, data, size, picture, options, &stored)) {
    // Too large to hold whole at the thumbnails' ceiling, a picture that decodes by rows is shrunk as they come.
    if (!CanDecodeRows(pictureType, data, size)) return false;
    CShrinkingRowSink rows(kThumbnailWidth, kThumbnailHeight);
    if (!DecodePictureRows(pictureType, data, size, rows, options)) return false;
    picture = std::move(rows.Picture());
    stored = rows.SourceSize();
  }

  const PictureSize fit = FitSize(stored.width, stored.height);
  if (fit.width != picture.GetWidth() || fit.height != picture.GetHeight()) {
    if (!ResamplePicture(picture, fit.width, fit.height)) return false;
  }
  // Indexed pictures become true colour, so the background is exactly its colour.
  if (picture.IsIndexed() && !IncreaseBpp(picture, picture.HasAlpha() ? 32 : 24)) return false;
  const uint32_t left = (kThumbnailWidth - fit.width) / 2, top = (kThumbnailHeight - fit.height) / 2;
  if (!ExpandPicture(picture, left, top, kThumbnailWidth - fit.width - left, kThumbnailHeight - fit.height - top,
                     RgbQuad::FromRgb(kThumbnailBackground)))
    return false;

  EncodeOptions encode;
  encode.jpegQuality = 90;
  return EncodePicture(picture, thumbnailFormat == kFormatIdJpeg ? kFormatJpeg : kFormatPng, out, encode);
}
