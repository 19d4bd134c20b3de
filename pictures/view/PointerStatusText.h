#pragma once
// The status text of the pixel under the pointer: "x: 3 y: 4  idx: 0  RGBA: (255, 0, 0, 0)", or a single space
// outside the picture. The alpha is the pixel's own in 32-bit pictures, its palette entry's in indexed ones,
// else 0.
#include <string>

#include "imaging/Picture.h"
#include "imaging/PictureSelection.h"

std::string PointerStatusText(const CPicture& picture, const PicturePoint& pixel);
