// Drawn pictures for commands and kinds that the icon theme has no picture for, and the small badges that
// turn a theme picture into a related command (a plus for "new", a magnifier for "find", ...).
#pragma once

#include <string>

#include "tools/makepictures/Image.h"

// Draws the named glyph over img, scaled so that 16 design units span the image's width.
// False when there is no glyph of that name.
bool DrawGlyph(const std::string& name, Image& img);
// Draws the named badge in the bottom-right corner of img.
bool DrawBadge(const std::string& name, Image& img);

// Large drawn pictures: the default thumbnails (320 x 240) and overlays.
bool DrawThumbnail(const std::string& name, Image& img);

// The standard colours of the icon theme, so that drawn glyphs sit well beside theme pictures.
namespace tango {
constexpr Rgba kButter1{252, 233, 79, 255}, kButter2{237, 212, 0, 255}, kButter3{196, 160, 0, 255};
constexpr Rgba kOrange1{252, 175, 62, 255}, kOrange2{245, 121, 0, 255}, kOrange3{206, 92, 0, 255};
constexpr Rgba kChoc1{233, 185, 110, 255}, kChoc2{193, 125, 17, 255}, kChoc3{143, 89, 2, 255};
constexpr Rgba kGreen1{138, 226, 52, 255}, kGreen2{115, 210, 22, 255}, kGreen3{78, 154, 6, 255};
constexpr Rgba kBlue1{114, 159, 207, 255}, kBlue2{52, 101, 164, 255}, kBlue3{32, 74, 135, 255};
constexpr Rgba kPlum1{173, 127, 168, 255}, kPlum2{117, 80, 123, 255}, kPlum3{92, 53, 102, 255};
constexpr Rgba kRed1{239, 41, 41, 255}, kRed2{204, 0, 0, 255}, kRed3{164, 0, 0, 255};
constexpr Rgba kAlu1{238, 238, 236, 255}, kAlu2{211, 215, 207, 255}, kAlu3{186, 189, 182, 255};
constexpr Rgba kAlu4{136, 138, 133, 255}, kAlu5{85, 87, 83, 255}, kAlu6{46, 52, 54, 255};
constexpr Rgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};
}  // namespace tango

// The mouse cursors, 32 x 32: black outlines around white shapes, drawn around the hot spot (hx, hy).
bool DrawCursor(const std::string& name, Image& img, float hx, float hy);
