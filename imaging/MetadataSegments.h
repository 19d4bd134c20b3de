#pragma once
// The metadata of every format travels in the picture in the form a JPEG file holds it (RawSegment), so the
// metadata code reads one form and a Save into another format carries what that format can hold: each codec
// turns its file's own places (PNG chunks, TIFF tags) into these segments and back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Picture.h"

enum class SegmentKind { kExif, kXmp, kIptc, kIcc, kComment, kOwn, kOther };

SegmentKind KindOfSegment(const RawSegment& segment);
// The bytes after the segment's signature: the TIFF structure of Exif, the XMP packet, the Photoshop resources
// that hold IPTC, the text of a comment; a whole other segment.
std::vector<uint8_t> SegmentPayload(const RawSegment& segment);

RawSegment MakeExifSegment(const uint8_t* tiff, size_t size);
RawSegment MakeXmpSegment(const uint8_t* packet, size_t size);
// From Photoshop image resources ("8BIM..."), or from bare IPTC records, which get the resource around them.
RawSegment MakeIptcSegment(const uint8_t* data, size_t size);
// The IPTC records inside the Photoshop resources of an IPTC segment; empty when there are none.
std::vector<uint8_t> IptcRecords(const RawSegment& segment);

// An ICC profile split into as many segments as it needs.
std::vector<RawSegment> MakeIccSegments(const uint8_t* profile, size_t size);
// The profile the ICC segments hold, joined in their sequence order; empty without a whole one.
std::vector<uint8_t> IccProfile(const std::vector<RawSegment>& segments);

// A piece of a format's own (a PNG text chunk) kept as read, for that format's codec alone.
RawSegment MakeOwnSegment(int format, const uint8_t* bytes, size_t size);

// What a save into `format` leaves out: the kinds of the picture's segments that format cannot hold (and an ICC
// profile that does not fit the pixels written, ProfileFit.h), each once, in the order of SegmentKind.
std::vector<SegmentKind> SegmentsLostIn(const CPicture& picture, int format);
// The kind's name in every language: "Exif", "IPTC", "ICC", "PNG chunks", ...
const char* SegmentKindName(SegmentKind kind);
// The name, beside those, of the bytes after a JPEG's end of image (UnheldFileData::trailerBytes).
inline constexpr char kJpegTrailerName[] = "JPEG trailer";
// A GIF holds comments and XMP, but XMP only without zero bytes: its packet runs as raw bytes through the
// file's blocks, where a zero ends them.
bool GifCanHold(const RawSegment& segment);

// An operation changed the pixels: the Exif thumbnail (the second directory) no longer shows them and goes.
void DropExifThumbnail(std::vector<RawSegment>& segments);
