#pragma once
// How every picture view lays out its picture: at the document's zoom, stretched to the client area, or fitted
// and centred.
#include <cstdint>

enum PictureViewMode : int32_t {
  kViewNormal = 1,
  kViewStretch = 2,
  kViewZoomExtent = 4,
};
