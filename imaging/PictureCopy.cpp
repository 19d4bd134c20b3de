/*
 * Copies pictures piece by piece and carries settings, frames and metadata segments around
 * operations that build a new picture. CopyPictureInPieces makes the target first, fills its
 * pixels under the control of `stop`, and adds the remaining parts only after that. CPictureKeep
 * takes the frame and segment lists out of the picture when made and moves them back in Restore,
 * so Restore works once per object.
 */
#include "imaging/PictureCopy.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "imaging/ExifGeometry.h"

namespace {
constexpr size_t kCopyPiece = size_t(1) << 20;
}  // namespace

void CopyPictureSettings(const CPicture& from, CPicture& to) {
  to.SetType(from.GetType());
  to.CopyResolution(from);
  to.SetTransparentIndex(from.GetTransparentIndex());
  to.SetBackgroundColor(from.GetBackgroundColor());
  to.SetJpegQuality(from.GetJpegQuality());
  for (int format = 0; format < 32; ++format) to.SetCodecOption(format, from.GetCodecOption(format));
  to.SetSelectionBox(from.GetSelectionBox());
  to.SetCurrentFrame(from.GetCurrentFrame());
  to.SetFrameDelay(from.GetFrameDelay());
}

bool CopyPixelsInPieces(const CPicture& from, CPicture& to, const std::function<bool()>& stop) {
  // `stop` is asked before each piece. A picture of 2.5 MiB takes three pieces, the last one cut
  // to 0.5 MiB.
  for (size_t at = 0; at < from.GetBitsSize(); at += kCopyPiece) {
    if (stop()) return false;
    std::memcpy(to.GetBits() + at, from.GetBits() + at, std::min(kCopyPiece, from.GetBitsSize() - at));
  }
  return true;
}

bool CopyPictureInPieces(const CPicture& from, CPicture& to, const std::function<bool()>& stop) {
  to.Destroy();
  if (!from.IsValid()) {
    to = from;
    return true;
  }
  // The piece loop uses the byte count of `from` for both pictures, so a different size would
  // write out of bounds.
  if (stop() || !to.Create(from.GetWidth(), from.GetHeight(), from.GetBpp()) || to.GetBitsSize() != from.GetBitsSize()) {
    to.Destroy();
    return false;
  }
  if (!CopyPixelsInPieces(from, to, stop)) {
    to.Destroy();
    return false;
  }
  if (from.HasSelection() && to.SelectionCreate())
    std::memcpy(to.SelectionMask(), from.SelectionMask(), size_t(from.GetWidth()) * from.GetHeight());
  // Settings follow SelectionCreate so that the selection box left in `to` is the one from `from`.
  CopyPictureSettings(from, to);
  to.Palette() = from.Palette();
  to.Frames() = from.Frames();
  to.RawSegments() = from.RawSegments();
  return true;
}

CPictureKeep::CPictureKeep(CPicture& picture)
    : frames_(std::move(picture.Frames())), segments_(std::move(picture.RawSegments())),
      width_(picture.GetWidth()), height_(picture.GetHeight()) {
  // A moved-from vector is not guaranteed to be empty, hence the explicit clear.
  picture.Frames().clear();
  picture.RawSegments().clear();
  CopyPictureSettings(picture, settings_);
}

// The transparent index and selection box are not put back; they stay as the operation left them.
void CPictureKeep::Restore(CPicture& picture, bool turned) {
  picture.SetType(settings_.GetType());
  picture.CopyResolution(settings_);
  picture.SetBackgroundColor(settings_.GetBackgroundColor());
  picture.SetJpegQuality(settings_.GetJpegQuality());
  for (int format = 0; format < 32; ++format) picture.SetCodecOption(format, settings_.GetCodecOption(format));
  picture.SetCurrentFrame(settings_.GetCurrentFrame());
  picture.SetFrameDelay(settings_.GetFrameDelay());
  picture.Frames() = std::move(frames_);
  picture.RawSegments() = std::move(segments_);
  if (picture.IsValid() && (turned || picture.GetWidth() != width_ || picture.GetHeight() != height_))
    UpdateExifGeometry(picture.RawSegments(), picture.GetWidth(), picture.GetHeight(), turned);
}

void StoreCurrentFrame(CPicture& picture) {
  const uint32_t current = picture.GetCurrentFrame();
  if (picture.GetFrameCount() < 2 || current >= picture.GetFrameCount() || !picture.IsValid()) return;
  // The delay comes from the list entry, not from the picture itself.
  const uint32_t delay = picture.Frames()[current].GetFrameDelay();
  // The lists are taken out while `shown` is copied; otherwise the new frame would hold a copy of
  // all the frames.
  std::vector<CPicture> frames = std::move(picture.Frames());
  std::vector<RawSegment> segments = std::move(picture.RawSegments());
  picture.Frames().clear();
  picture.RawSegments().clear();
  CPicture shown = picture;
  picture.Frames() = std::move(frames);
  picture.RawSegments() = std::move(segments);
  shown.SelectionDelete();
  shown.SetFrameDelay(delay);
  picture.Frames()[current] = std::move(shown);
}
