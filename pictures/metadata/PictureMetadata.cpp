/*
 * Reads the segments of a JPEG and decodes its EXIF and Photoshop blocks into a single record. The
 * record is cleared before the read, so a failure leaves it empty, and again in each decoding
 * half, which callers may run on their own. Decoding releases the blocks, so a second pass over
 * the same segments finds nothing.
 */
#include "pictures/metadata/PictureMetadata.h"

#include <string>

#include "engine/fs/ArchiveFileSystem.h"
#include "pictures/metadata/ExifDecoder.h"

bool ReadJpegMetadata(const ByteReader& read, ExifRecord& out, JpegSegments* segments) {
  out = ExifRecord{};
  JpegSegments local;
  JpegSegments& found = segments ? *segments : local;
  if (!ReadJpegSegments(read, found)) return false;
  DecodeJpegMetadata(found, out);
  return true;
}

void DecodeJpegMetadata(JpegSegments& found, ExifRecord& out) {
  out = ExifRecord{};
  DecodeExifBlock(found.exif.data(), found.exif.size(), out);
  DecodePhotoshopIptcBlock(found.photoshop.data(), found.photoshop.size(), out);
  // The blocks are not needed once decoded; the caller keeps only the header facts.
  found.exif = {};
  found.photoshop = {};
}

void DecodeJpegSearchTexts(JpegSegments& found, ExifRecord& out) {
  out = ExifRecord{};
  DecodeExifSearchTexts(found.exif.data(), found.exif.size(), out.exif);
  DecodePhotoshopIptcBlock(found.photoshop.data(), found.photoshop.size(), out);
  found.exif = {};
  found.photoshop = {};
}

bool ReadDepositMetadata(ArchiveFileSystem& fs, std::u16string_view path, ExifRecord& out, JpegSegments* segments) {
  // `read` holds this string and `fs` by reference, so it must not be kept beyond this call.
  const std::u16string deposit(path);
  const ByteReader read = [&](uint8_t* buffer, uint64_t count, uint64_t offset) {
    return fs.ReadDepositAt(deposit, buffer, count, offset);
  };
  return ReadJpegMetadata(read, out, segments);
}
