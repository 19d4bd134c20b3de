#include "browsers/depositdialog/wx/DepositDialogPictures.h"

#include <algorithm>

#include <wx/image.h>

#include "engine/ItemDetails.h"
#include "imaging/IncreaseBpp.h"
#include "imaging/Picture.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "platform/wx/ImageBuilder.h"

namespace {

constexpr uint16_t kDefaultThumbnail = 424;
constexpr uint16_t kDefaultIcon = 425;
constexpr uint16_t kFolderThumbnail = 505;
constexpr uint16_t kFolderIcons = 176;  // a strip of 16-pixel folder images, the closed one first
// Stored thumbnails are at most 320 x 240; anything claiming far more is not one of ours.
constexpr uint64_t kMaxStoredPixels = 4096ull * 4096ull;

int FormatOf(const std::vector<uint8_t>& bytes, int32_t thumbnailFormat) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return kFormatJpeg;
  if (bytes.size() >= 2 && bytes[0] == 0x89 && bytes[1] == 0x50) return kFormatPng;
  return thumbnailFormat == kThumbnailJpeg ? kFormatJpeg : kFormatPng;
}

wxImage ToImage(CPicture& picture) {
  if (picture.GetBpp() < 24 && !IncreaseBpp(picture, 24)) return wxImage();
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  const bool alpha = picture.GetBpp() == 32;
  wxImage image(int(width), int(height), false);
  if (alpha) image.SetAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* a = alpha ? image.GetAlpha() : nullptr;
  const uint32_t step = picture.GetBpp() / 8;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = picture.GetRow(y);
    for (uint32_t x = 0; x < width; ++x, row += step) {
      *rgb++ = row[2];
      *rgb++ = row[1];
      *rgb++ = row[0];
      if (a) *a++ = row[3];
    }
  }
  return image;
}

wxImage Decode(const std::vector<uint8_t>& bytes, int32_t thumbnailFormat) {
  if (bytes.empty()) return wxImage();
  CPicture picture;
  DecodeOptions options;
  options.maxPixels = kMaxStoredPixels;
  if (!DecodePicture(FormatOf(bytes, thumbnailFormat), bytes.data(), bytes.size(), picture, options))
    return wxImage();
  return ToImage(picture);
}

wxBitmap IntoCell(wxImage image, int width, int height) {
  if (image.GetWidth() > width || image.GetHeight() > height) {
    const double scale = std::min(double(width) / image.GetWidth(), double(height) / image.GetHeight());
    image.Rescale(std::max(1, int(image.GetWidth() * scale)), std::max(1, int(image.GetHeight() * scale)),
                  wxIMAGE_QUALITY_BILINEAR);
  }
  const wxPoint at((width - image.GetWidth()) / 2, (height - image.GetHeight()) / 2);
  image.Resize(wxSize(width, height), at, 255, 255, 255);
  return wxBitmap(image);
}

wxImage DefaultPicture(bool icon, bool folder) {
  if (!folder) return LoadResImage(icon ? kDefaultIcon : kDefaultThumbnail);
  if (!icon) return LoadResImage(kFolderThumbnail);
  wxImage strip = LoadResImage(kFolderIcons, true);
  return strip.IsOk() && strip.GetWidth() >= 16 ? strip.GetSubImage(wxRect(0, 0, 16, strip.GetHeight())) : strip;
}

}  // namespace

wxBitmap DepositCellPicture(const std::vector<uint8_t>& bytes, int32_t thumbnailFormat, bool icon, bool folder,
                            int width, int height) {
  wxImage image = Decode(bytes, thumbnailFormat);
  if (!image.IsOk()) image = DefaultPicture(icon, folder);
  if (!image.IsOk()) image = wxImage(width, height);
  return IntoCell(std::move(image), width, height);
}
