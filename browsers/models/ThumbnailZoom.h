#pragma once
// The thumbnail zoom of a list: thumbnails of (32 x factor) x (24 x factor) pixels, factor 1 to 10, one
// factor per list. Only the deposit list's factor is kept in "Options"/"ViewZoomFactor".
#include "browsers/models/ListViewMode.h"

inline constexpr int kMinZoom = 1, kMaxZoom = 10;
inline constexpr int kZoomCellWidth = 32, kZoomCellHeight = 24;

// A stored or computed factor brought into 1..10.
int ClampZoom(long factor);

enum class ZoomAction { kIn, kOut };

struct ZoomOutcome {
  int factor;          // the list's factor afterwards
  bool writeSetting;   // "ViewZoomFactor" is written with it
  bool broadcast;      // the list refills with the new size
};

// Zooming only works in Large Thumb mode; there it writes and broadcasts even when the factor stays at a limit.
// `keepsSetting` is true for the list whose factor the setting holds.
ZoomOutcome ApplyZoom(int factor, ListViewMode mode, ZoomAction action, bool keepsSetting);
