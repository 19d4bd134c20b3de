/*
 * Steps a list's zoom factor by one and tells the caller what must follow.
 */
#include "browsers/models/ThumbnailZoom.h"

#include <algorithm>

int ClampZoom(long factor) { return int(std::clamp<long>(factor, kMinZoom, kMaxZoom)); }

ZoomOutcome ApplyZoom(int factor, ListViewMode mode, ZoomAction action, bool keepsSetting) {
  factor = ClampZoom(factor);
  if (mode != ListViewMode::kLargeThumb) return {factor, false, false};
  // Zooming in from 10 gives 11, clamped back to 10.
  factor = ClampZoom(action == ZoomAction::kIn ? factor + 1 : factor - 1);
  return {factor, keepsSetting, true};
}
