#pragma once
// The picture facts of the File tab read from a picture's header, without decoding its pixels: JPEG, PNG,
// GIF, TIFF, BMP, TGA, PCX, PNM, ICO, JPEG 2000 and Sun raster. Depth is what the picture library would decode the picture to.
#include <cstdint>

#include "pictures/metadata/JpegSegments.h"

struct PictureHeader {
  uint32_t width = 0, height = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t frames = 1;
  uint32_t xDpi = 96, yDpi = 96;  // 96 where the picture states none
};

// False for other formats and for bytes that are not such a picture. `size` is the picture's byte count;
// for a JPEG, `jpeg` may hold its segments already read.
bool ReadPictureHeader(int format, const ByteReader& read, uint64_t size, PictureHeader& out,
                       const JpegSegments* jpeg = nullptr);

// The picture's size as a device-independent bitmap: header, palette and rows padded to 4 bytes.
uint64_t DibByteSize(const PictureHeader& header);
