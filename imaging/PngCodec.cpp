#include "imaging/PngCodec.h"

#include <png.h>

#include <cmath>
#include <cstring>
#include <new>

#include "imaging/CodecSupport.h"
#include "imaging/PictureOptions.h"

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

uint32_t DpiFromPixelsPerMetre(png_uint_32 ppm) { return uint32_t(std::lround(ppm * 0.0254)); }
png_uint_32 PixelsPerMetreFromDpi(uint32_t dpi) { return png_uint_32(std::lround(dpi / 0.0254)); }

// Into `sink`; the transparent index and resolution into `picture` when there is one. An interlaced file needs
// rows that stay: a picture's.
bool ReadPng(png_structp png, png_infop info, PngReader* reader, CPictureRowSink* sink, CPicture* picture,
             const DecodeOptions* options, PictureSize* storedSize, std::vector<png_bytep>* rows,
             std::vector<RgbQuad>* palette) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadFromMemory);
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
  png_read_update_info(png, info);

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
        if (alphas[i] == 0 && transparentIndex < 0) transparentIndex = i;
      }
    }
  } else {
    for (size_t i = 0; i < palette->size(); ++i) {
      const uint8_t g = uint8_t(i * 255 / (palette->size() - 1));
      (*palette)[i] = RgbQuad{g, g, g, 255};
    }
  }
  if (!sink->Begin(width, height, bpp, *palette)) return false;
  if (interlace != PNG_INTERLACE_NONE) {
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

  png_uint_32 xPpm = 0, yPpm = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &xPpm, &yPpm, &unit) != 0 && unit == PNG_RESOLUTION_METER)
    picture->SetResolution(DpiFromPixelsPerMetre(xPpm), DpiFromPixelsPerMetre(yPpm));
  return true;
}

bool WritePng(png_structp png, png_infop info, const CPicture* picture, uint32_t options, std::vector<uint8_t>* out) {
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
    if (lastTranslucent >= 0) png_set_tRNS(png, info, alphas, lastTranslucent + 1, nullptr);
  }
  if (picture->GetXDpi() != 0 && picture->GetYDpi() != 0)
    png_set_pHYs(png, info, PixelsPerMetreFromDpi(picture->GetXDpi()), PixelsPerMetreFromDpi(picture->GetYDpi()),
                 PNG_RESOLUTION_METER);
  png_write_info(png, info);
  if (bpp >= 24) png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < picture->GetHeight(); ++y) png_write_row(png, picture->GetRow(y));
  png_write_end(png, nullptr);
  return true;
}

bool Decode(const uint8_t* data, size_t size, CPictureRowSink& sink, CPicture* picture, const DecodeOptions& options,
            PictureSize* storedSize) {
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
  } catch (...) {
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
  const bool ok = WritePng(png, info, &picture, options, &out);
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return ok;
}
