#pragma once
// XMP larger than one JPEG segment holds, stored as the XMP standard's extended XMP: a main packet naming the
// MD5 digest of the rest (xmpNote:HasExtendedXMP) and APP1 segments that hold the rest in pieces, each with the
// digest, the whole length and its own offset.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Picture.h"

// The largest XMP packet one APP1 segment holds beside its signature.
inline constexpr size_t kJpegXmpPacketMax = 65533 - 29;

// The segments a JPEG file holds for the XMP `packet`: one XMP segment while it fits, else the main packet and
// the extension segments.
std::vector<RawSegment> JpegXmpSegments(const std::vector<uint8_t>& packet);

// Joins the extension segments read from a JPEG into the main XMP packet that names their digest, when every
// byte of them is there: one XMP segment then holds the whole, and the extension segments are gone. Anything
// else stays as it was.
void JoinExtendedXmp(std::vector<RawSegment>& segments);
