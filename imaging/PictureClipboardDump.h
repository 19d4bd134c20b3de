#pragma once
// The picture clipboard's private format ("CF_CXIMAGE"): a whole picture with its depth, palette, transparent
// index, alpha, selection mask and frames, beside the packed bitmap that other programs read. Layout,
// little-endian: the 40-byte bitmap info header; a 2616-byte information record (below); the packed bitmap
// (info header, palette, bottom-up rows); a byte 1/0 and then width x height alpha bytes; a byte 1/0 and then
// width x height selection bytes; a byte 0 (no layers); a byte 1/0 and then the dump of each frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Picture.h"

inline constexpr size_t kClipboardInfoSize = 2616;

// The dump of `picture`; empty for a picture without pixels.
std::vector<uint8_t> DumpPictureForClipboard(const CPicture& picture);
// A picture back from a dump, exactly as it was dumped. False, with `picture` left empty, for anything that is
// not a whole dump of ours: every size and count is checked against the bytes there are.
bool ReadClipboardPictureDump(const uint8_t* data, size_t size, CPicture& picture);

// Whether a copy needs the private format beside the bitmap: the bitmap alone loses an alpha channel and a
// transparent index.
bool NeedsClipboardDump(const CPicture& picture);
