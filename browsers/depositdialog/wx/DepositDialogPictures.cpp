/*
 * Makes a bitmap of exactly the cell's size for a list entry. Three sources are tried in turn: the
 * stored bytes, the default picture from the resources, and a blank image, so a missing resource
 * still gives a picture of the right size. Whichever is found is then fitted into the cell.
 */
#include "browsers/depositdialog/wx/DepositDialogPictures.h"

#include <algorithm>

#include <wx/image.h>

#include "browsers/views/ListPictureDecoder.h"
#include "platform/wx/ImageBuilder.h"

namespace {

constexpr uint16_t kDefaultThumbnail = 424;
constexpr uint16_t kDefaultIcon = 425;
constexpr uint16_t kFolderThumbnail = 505;
constexpr uint16_t kFolderIcons = 176;  // a strip of 16-pixel folder images, the closed one first

// The smaller ratio keeps the proportions: 128 x 64 in a 32 x 24 cell scales by 0.25 to 32 x 16
// and is placed at (0, 4).
wxBitmap IntoCell(wxImage image, int width, int height) {
  if (image.GetWidth() > width || image.GetHeight() > height) {
    const double scale = std::min(double(width) / image.GetWidth(), double(height) / image.GetHeight());
    // A long, thin picture could round down to a side of 0, which no image may have.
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
  // A strip that failed to load goes back as it is, for the caller's IsOk test.
  return strip.IsOk() && strip.GetWidth() >= 16 ? strip.GetSubImage(wxRect(0, 0, 16, strip.GetHeight())) : strip;
}

}  // namespace

wxBitmap DepositCellPicture(const std::vector<uint8_t>& bytes, int32_t thumbnailFormat, bool icon, bool folder,
                            int width, int height) {
  const wxBitmap stored = DecodeListPicture(bytes, thumbnailFormat, width, height);
  wxImage image = stored.IsOk() ? stored.ConvertToImage() : DefaultPicture(icon, folder);
  if (!image.IsOk()) image = wxImage(width, height);
  return IntoCell(std::move(image), width, height);
}
