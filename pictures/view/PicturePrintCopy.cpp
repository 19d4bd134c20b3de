/*
 * Cuts a copy of the picture down to its selection, drops the mask, then flattens transparency
 * through the palette of an indexed picture or with AlphaStrip on a 32-bit one.
 */
#include "pictures/view/PicturePrintCopy.h"

#include "imaging/PictureColors.h"
#include "imaging/PictureGeometry.h"
#include "imaging/PictureSelection.h"

CPicture PrintCopy(const CPicture& picture, const PictureViewSelection& selection) {
  if (!picture.IsValid()) return {};
  CPicture copy(picture);
  copy.Frames().clear();
  if (copy.HasSelection()) {
    RectangleCrop crop;
    bool cropped = false;
    if (selection.rectangle && selection.points.size() == 5 && RectangleCropFromPoints(selection.points, crop))
      cropped = CropRotatedRectangle(copy, crop.x, crop.y, crop.width, crop.height, crop.radians);
    // The mask's box also serves when the points give no rectangle or the rotated crop fails.
    if (!cropped) {
      const PictureBox box = copy.GetSelectionBox();
      if (!box.IsEmpty()) CropPicture(copy, box.left, box.top, box.right, box.bottom);
    }
    copy.SelectionDelete();
  }
  const RgbQuad white{255, 255, 255, 255};
  if (copy.IsIndexed()) {
    for (RgbQuad& entry : copy.Palette()) {
      // Rounded blend: black at alpha 128 becomes (0 + 255 * 127 + 127) / 255 = 127.
      auto onWhite = [&](uint8_t c) { return uint8_t((c * entry.alpha + 255 * (255 - entry.alpha) + 127) / 255); };
      entry = RgbQuad{onWhite(entry.blue), onWhite(entry.green), onWhite(entry.red), 255};
    }
    copy.SetTransparentIndex(-1);
  } else if (copy.GetBpp() == 32) {
    copy.SetBackgroundColor(white);
    AlphaStrip(copy);
  }
  return copy;
}
