/*
 * Reads PNG data from memory into a row sink and writes a picture back as PNG, both through
 * libpng. Decode checks the signature and creates the libpng structures, ReadPng sets the
 * conversions and delivers palette and rows, and for a whole picture ReadTrailingChunks and
 * KeepChunks then turn the ancillary chunks into segments. EncodePng goes the other way:
 * SegmentChunks builds the chunks first, then WritePng emits header, chunks and pixels into a
 * vector. Failures inside libpng jump to the setjmp of the running function, and the picture error
 * keeps the first reason.
 */
#include "imaging/PngCodec.h"

#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "imaging/CodecSupport.h"
#include "imaging/MetadataSegments.h"
#include "imaging/PictureFormat.h"
#include "imaging/PictureOptions.h"
#include "imaging/ProfileFit.h"

// libpng reports errors by longjmp back into the function that called setjmp. The functions that do so below
// keep only trivially destructible locals, and everything they allocate is owned by their callers.

namespace {

constexpr const char* kName = "PNG";

struct PngReader {
  const uint8_t* data;
  size_t size;
  size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  if (count > reader->size - reader->position) png_error(png, "truncated");
  std::memcpy(out, reader->data + reader->position, count);
  reader->position += count;
}

void AppendToVector(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + count);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void FlushNothing(png_structp) {}
void IgnoreWarning(png_structp, png_const_charp) {}
// Bad pictures are outside input and expected: fail quietly, with the library's reason.
void FailQuietly(png_structp png, png_const_charp message) {
  if (GetPictureError().empty()) codec::Fail(kName, message != nullptr ? message : "damaged file");
  png_longjmp(png, 1);
}

// A file's compressed texts and profile inflate to at most this much together; more is a bomb and is left out.
constexpr size_t kMaxInflated = size_t(64) << 20;
constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";
constexpr char kIptcKeyword[] = "Raw profile type iptc";

// The ancillary chunks kept through a save besides those the format marks safe to copy: text, Exif and the
// colour space, which stay true whatever an edit does to the pixels. The rest describe the old pixels
// (background, significant bits, histogram) or the old file (time), or are written from the picture.
const png_byte kKeptChunks[] = "tEXt\0zTXt\0iTXt\0eXIf\0iCCP\0sRGB\0gAMA\0cHRM\0";
// Must match the number of names above, each four letters and a zero, because libpng reads five
// bytes per entry from the bare pointer.
constexpr int kKeptChunkCount = 8;

// Unpacks one zlib stream into out, which callers pass empty, since its whole size is checked
// against the budget and taken off it at the end. The budget is shared by reference, so what one
// chunk uses is gone for the next.
bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t& budget) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = uInt(size);
  int status = Z_OK;
  uint8_t buffer[16384];
  while (status == Z_OK) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    const size_t made = sizeof buffer - stream.avail_out;
    if (out.size() + made > budget) status = Z_MEM_ERROR;
    else out.insert(out.end(), buffer, buffer + made);
    // No output and no input left means the stream ends too early.
    if (status == Z_OK && made == 0 && stream.avail_in == 0) status = Z_DATA_ERROR;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return false;
  budget -= out.size();
  return true;
}

// compressBound gives the worst-case size, so the result fits and is cut to its real length
// afterwards. An empty vector stands for failure, and callers then leave the chunk out.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
  out.resize(size);
  return out;
}

// The text of a tEXt, zTXt or iTXt chunk with `keyword`; false for another keyword or a damaged chunk.
bool ChunkText(const png_unknown_chunk& chunk, const char* keyword, std::vector<uint8_t>& text, size_t& budget) {
  const uint8_t* p = chunk.data;
  const size_t size = chunk.size, keywordSize = std::strlen(keyword) + 1;
  // The comparison includes the keyword's closing zero, so a longer keyword with the same
  // beginning does not match.
  if (size < keywordSize || std::memcmp(p, keyword, keywordSize) != 0) return false;
  size_t at = keywordSize;
  const std::string name(reinterpret_cast<const char*>(chunk.name), 4);
  if (name == "tEXt") {
    text.assign(p + at, p + size);
    return true;
  }
  // One method byte, 0 for deflate, stands between the keyword and the stream. The length test
  // comes first because it guards the read of that byte.
  if (name == "zTXt") return at + 1 <= size && p[at] == 0 && Inflate(p + at + 1, size - at - 1, text, budget);
  if (name != "iTXt" || at + 2 > size) return false;
  const bool compressed = p[at] != 0;
  at += 2;
  for (int skip = 0; skip < 2; ++skip) {  // language tag, translated keyword
    const void* end = std::memchr(p + at, 0, size - at);
    if (end == nullptr) return false;
    at = size_t(static_cast<const uint8_t*>(end) - p) + 1;
  }
  if (!compressed) text.assign(p + at, p + size);
  return !compressed || Inflate(p + at, size - at, text, budget);
}

// A raw profile text of ImageMagick and exiftool: "\n<type>\n<length>\n<hex digits over lines>".
bool ProfileFromText(const std::vector<uint8_t>& text, std::vector<uint8_t>& profile) {
  // Skips the three line ends that close the empty first line, the type and the length. The stated
  // length is not used; the digits decide.
  size_t at = 0, lines = 0;
  while (at < text.size() && lines < 3) lines += text[at++] == '\n';
  if (lines < 3) return false;
  int high = -1;
  // Joins digits in pairs and passes over everything else, so line breaks may fall anywhere: 4,
  // line break, 8 gives 0x48. A single digit left at the end is dropped.
  for (; at < text.size(); ++at) {
    const int c = text[at];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) continue;
    if (high < 0) high = digit;
    else profile.push_back(uint8_t(high << 4 | digit)), high = -1;
  }
  return !profile.empty();
}

std::vector<uint8_t> ProfileText(const char* type, const std::vector<uint8_t>& profile) {
  char head[64];
  std::snprintf(head, sizeof head, "\n%s\n%8zu", type, profile.size());
  std::string text = head;
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < profile.size(); ++i) {
    // Breaks after every 36 bytes, or 72 digits. The break at i = 0 ends the length line, which
    // ProfileFromText counts as its third.
    if (i % 36 == 0) text += '\n';
    text += kHex[profile[i] >> 4];
    text += kHex[profile[i] & 15];
  }
  text += '\n';
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The chunks kept by the reader become the picture's segments: Exif, XMP, IPTC and the ICC profile in the form
// every codec reads, the others as PNG's own.
void KeepChunks(png_structp png, png_infop info, CPicture& picture) {
  png_unknown_chunkp chunks = nullptr;
  const int count = png_get_unknown_chunks(png, info, &chunks);
  std::vector<RawSegment>& segments = picture.RawSegments();
  size_t budget = kMaxInflated;
  for (int i = 0; i < count; ++i) {
    const png_unknown_chunk& chunk = chunks[i];
    const std::string name(reinterpret_cast<const char*>(chunk.name), 4);
    std::vector<uint8_t> text;
    if (name == "eXIf") {
      const bool marked = chunk.size >= 6 && std::memcmp(chunk.data, "Exif\0\0", 6) == 0;  // some writers add it
      segments.push_back(MakeExifSegment(chunk.data + (marked ? 6 : 0), chunk.size - (marked ? 6 : 0)));
      continue;
    }
    if (ChunkText(chunk, kXmpKeyword, text, budget)) {
      segments.push_back(MakeXmpSegment(text.data(), text.size()));
      continue;
    }
    std::vector<uint8_t> profile;
    if (ChunkText(chunk, kIptcKeyword, text, budget) && ProfileFromText(text, profile)) {
      segments.push_back(MakeIptcSegment(profile.data(), profile.size()));
      continue;
    }
    if (name == "iCCP") {
      // An empty chunk may come with no buffer at all.
      const void* end = chunk.size == 0 ? nullptr : std::memchr(chunk.data, 0, std::min<size_t>(chunk.size, 80));
      // The stream follows the name's closing zero and a method byte, so an 11-letter name puts it
      // at offset 13. Without a closing zero, at equals the size and the unpacking is skipped.
      const size_t at = end == nullptr ? chunk.size : size_t(static_cast<const uint8_t*>(end) - chunk.data) + 2;
      if (at < chunk.size && Inflate(chunk.data + at, chunk.size - at, profile, budget)) {
        for (RawSegment& part : MakeIccSegments(profile.data(), profile.size())) segments.push_back(std::move(part));
        continue;
      }
    }
    // Anything not converted above, including a text or profile that did not unpack, is kept as
    // the four-letter name followed by the data. SegmentChunks splits it the same way when saving.
    std::vector<uint8_t> own(chunk.name, chunk.name + 4);
    own.insert(own.end(), chunk.data, chunk.data + chunk.size);
    segments.push_back(MakeOwnSegment(kFormatPng, own.data(), own.size()));
  }
}

// The chunks after the pixels; a file cut there keeps its picture and loses only them.
void ReadTrailingChunks(png_structp png, png_infop info) {
  // An error here returns normally, so Decode still succeeds, and FailQuietly has left a reason in
  // the picture error.
  if (setjmp(png_jmpbuf(png))) return;
  png_read_end(png, info);
}

// The chunk only points at its data, which lives in store; store must therefore stay alive and
// unchanged until WritePng has handed the chunks to libpng.
void AddChunk(std::vector<png_unknown_chunk>& chunks, std::vector<std::vector<uint8_t>>& store, const char* name,
              std::vector<uint8_t> data) {
  png_unknown_chunk chunk{};
  std::memcpy(chunk.name, name, 4);
  store.push_back(std::move(data));
  chunk.data = store.back().data();
  chunk.size = store.back().size();
  // Has libpng write the chunk between IHDR and the palette, where the PNG standard wants iCCP.
  chunk.location = PNG_HAVE_IHDR;
  chunks.push_back(chunk);
}

// Lays out the keyword, its closing zero, the header bytes and the text. The header's size is
// passed separately because a header may consist of zeros, which would end a C string at once.
std::vector<uint8_t> KeywordText(const char* keyword, const char* header, size_t headerSize,
                                 const std::vector<uint8_t>& text) {
  std::vector<uint8_t> data(keyword, keyword + std::strlen(keyword) + 1);
  data.insert(data.end(), header, header + headerSize);
  data.insert(data.end(), text.begin(), text.end());
  return data;
}

// The picture's segments as chunks: Exif as eXIf, XMP as its iTXt, IPTC as the raw profile text exiftool
// writes, the ICC profile as iCCP, a comment as a "Comment" text, PNG's own chunks as they were.
void SegmentChunks(const CPicture& picture, std::vector<png_unknown_chunk>& chunks,
                   std::vector<std::vector<uint8_t>>& store) {
  bool profileDone = false;
  for (const RawSegment& segment : picture.RawSegments()) {
    switch (KindOfSegment(segment)) {
      case SegmentKind::kExif: AddChunk(chunks, store, "eXIf", SegmentPayload(segment)); break;
      case SegmentKind::kXmp:
        // The four zeros are the compression flag, the method, an empty language tag and an empty
        // translated keyword, the fields ChunkText steps over when reading.
        AddChunk(chunks, store, "iTXt", KeywordText(kXmpKeyword, "\0\0\0\0", 4, SegmentPayload(segment)));
        break;
      case SegmentKind::kIptc: {
        const std::vector<uint8_t> packed = Deflate(ProfileText("iptc", SegmentPayload(segment)));
        if (!packed.empty()) AddChunk(chunks, store, "zTXt", KeywordText(kIptcKeyword, "\0", 1, packed));
        break;
      }
      case SegmentKind::kIcc: {
        // A profile can be spread over several segments. The first one met writes the joined
        // profile, and the others are skipped.
        if (profileDone) break;
        profileDone = true;
        if (!ProfileFitsPixels(picture, kFormatPng)) break;
        const std::vector<uint8_t> profile = IccProfile(picture.RawSegments());
        const std::vector<uint8_t> packed = profile.empty() ? profile : Deflate(profile);
        if (!packed.empty()) AddChunk(chunks, store, "iCCP", KeywordText("ICC Profile", "\0", 1, packed));
        break;
      }
      case SegmentKind::kComment: AddChunk(chunks, store, "tEXt", KeywordText("Comment", "", 0, segment.bytes)); break;
      case SegmentKind::kOwn:
        if (segment.format == kFormatPng && segment.bytes.size() >= 4)
          AddChunk(chunks, store, reinterpret_cast<const char*>(segment.bytes.data()),
                   std::vector<uint8_t>(segment.bytes.begin() + 4, segment.bytes.end()));
        break;
      case SegmentKind::kOther: break;
    }
  }
}

// Rounds to whole units: 2835 pixels per metre give 72.009, so 72 dpi.
uint32_t DpiFromPixelsPerMetre(png_uint_32 ppm) { return uint32_t(std::lround(ppm * 0.0254)); }
png_uint_32 PixelsPerMetreFromDpi(uint32_t dpi) { return png_uint_32(std::lround(dpi / 0.0254)); }

// Into `sink`; the transparent index and resolution into `picture` when there is one. An interlaced file needs
// rows that stay: a picture's.
bool ReadPng(png_structp png, png_infop info, PngReader* reader, CPictureRowSink* sink, CPicture* picture,
             const DecodeOptions* options, PictureSize* storedSize, std::vector<png_bytep>* rows,
             std::vector<RgbQuad>* palette) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadFromMemory);
  if (picture != nullptr) {
    // Set before png_read_info, which already reads the chunks ahead of the pixels. The first call
    // sets the default and the second overrides it for the listed names. A bare sink has no place
    // for segments, so nothing is kept for it.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_IF_SAFE, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kKeptChunks, kKeptChunkCount);
  }
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (!codec::CheckSize(kName, width, height, *options)) return false;
  if (storedSize != nullptr) *storedSize = PictureSize{width, height};

  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  uint32_t bpp = 0;
  if (depth == 16) png_set_scale_16(png);  // rounds, where stripping would cut
  switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE:
      // Two-bit indices are spread to one per byte, and the palette grows to 256 entries; depths
      // 1, 4 and 8 stay packed as they are.
      if (depth == 2) png_set_packing(png);
      bpp = depth == 2 ? 8 : uint32_t(depth);
      break;
    case PNG_COLOR_TYPE_GRAY:
      if (hasTransparency) {
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        bpp = 32;
      } else if (depth == 2) {
        png_set_expand_gray_1_2_4_to_8(png);
        bpp = 8;
      } else {
        bpp = depth == 16 ? 8 : uint32_t(depth);
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      png_set_bgr(png);
      bpp = 32;
      break;
    case PNG_COLOR_TYPE_RGB:
      if (hasTransparency) png_set_tRNS_to_alpha(png);
      png_set_bgr(png);
      bpp = hasTransparency ? 32 : 24;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      png_set_bgr(png);
      bpp = 32;
      break;
    default:
      return false;
  }
  png_set_interlace_handling(png);
  // Applies the conversions requested above, so it has to follow all of them; only then does
  // png_get_rowbytes give the length of the converted rows.
  png_read_update_info(png, info);

  // libpng writes this many bytes at each Row pointer, so a longer row would run past the
  // receiver's buffer.
  if (png_get_rowbytes(png, info) > PictureStride(width, bpp)) return false;

  int transparentIndex = -1;
  if (bpp <= 8) palette->resize(size_t(1) << bpp);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) == 0) return false;
    for (size_t i = 0; i < palette->size(); ++i)
      (*palette)[i] = i < size_t(count) ? RgbQuad{entries[i].blue, entries[i].green, entries[i].red, 255} : RgbQuad{};
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (hasTransparency && png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) != 0) {
      for (int i = 0; i < alphaCount && size_t(i) < palette->size(); ++i) {
        (*palette)[i].alpha = alphas[i];
        // The picture holds one transparent index, so the first fully transparent entry is taken;
        // partly transparent ones keep their alpha in the palette.
        if (alphas[i] == 0 && transparentIndex < 0) transparentIndex = i;
      }
    }
  } else {
    for (size_t i = 0; i < palette->size(); ++i) {
      // Spreads the levels evenly over 0 to 255: with 16 entries, level 5 becomes 5 * 255 / 15 =
      // 85.
      const uint8_t g = uint8_t(i * 255 / (palette->size() - 1));
      (*palette)[i] = RgbQuad{g, g, g, 255};
    }
  }
  if (!sink->Begin(width, height, bpp, *palette)) return false;
  if (interlace != PNG_INTERLACE_NONE) {
    // Interlaced data fills the picture in several passes, so pointers to all rows must be valid
    // at once, and no row is reported done until the last pass is over.
    rows->resize(height);
    for (uint32_t y = 0; y < height; ++y) (*rows)[y] = sink->Row(y);
    png_read_image(png, rows->data());
    for (uint32_t y = 0; y < height; ++y)
      if (!sink->RowDone(y)) return false;
  } else {
    for (uint32_t y = 0; y < height; ++y) {
      png_read_row(png, sink->Row(y), nullptr);
      if (!sink->RowDone(y)) return false;
    }
  }
  if (picture == nullptr) return true;
  picture->SetTransparentIndex(transparentIndex);
  // Samples were scaled to 8 bits, so the file's depth is noted here. The record is read, changed
  // and set again to keep its other fields.
  if (depth > 8) {
    UnheldFileData unheld = picture->GetUnheldFileData();
    unheld.sampleBits = uint32_t(depth);
    picture->SetUnheldFileData(unheld);
  }

  png_uint_32 xPpm = 0, yPpm = 0;
  int unit = 0;
  // Without the metre unit, pHYs gives only the pixel's aspect ratio, so the resolution is left
  // alone.
  if (png_get_pHYs(png, info, &xPpm, &yPpm, &unit) != 0 && unit == PNG_RESOLUTION_METER)
    picture->SetResolution(DpiFromPixelsPerMetre(xPpm), DpiFromPixelsPerMetre(yPpm));
  return true;
}

bool WritePng(png_structp png, png_infop info, const CPicture* picture, uint32_t options, std::vector<uint8_t>* out,
              const std::vector<png_unknown_chunk>* chunks) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendToVector, FlushNothing);

  const uint32_t bpp = picture->GetBpp();
  int colorType = PNG_COLOR_TYPE_PALETTE;
  if (bpp == 24) colorType = PNG_COLOR_TYPE_RGB;
  if (bpp == 32) colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  const int depth = bpp <= 8 ? int(bpp) : 8;
  png_set_IHDR(png, info, picture->GetWidth(), picture->GetHeight(), depth, colorType,
               (options & kPngInterlaced) != 0 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

  png_color entries[256];
  png_byte alphas[256];
  if (picture->IsIndexed()) {
    const std::vector<RgbQuad>& palette = picture->Palette();
    int lastTranslucent = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
      entries[i] = png_color{palette[i].red, palette[i].green, palette[i].blue};
      alphas[i] = palette[i].alpha;
      if (palette[i].alpha != 255) lastTranslucent = int(i);
    }
    png_set_PLTE(png, info, entries, int(palette.size()));
    // PNG takes entries beyond the tRNS list as opaque, so the list ends at the last translucent
    // one: if only index 3 is translucent, four alphas are written.
    if (lastTranslucent >= 0) png_set_tRNS(png, info, alphas, lastTranslucent + 1, nullptr);
  }
  if (picture->GetXDpi() != 0 && picture->GetYDpi() != 0)
    png_set_pHYs(png, info, PixelsPerMetreFromDpi(picture->GetXDpi()), PixelsPerMetreFromDpi(picture->GetYDpi()),
                 PNG_RESOLUTION_METER);
  if (!chunks->empty()) {
    // Otherwise libpng writes only chunks whose name marks them safe to copy, and iCCP would be
    // lost.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(png, info, chunks->data(), int(chunks->size()));
  }
  png_write_info(png, info);
  if (bpp >= 24) png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  // Interlaced writing takes 7 passes and plain writing 1. Each pass is given every full row, and
  // libpng picks the pixels that belong to it.
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < picture->GetHeight(); ++y) png_write_row(png, picture->GetRow(y));
  png_write_end(png, nullptr);
  return true;
}

bool Decode(const uint8_t* data, size_t size, CPictureRowSink& sink, CPicture* picture, const DecodeOptions& options,
            PictureSize* storedSize) {
  // The reader still starts at 0, since libpng reads and checks the signature itself.
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, FailQuietly, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngReader reader{data, size, 0};
  std::vector<png_bytep> rows;
  std::vector<RgbQuad> palette;
  bool ok = false;
  try {
    ok = ReadPng(png, info, &reader, &sink, picture, &options, storedSize, &rows, &palette);
    if (ok && picture != nullptr) {
      ReadTrailingChunks(png, info);
      KeepChunks(png, info, *picture);
    }
  } catch (...) {
    // Exceptions from the sink or from building segments pass through here, and the libpng
    // structures have no destructor, so they are freed before rethrowing.
    png_destroy_read_struct(&png, &info, nullptr);
    throw;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
               PictureSize* storedSize) {
  return codec::DecodeWhole(kName, picture, options, [&](CPictureRowSink& rows) {
    return Decode(data, size, rows, &picture, options, storedSize);
  });
}

bool DecodePngRows(const uint8_t* data, size_t size, CPictureRowSink& sink, const DecodeOptions& options) {
  return Decode(data, size, sink, nullptr, options, nullptr);
}

bool IsPngWithoutInterlace(const uint8_t* data, size_t size) {
  // IHDR's data starts at byte 16, and the interlace byte follows width, height and four single
  // bytes: 16 + 4 + 4 + 4 = 28. The size must exceed 28 for that read.
  return size > 28 && png_sig_cmp(data, 0, 8) == 0 && std::memcmp(data + 12, "IHDR", 4) == 0 && data[28] == 0;
}

bool EncodePng(const CPicture& picture, std::vector<uint8_t>& out, uint32_t options) {
  out.clear();
  if (!picture.IsValid()) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, FailQuietly, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_unknown_chunk> chunks;
  std::vector<std::vector<uint8_t>> store;
  store.reserve(picture.RawSegments().size());
  SegmentChunks(picture, chunks, store);
  const bool ok = WritePng(png, info, &picture, options, &out, &chunks);
  png_destroy_write_struct(&png, &info);
  // Bytes written before the failure are dropped, so callers get a whole file or nothing.
  if (!ok) out.clear();
  return ok;
}
