#pragma once
// The metadata segments of a JPEG, read from its start up to the image data and never past it.
#include <cstdint>
#include <functional>
#include <vector>

// Fills `count` bytes at `offset`; returns how many it gave (fewer at the end of the data).
using ByteReader = std::function<uint64_t(uint8_t* buffer, uint64_t count, uint64_t offset)>;

struct JpegSegments {
  std::vector<uint8_t> exif;       // the first APP1 Exif payload, after "Exif\0\0"
  std::vector<uint8_t> photoshop;  // the APP13 image resources after "Photoshop 3.0\0", segments joined
  // The frame header (SOFn), when one came before the image data.
  bool hasFrame = false;
  uint16_t width = 0, height = 0;
  uint8_t precision = 0, components = 0;
  // The JFIF density (APP0): unit 0 none, 1 dots per inch, 2 dots per centimetre.
  bool hasDensity = false;
  uint8_t densityUnit = 0;
  uint16_t xDensity = 0, yDensity = 0;
  uint64_t bytesRead = 0;  // what the reader was asked for and gave
  bool truncated = false;  // the data ended inside the segments
};

// False when the data does not start as a JPEG. A damaged or cut segment list ends the scan with what was
// found so far (`truncated` set). `dataSize`, when known, keeps the reads within the data.
bool ReadJpegSegments(const ByteReader& read, JpegSegments& out, uint64_t dataSize = UINT64_MAX);
