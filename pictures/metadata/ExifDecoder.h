#pragma once
// Fills the record from the two metadata blocks of a JPEG, through exiv2. Damaged blocks give what could be
// read of them (possibly nothing), never an error that escapes.
#include <cstddef>
#include <cstdint>

#include "pictures/metadata/ExifRecord.h"

// `tiff`: the APP1 Exif payload after its "Exif\0\0" signature (a TIFF header and its directories).
void DecodeExifBlock(const uint8_t* tiff, size_t size, ExifRecord& out);
// Of the same block only make, model and image description, as DecodeExifBlock gives them: what the picture
// search looks at, at a fraction of the cost.
void DecodeExifSearchTexts(const uint8_t* tiff, size_t size, ExifFields& out);
// `resources`: the APP13 Photoshop image resources after their "Photoshop 3.0\0" signature.
void DecodePhotoshopIptcBlock(const uint8_t* resources, size_t size, ExifRecord& out);
