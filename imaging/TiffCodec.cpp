/*
 * Decodes TIFF pages from memory into CPicture frames and encodes them back, with libtiff doing
 * the coding through callbacks on a MemoryFile. Decoding hands each directory to ReadPage, which
 * picks one of three pixel paths, and then takes the metadata from the first directory with the
 * project's own directory reader. Encoding lets libtiff write and close the pages first, and then
 * appends a new first directory that also holds the metadata. Both directions share the
 * MemoryFile's error text: the handlers keep the first message, and callers test it even where
 * libtiff reports success.
 */
#include "imaging/TiffCodec.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "imaging/CodecLibrary.h"
#include "imaging/CodecSupport.h"
#include "imaging/MetadataSegments.h"
#include "imaging/PictureFormat.h"
#include "imaging/ProfileFit.h"
#include "imaging/TiffDirectory.h"

namespace {

constexpr const char* kName = "TIFF";
// Fax and deflate expand far more than other codings; above this many pixels per input byte a page is a bomb.
constexpr uint64_t kMaxPixelsPerByte = 1 << 15;
// What libtiff may allocate at once for its own buffers (strips, tiles, directories).
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t(256) << 20;

// Decoding sets data and encoding sets out; neither buffer is owned. The object must outlive the
// TIFF handle, which points to it for input, output and messages.
struct MemoryFile {
  const uint8_t* data = nullptr;  // reading
  std::vector<uint8_t>* out = nullptr;  // writing
  uint64_t size = 0;
  // May lie past size after a seek: a read there gives 0 bytes, and a write fills the gap with
  // zeros.
  uint64_t position = 0;
  std::string error;
};

// Gives a short count at the end instead of failing: with size 100 and position 90, a request for
// 20 bytes returns 10.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  const uint8_t* base = file->out != nullptr ? file->out->data() : file->data;  // the writer reads its links back
  if (base == nullptr || count < 0) return 0;
  const uint64_t left = file->position < file->size ? file->size - file->position : 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(count), left);
  std::memcpy(buffer, base + file->position, n);
  file->position += n;
  return tmsize_t(n);
}

// The vector grows only when a write passes its end, so libtiff can go back and patch earlier
// bytes. With 100 bytes held, 4 bytes at position 4 leave the length at 100, and 4 bytes at 98
// make it 102.
tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (file->out == nullptr || count < 0) return 0;
  // A failed allocation becomes a short write, because an exception must not travel through
  // libtiff's C frames.
  try {
    if (file->position + uint64_t(count) > file->out->size()) file->out->resize(file->position + uint64_t(count));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::memcpy(file->out->data() + file->position, buffer, size_t(count));
  file->position += uint64_t(count);
  file->size = file->out->size();
  return count;
}

// The offset is unsigned, so a negative step arrives wrapped and the addition wraps it back to the
// right place.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
  file->position = base + offset;
  return file->position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }
// The file being read is already in memory: the library reads it in place. Unmapped, it reads uncompressed
// tiles into a buffer rounded up in size, and then refuses them for that size.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  auto* file = static_cast<MemoryFile*>(handle);
  // A file being written has no fixed address, as the vector can move when it grows; 0 sends
  // libtiff to the read callback instead.
  if (file->data == nullptr) return 0;
  *base = const_cast<uint8_t*>(file->data);
  *size = file->size;
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// Later messages are often consequences of the first, so that one is kept, cut to 255 characters.
// Returning 1 tells libtiff that the message is dealt with and need not go to its global handler.
int KeepError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* file = static_cast<MemoryFile*>(user);
  if (file->error.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    file->error = text;
  }
  return 1;
}
// Warnings are mostly unknown tags and are ignored, but the library only warns when a tag's data lies beyond
// the end of the file and then goes on without it (a palette page becomes grey): that is a damaged file.
int KeepReadFailure(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* file = static_cast<MemoryFile*>(user);
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  // The test needs the finished text, since the words may come from the format or its arguments. A
  // warning kept here makes the callers fail as an error would.
  if (file->error.empty() && std::strstr(text, "IO error") != nullptr) file->error = text;
  return 1;
}

// Closes the handle on every way out of DecodeTiff. EncodeTiff closes by hand, because it needs
// the finished bytes before it returns.
struct TiffCloser {
  TIFF* tiff;
  ~TiffCloser() {
    if (tiff != nullptr) TIFFClose(tiff);
  }
};

// The file is passed both as the client handle and as the handlers' user data, so messages stay
// with this one file. The options can be freed at once, since libtiff copies them into the handle.
// Gives null on failure.
TIFF* Open(MemoryFile& file, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options, KeepReadFailure, &file);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAllocation);
  TIFF* tiff = TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                 UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

bool LibraryFail(const MemoryFile& file, const char* what) {
  return codec::Fail(kName, file.error.empty() ? std::string(what) : std::string(what) + ": " + file.error);
}

// Leaves the page's resolution alone unless both values are usable. Values per centimetre are
// turned into dpi: 118.11 * 2.54 rounds to 300.
void ReadResolution(TIFF* tiff, CPicture& page) {
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) != 1 || TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) != 1) return;
  const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
  // The ranges are negated as a whole so that NaN, which fails both comparisons, is turned away
  // before the rounding.
  if (unit == RESUNIT_NONE || !(x > 0 && x < 1e6) || !(y > 0 && y < 1e6)) return;
  page.SetResolution(uint32_t(std::lround(x * scale)), uint32_t(std::lround(y * scale)));
}

// Palette and grey pages of 1, 4 or 8 bits in one plane, read row by row into an indexed picture.
bool ReadIndexedPage(TIFF* tiff, MemoryFile& file, CPicture& page, uint32_t width, uint32_t height, uint16_t bits,
                     uint16_t photometric, const DecodeOptions& options) {
  if (!codec::CreatePicture(kName, page, width, height, bits, options)) return false;
  std::vector<RgbQuad>& palette = page.Palette();
  // 2, 16 or 256 entries, which is also the length of each colour-map array that libtiff returns.
  const size_t count = size_t(1) << bits;
  if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) != 1) return LibraryFail(file, "no colour map");
    // Old writers store 8-bit entries in the 16-bit map.
    bool eightBit = true;
    // One entry of 256 or more marks the whole map as 16-bit. Then 65535 >> 8 gives 255, while in
    // an 8-bit map 200 stays 200.
    for (size_t i = 0; i < count; ++i) eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    const int shift = eightBit ? 0 : 8;
    for (size_t i = 0; i < count; ++i)
      palette[i] = RgbQuad{uint8_t(blue[i] >> shift), uint8_t(green[i] >> shift), uint8_t(red[i] >> shift), 255};
  } else {
    for (size_t i = 0; i < count; ++i) {
      // Dividing by count - 1 makes the last index exactly 255. At 4 bits index 5 gives 5 * 255 /
      // 15 = 85, or 170 when the smallest value is white.
      const uint8_t level = uint8_t(i * 255 / (count - 1));
      const uint8_t g = photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(255 - level) : level;
      palette[i] = RgbQuad{g, g, g, 255};
    }
  }
  const tmsize_t rowBytes = TIFFScanlineSize(tiff);
  // Rows are decoded straight into the picture, so a scanline longer than the stride would run
  // over the next row.
  if (rowBytes <= 0 || size_t(rowBytes) > page.GetStride()) return LibraryFail(file, "bad row size");
  for (uint32_t y = 0; y < height; ++y)
    if (TIFFReadScanline(tiff, page.GetRow(y), y, 0) != 1) return LibraryFail(file, "damaged image data");
  return true;
}

// Divides the colours by alpha with rounding: 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128.
// Alpha 0 is skipped as it cannot divide, and 255 changes nothing. A colour above its alpha, such
// as 200 at 100, would give 510 and is held at 255.
void Unpremultiply(uint8_t* row, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) {
    uint8_t* p = row + size_t(x) * 4;
    if (p[3] != 0 && p[3] != 255)
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min(255, (p[c] * 255 + p[3] / 2) / p[3]));
  }
}

// `asStored` tells whether the rows came as the file holds them, or turned upright by the library.
bool ReadPage(TIFF* tiff, MemoryFile& file, CPicture& page, const DecodeOptions& options, bool& asStored) {
  // Stays true on the two scanline paths; the RGBA path below clears it.
  asStored = true;
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  // Without the tag the sample count decides: three or more are taken as RGB, fewer as grey with 0
  // as black.
  if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
    photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  if (!codec::CheckSize(kName, width, height, options)) return false;
  // Both checks come before the pixel buffers are allocated. The product is taken in 64 bits, as
  // 70000 * 70000 = 4,900,000,000 does not fit in 32.
  if (!codec::CheckExpansion(kName, uint64_t(width) * height, file.size, kMaxPixelsPerByte)) return false;

  // Only the first extra sample can be alpha. An RGB page whose fourth sample is of an unspecified
  // kind therefore goes to the RGBA path and comes out with 24 bits.
  const bool alpha = extraCount > 0 && extra != nullptr &&
                     (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
  const bool associated = alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
  const bool indexedKind = photometric == PHOTOMETRIC_PALETTE || photometric == PHOTOMETRIC_MINISBLACK ||
                           photometric == PHOTOMETRIC_MINISWHITE;
  // Scanline reading does not work on tiles, and other depths such as 2 or 16 bits have no indexed
  // form here, so those pages fall through to the RGBA path.
  if (indexedKind && samples == 1 && (bits == 1 || bits == 4 || bits == 8) && !TIFFIsTiled(tiff)) {
    if (!ReadIndexedPage(tiff, file, page, width, height, bits, photometric, options)) return false;
  } else if (photometric == PHOTOMETRIC_RGB && bits == 8 && (samples == 3 || (samples == 4 && alpha)) &&
             planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff)) {
    // Eight-bit RGB rows are read as they are: the library's RGBA reader premultiplies alpha and loses bits.
    // An alpha that the extra-samples tag claims beside three samples has no bytes in the rows.
    const bool rowAlpha = samples == 4;
    if (!codec::CreatePicture(kName, page, width, height, rowAlpha ? 32 : 24, options)) return false;
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    // The loop below indexes the row by width times samples, so the length has to match exactly:
    // 100 pixels of 4 samples need 400 bytes.
    if (rowBytes != tmsize_t(width) * samples) return LibraryFail(file, "bad row size");
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tiff, row.data(), y, 0) != 1) return LibraryFail(file, "damaged image data");
      uint8_t* out = page.GetRow(y);
      for (uint32_t x = 0; x < width; ++x, out += samples) {
        const uint8_t* in = row.data() + size_t(x) * samples;
        // The file holds red first and the picture holds blue first.
        out[0] = in[2], out[1] = in[1], out[2] = in[0];
        if (rowAlpha) out[3] = in[3];
      }
      if (rowAlpha && associated) Unpremultiply(page.GetRow(y), width);
    }
  } else {
    // The remaining layouts land here, such as tiles, separate colour planes, 16-bit samples or
    // YCbCr. libtiff converts them to 8-bit RGBA, or says why it cannot.
    char why[1024] = {};
    if (TIFFRGBAImageOK(tiff, why) != 1) return codec::Fail(kName, std::string("unsupported page: ") + why);
    // The library's raster of 32-bit pixels is held beside the page.
    if (!codec::CheckMemory(kName, uint64_t(width) * height * 4 + codec::PictureBytes(width, height, alpha ? 32 : 24),
                            options) ||
        !codec::CreatePicture(kName, page, width, height, alpha ? 32 : 24, options))
      return false;
    std::vector<uint32_t> raster(size_t(width) * height);
    // Rows asked for in top-left order no longer match the file's orientation tag, so ReadMetadata
    // must leave that tag out.
    asStored = false;
    if (TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) != 1)
      return LibraryFail(file, "damaged image data");
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* row = page.GetRow(y);
      const uint32_t* in = raster.data() + size_t(y) * width;
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t* p = row + size_t(x) * (alpha ? 4 : 3);
        p[0] = uint8_t(TIFFGetB(in[x])), p[1] = uint8_t(TIFFGetG(in[x])), p[2] = uint8_t(TIFFGetR(in[x]));
        if (alpha) p[3] = uint8_t(TIFFGetA(in[x]));
      }
      if (alpha) Unpremultiply(row, width);  // the library hands alpha back premultiplied
    }
  }
  ReadResolution(tiff, page);
  // Records the depth that the 8-bit picture cannot hold; DecodeTiff compares these values across
  // the pages.
  if (bits > 8) page.SetUnheldFileData(UnheldFileData{bits, 0});
  return true;
}

// Each of these tags gets segments of its own, which is why IsDescriptiveTag does not list them.
constexpr uint16_t kTagXmp = 700, kTagIptc = 33723, kTagIcc = 34675;

// The tags of the first directory that describe the picture rather than its pixels: the ones an Exif segment's
// first directory holds too.
bool IsDescriptiveTag(uint16_t tag) {
  // This list filters in both directions, on reading the file and on merging an Exif segment into
  // a written one. Tags such as sizes and strip offsets must stay out, since they would describe
  // other pixels. Orientation is handled apart by the callers.
  switch (tag) {
    case TIFFTAG_DOCUMENTNAME: case TIFFTAG_IMAGEDESCRIPTION: case TIFFTAG_MAKE: case TIFFTAG_MODEL:
    case TIFFTAG_PAGENAME: case TIFFTAG_SOFTWARE: case TIFFTAG_DATETIME: case TIFFTAG_ARTIST:
    case TIFFTAG_HOSTCOMPUTER: case TIFFTAG_WHITEPOINT: case TIFFTAG_PRIMARYCHROMATICITIES: case TIFFTAG_COPYRIGHT:
    case kTiffTagExifIfd: case kTiffTagGpsIfd: case 0x4746: case 0x4749:  // rating, rating percent
    case 0x9C9B: case 0x9C9C: case 0x9C9D: case 0x9C9E: case 0x9C9F:  // Windows title, comment, author, keywords, subject
      return true;
    default:
      return false;
  }
}

// The orientation an entry gives, 0 when it gives none of the eight the format knows: libtiff refuses a file
// whose orientation is out of range, so such a value is never carried.
int OrientationOf(bool littleEndian, const TiffEntry& entry) {
  // The value is still in file byte order: 06 00 in a little-endian file and 00 06 in a big-endian
  // one both give 6.
  if (entry.type != TIFF_SHORT || entry.count != 1 || entry.value.size() < 2) return 0;
  const int value = littleEndian ? entry.value[0] | entry.value[1] << 8 : entry.value[0] << 8 | entry.value[1];
  return value >= ORIENTATION_TOPLEFT && value <= ORIENTATION_LEFTBOT ? value : 0;
}

// The metadata of the file's first directory as segments: its descriptive tags with the Exif and GPS
// directories as an Exif segment, and the XMP, IPTC and ICC tags. The orientation goes along when the first
// page's rows are kept as stored and it is not the plain one.
void ReadMetadata(const uint8_t* data, size_t size, CPicture& picture, bool asStored) {
  CTiffReader tiff(data, size);
  TiffDirectory first;
  // A structure this reader does not accept leaves the picture without metadata but does not fail
  // the decode.
  if (!tiff.Start() || !ReadTiffDirectory(tiff, tiff.FirstIfd(), first)) return;
  TiffDirectory exif;
  for (TiffEntry& entry : first.entries) {
    const std::vector<uint8_t>& value = entry.value;
    if (entry.tag == kTagXmp) picture.RawSegments().push_back(MakeXmpSegment(value.data(), value.size()));
    if (entry.tag == kTagIptc) picture.RawSegments().push_back(MakeIptcSegment(value.data(), value.size()));
    if (entry.tag == kTagIcc)
      for (RawSegment& part : MakeIccSegments(value.data(), value.size())) picture.RawSegments().push_back(std::move(part));
    const bool turned = entry.tag == TIFFTAG_ORIENTATION && asStored && OrientationOf(tiff.IsLittleEndian(), entry) > 1;
    // The move comes last, because value refers to the entry's bytes and the segments above are
    // made from them.
    if (IsDescriptiveTag(entry.tag) || turned) exif.entries.push_back(std::move(entry));
  }
  if (exif.entries.empty()) return;
  // The values were copied as raw bytes, so the structure has to keep the file's byte order.
  const std::vector<uint8_t> structure = MakeTiffStructure(exif, tiff.IsLittleEndian());
  if (!structure.empty()) picture.RawSegments().insert(picture.RawSegments().begin(), MakeExifSegment(structure.data(), structure.size()));
}

// The byte order of the picture's Exif segment, whose values go into the file as they are.
bool ExifIsLittleEndian(const CPicture& picture) {
  // The first Exif segment with a readable header decides, and without one the answer is
  // little-endian. EncodeTiff opens the file in this order, so that WriteMetadata can take over
  // the values unswapped.
  for (const RawSegment& segment : picture.RawSegments())
    if (KindOfSegment(segment) == SegmentKind::kExif) {
      const std::vector<uint8_t> tiff = SegmentPayload(segment);
      CTiffReader reader(tiff.data(), tiff.size());
      if (reader.Start()) return reader.IsLittleEndian();
    }
  return true;
}

// Pads the value with zeros to whole units of its type, since the count is given in units: 5 bytes
// as TIFF_LONG become 8 bytes with count 2. The type must have a known size, as 0 would divide by
// zero.
TiffEntry BlobEntry(uint16_t tag, uint16_t type, std::vector<uint8_t> value) {
  const uint32_t size = TiffTypeSize(type);
  value.resize((value.size() + size - 1) / size * size, 0);
  return TiffEntry{tag, type, uint32_t(value.size() / size), std::move(value), {}};
}

// The written file's first directory again, at its end, with the picture's metadata added; the first copy
// stays behind unreferenced.
bool WriteMetadata(const CPicture& picture, std::vector<uint8_t>& out) {
  if (picture.RawSegments().empty()) return true;
  CTiffReader tiff(out.data(), out.size());
  TiffDirectory first;
  if (!tiff.Start() || !ReadTiffDirectory(tiff, tiff.FirstIfd(), first)) return false;
  // Read before the buffer grows, because the reader points into out and the vector may move.
  // Without this link the pages after the first would be lost.
  const uint32_t next = tiff.NextIfd(tiff.FirstIfd());
  // A profile can be spread over several segments, and IccProfile gets the whole list at once, so
  // the first ICC segment settles it for all.
  bool profileDone = false;
  for (const RawSegment& segment : picture.RawSegments()) {
    switch (KindOfSegment(segment)) {
      case SegmentKind::kExif: {
        const std::vector<uint8_t> structure = SegmentPayload(segment);
        CTiffReader exif(structure.data(), structure.size());
        TiffDirectory tags;
        // An Exif segment in the other byte order is passed over, since its values are copied
        // without swapping.
        if (!exif.Start() || exif.IsLittleEndian() != tiff.IsLittleEndian() ||
            !ReadTiffDirectory(exif, exif.FirstIfd(), tags))
          break;
        // The pixels are written as they are, so the turn they need to show upright stays the same.
        for (TiffEntry& entry : tags.entries)
          if ((IsDescriptiveTag(entry.tag) && first.Find(entry.tag) == nullptr) ||
              (entry.tag == TIFFTAG_ORIENTATION && OrientationOf(exif.IsLittleEndian(), entry) != 0))
            first.Set(std::move(entry));
        break;
      }
      case SegmentKind::kXmp: first.Set(BlobEntry(kTagXmp, TIFF_BYTE, SegmentPayload(segment))); break;
      case SegmentKind::kIptc: {
        std::vector<uint8_t> records = IptcRecords(segment);
        // Stored in units of 4 bytes, so BlobEntry may add up to three zeros at the end.
        if (!records.empty()) first.Set(BlobEntry(kTagIptc, TIFF_LONG, std::move(records)));
        break;
      }
      case SegmentKind::kIcc: {
        if (profileDone) break;
        profileDone = true;
        if (!ProfileFitsPixels(picture, kFormatTiff)) break;
        std::vector<uint8_t> profile = IccProfile(picture.RawSegments());
        if (!profile.empty()) first.Set(BlobEntry(kTagIcc, TIFF_UNDEFINED, std::move(profile)));
        break;
      }
      default: break;
    }
  }
  // The new directory goes after everything already written, so the strip offsets copied from the
  // old one still hold.
  const uint32_t offset = WriteTiffDirectory(first, tiff.IsLittleEndian(), out, 0, next);
  if (offset == 0) return codec::Fail(kName, "the file would pass 4 GiB");
  const bool little = tiff.IsLittleEndian();
  // Bytes 4 to 7 of the header point to the first directory. Offset 0x00012345 is stored as 45 23
  // 01 00 in little-endian order and as 00 01 23 45 in big-endian. Patching comes last, once the
  // new directory is complete.
  for (int i = 0; i < 4; ++i) out[4 + size_t(i)] = uint8_t(offset >> (little ? 8 * i : 8 * (3 - i)));
  return true;
}

// Accepts exactly opaque black and white, in either order; minIsWhite tells that white is index 0.
// It is not set for other depths, so callers start it at false.
bool IsBlackWhite(const CPicture& page, bool& minIsWhite) {
  if (page.GetBpp() != 1) return false;
  const RgbQuad a = page.Palette()[0], b = page.Palette()[1];
  const RgbQuad black{0, 0, 0, 255}, white{255, 255, 255, 255};
  minIsWhite = a == white && b == black;
  return (a == black && b == white) || minIsWhite;
}

// Eight-bit grey levels in their own order, written without a colour map.
bool IsGreyRamp(const CPicture& page) {
  // The loop runs only while ramp holds, so the 256 entries are not touched on a page of another
  // depth, and the first mismatch ends it. A grey palette in another order is written with a
  // colour map.
  bool ramp = page.IsIndexed() && page.IsGrayScale() && page.GetBpp() == 8 && !page.HasAlpha();
  for (size_t i = 0; ramp && i < 256; ++i) ramp = page.Palette()[i].red == i;
  return ramp;
}

// Writes one page as one directory: choose a coding the page can take, set the tags, then write
// the rows. The tags must come first, because libtiff fixes the layout when the first row is
// written.
bool WritePage(TIFF* tiff, MemoryFile& file, const CPicture& page, uint32_t compression, int quality,
               uint32_t pageIndex, uint32_t pageCount) {
  const uint32_t width = page.GetWidth(), height = page.GetHeight(), bpp = page.GetBpp();
  bool minIsWhite = false;
  const bool blackWhite = IsBlackWhite(page, minIsWhite);
  const bool greyRamp = IsGreyRamp(page);
  const bool fax = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
                   compression == COMPRESSION_CCITTFAX4;
  uint32_t coding = compression == 0 ? COMPRESSION_LZW : compression;
  if (fax && !blackWhite) coding = COMPRESSION_LZW;
  // JPEG is lossy, and a slightly changed palette index would be an unrelated colour. Pages with
  // alpha go to LZW as well.
  if (coding == COMPRESSION_JPEG && !(bpp == 24 || greyRamp)) coding = COMPRESSION_LZW;
  // Tested after the fallbacks, so it is the coding really used that must be available.
  if (!TIFFIsCODECConfigured(uint16_t(coding))) return codec::Fail(kName, "compression " + std::to_string(coding) + " is not available");

  uint16_t photometric = PHOTOMETRIC_RGB, samples = 3, bits = 8;
  if (page.IsIndexed()) {
    samples = 1, bits = uint16_t(bpp);
    photometric = blackWhite ? (minIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK)
                  : greyRamp ? PHOTOMETRIC_MINISBLACK
                             : PHOTOMETRIC_PALETTE;
  } else if (bpp == 32) {
    samples = 4;
  }
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(coding));
  // Quality and predictor belong to the codec, and libtiff knows these tags only once the
  // compression has been set.
  if (coding == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, std::clamp(quality, 1, 100));
  // libtiff's horizontal predictor does not take 1-bit or 4-bit samples; indexed pages go without
  // it.
  if (coding == COMPRESSION_LZW || coding == COMPRESSION_ADOBE_DEFLATE || coding == COMPRESSION_DEFLATE)
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, bpp >= 24 ? PREDICTOR_HORIZONTAL : PREDICTOR_NONE);
  if (bpp == 32) {
    const uint16_t kind = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
  }
  std::vector<uint16_t> red, green, blue;
  if (photometric == PHOTOMETRIC_PALETTE) {
    for (const RgbQuad& c : page.Palette()) {
      // 257 spreads 0..255 over the full 16 bits: 255 becomes 65535, and 128 becomes 32896, which
      // ReadIndexedPage shifts back to 128.
      red.push_back(uint16_t(c.red * 257)), green.push_back(uint16_t(c.green * 257));
      blue.push_back(uint16_t(c.blue * 257));
    }
    // libtiff copies 1 << bits entries from each array, so the palette must have its full length.
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  if (page.GetXDpi() != 0 && page.GetYDpi() != 0) {
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(page.GetXDpi()));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(page.GetYDpi()));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  if (pageCount > 1) {
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(pageIndex), uint16_t(pageCount));
  }
  // Asked for after the size, sample and compression tags, from which libtiff works out the strip
  // height.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));

  // Packed length rounded up to whole bytes: 10 pixels take 2 bytes at 1 bit, 5 at 4 bits and 30
  // as RGB.
  const size_t rowBytes = (size_t(width) * bits * samples + 7) / 8;
  // Rows go through a copy because libtiff may change the buffer it is given, and the page is
  // const.
  std::vector<uint8_t> row(rowBytes);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = page.GetRow(y);
    if (page.IsIndexed()) {
      std::memcpy(row.data(), in, rowBytes);
      if (minIsWhite) for (uint8_t& b : row) b = uint8_t(~b);  // index 0 is white, the library's 0 is white
    } else {
      // Turns blue, green, red back into the file's order: c of 0, 1, 2 reads bytes 2, 1, 0, and
      // alpha stays at 3.
      for (uint32_t x = 0; x < width; ++x)
        for (uint32_t c = 0; c < samples; ++c)
          row[size_t(x) * samples + c] = in[size_t(x) * (bpp / 8) + (c < 3 ? 2 - c : 3)];
    }
    if (TIFFWriteScanline(tiff, row.data(), y, 0) != 1) return LibraryFail(file, "cannot write a row");
  }
  if (TIFFWriteDirectory(tiff) != 1) return LibraryFail(file, "cannot write a page");
  return true;
}

}  // namespace

bool DecodeTiff(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
    return codec::Fail(kName, "not a TIFF file");
  if (!TiffLibrary().Require(kName)) return false;
  // Declared before the closer and so destroyed after it, since closing still uses the callbacks.
  MemoryFile file;
  file.data = data, file.size = size;
  TiffCloser closer{Open(file, "r")};
  // A handle alone is not enough: a first directory with tag data beyond the end of the file opens
  // with just a warning.
  if (closer.tiff == nullptr || !file.error.empty()) return LibraryFail(file, "bad header");
  std::vector<CPicture> pages;
  // The limits cover the whole file, so each page is read against what the earlier ones left: of
  // 100 million pixels, a page of 40 million leaves 60 million.
  DecodeOptions left = options;
  bool firstAsStored = true;
  do {
    if (pages.size() >= options.maxFrames)
      return codec::Fail(kName, "more than " + std::to_string(options.maxFrames) + " pages");
    CPicture page;
    // The text was cleared before the last directory was read, so a message here belongs to this
    // page's tags.
    if (!file.error.empty()) return LibraryFail(file, "damaged page");
    bool asStored = true;
    if (!ReadPage(closer.tiff, file, page, left, asStored)) {
      // With two pages done, the failing one is reported as page 3; a failure on the first page
      // gets no number.
      if (!pages.empty()) SetPictureError(GetPictureError() + " (page " + std::to_string(pages.size() + 1) + ")");
      return false;
    }
    left.maxPixels -= std::min<uint64_t>(left.maxPixels, uint64_t(page.GetWidth()) * page.GetHeight());
    left.maxBytes -= std::min<uint64_t>(left.maxBytes, page.GetBitsSize());
    page.SetType(kFormatTiff);
    if (pages.empty()) firstAsStored = asStored;
    pages.push_back(std::move(page));
    file.error.clear();
  } while (TIFFReadDirectory(closer.tiff) == 1);
  // TIFFReadDirectory ends the loop both after the last page and on a damaged directory; the kept
  // message tells the two apart.
  if (!file.error.empty()) return LibraryFail(file, "damaged page list");
  // The finest page counts: a save writes every page at 8 bits.
  const auto finest = std::max_element(pages.begin(), pages.end(), [](const CPicture& a, const CPicture& b) {
    return a.GetUnheldFileData().sampleBits < b.GetUnheldFileData().sampleBits;
  });
  // Copied out because finest points into pages, which is moved from below.
  const UnheldFileData unheld = finest->GetUnheldFileData();
  // A file of several pages has its first one twice, as the picture itself and as frame 0. The
  // assignment replaces the whole picture, so the depth and the metadata have to follow it.
  picture = pages.front();
  picture.SetUnheldFileData(unheld);
  if (pages.size() > 1) picture.Frames() = std::move(pages);
  ReadMetadata(data, size, picture, firstAsStored);
  return true;
}

bool EncodeTiff(const CPicture& picture, uint32_t compression, int jpegQuality, std::vector<uint8_t>& out) {
  if (!TiffLibrary().Require(kName)) return false;
  MemoryFile file;
  file.out = &out;
  // The letters l and b in the mode choose little-endian and big-endian output.
  TIFF* tiff = Open(file, ExifIsLittleEndian(picture) ? "wl" : "wb");
  if (tiff == nullptr) return LibraryFail(file, "cannot start writing");
  const std::vector<CPicture>& frames = picture.Frames();
  bool ok = true;
  // With several frames the picture's own pixels are not written, but its segments still supply
  // the metadata.
  if (frames.size() > 1) {
    for (size_t i = 0; ok && i < frames.size(); ++i)
      ok = WritePage(tiff, file, frames[i], compression, jpegQuality, uint32_t(i), uint32_t(frames.size()));
  } else {
    ok = WritePage(tiff, file, picture, compression, jpegQuality, 0, 1);
  }
  // Closing also finishes pending output, so it must come before WriteMetadata parses the bytes.
  // It returns no status, which is why the error text is tested afterwards.
  TIFFClose(tiff);
  if (ok && !file.error.empty()) ok = LibraryFail(file, "cannot write");
  return ok && WriteMetadata(picture, out);
}

// Uses the same two tests by which WritePage picks a grey photometric; a change to that choice
// must be made here too.
bool TiffWritesGrey(const CPicture& page) {
  bool minIsWhite = false;
  return IsBlackWhite(page, minIsWhite) || IsGreyRamp(page);
}
