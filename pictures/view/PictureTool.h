#pragma once
// The mouse tool of a picture document's views. The numbers are the command-level values the document keeps.
#include <cstdint>

enum PictureTool : int32_t {
  kToolNone = 0,
  kToolMove = 1,
  kToolSelect = 2,
  kToolZoom = 3,
  kToolTracker = 5,
};
