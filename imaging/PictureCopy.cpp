#include "imaging/PictureCopy.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kCopyPiece = size_t(1) << 20;
}  // namespace

void CopyPictureSettings(const CPicture& from, CPicture& to) {
  to.SetType(from.GetType());
  to.SetResolution(from.GetXDpi(), from.GetYDpi());
  to.SetTransparentIndex(from.GetTransparentIndex());
  to.SetBackgroundColor(from.GetBackgroundColor());
  to.SetJpegQuality(from.GetJpegQuality());
  for (int format = 0; format < 32; ++format) to.SetCodecOption(format, from.GetCodecOption(format));
  to.SetSelectionBox(from.GetSelectionBox());
  to.SetCurrentFrame(from.GetCurrentFrame());
  to.SetFrameDelay(from.GetFrameDelay());
}

bool CopyPixelsInPieces(const CPicture& from, CPicture& to, const std::function<bool()>& stop) {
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
  CopyPictureSettings(from, to);
  to.Palette() = from.Palette();
  to.Frames() = from.Frames();
  to.RawSegments() = from.RawSegments();
  return true;
}
