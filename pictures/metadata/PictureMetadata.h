#pragma once
// The EXIF, GPS and IPTC record of a JPEG, from the segments before its image data: no pixel is decoded and
// only those segments are read (usually one read of 64 KiB).
#include <string_view>

#include "pictures/metadata/ExifRecord.h"
#include "pictures/metadata/JpegSegments.h"

class ArchiveFileSystem;

// False (the record left empty) when the data is not a JPEG. `segments`, when given, receives the frame
// header, the density and the bytes read.
bool ReadJpegMetadata(const ByteReader& read, ExifRecord& out, JpegSegments* segments = nullptr);
// The decoding half of ReadJpegMetadata, for segments ReadJpegSegments read: needs no reader, so it can run on
// another thread than the read; the blocks are let go.
void DecodeJpegMetadata(JpegSegments& segments, ExifRecord& out);
// As DecodeJpegMetadata, but of the EXIF block only the texts DecodeExifSearchTexts gives (the IPTC fields
// all): the rest of the record stays empty.
void DecodeJpegSearchTexts(JpegSegments& segments, ExifRecord& out);
// The same for a deposit of the open archive, read with ReadDepositAt.
bool ReadDepositMetadata(ArchiveFileSystem& fs, std::u16string_view path, ExifRecord& out,
                         JpegSegments* segments = nullptr);
