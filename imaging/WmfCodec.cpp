#include "imaging/WmfCodec.h"

#include <fontconfig/fontconfig.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "imaging/CodecLibrary.h"
#include "imaging/CodecSupport.h"
#include "imaging/IsolatedDecode.h"
#include "imaging/PictureFormat.h"

namespace {

constexpr const char* kName = "WMF";
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr double kScreenDpi = 96;
constexpr std::chrono::seconds kRenderTimeLimit{10};

const char* ErrorText(wmf_error_t error) {
  switch (error) {
    case wmf_E_InsMem: return "out of memory";
    case wmf_E_BadFile: return "unreadable";
    case wmf_E_BadFormat: return "damaged metafile";
    case wmf_E_EOF: return "truncated";
    case wmf_E_DeviceError: return "cannot draw";
    default: return "cannot be rendered";
  }
}

// libwmf names the fonts of a metafile by the 13 standard PostScript fonts and draws nothing without files for
// them. The system's fonts of the same kind stand in, found once through fontconfig.
struct FontFiles {
  std::vector<std::string> files;
  std::vector<wmfMapping> map;  // ends in an empty entry
};

const FontFiles& SystemFonts() {
  static FontFiles fonts;
  static std::once_flag once;
  std::call_once(once, [] {
    struct Face {
      const char* postScript;
      const char* family;
      int weight, slant;
    };
    static const Face kFaces[] = {
        {"Times-Roman", "serif", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
        {"Times-Italic", "serif", FC_WEIGHT_REGULAR, FC_SLANT_ITALIC},
        {"Times-Bold", "serif", FC_WEIGHT_BOLD, FC_SLANT_ROMAN},
        {"Times-BoldItalic", "serif", FC_WEIGHT_BOLD, FC_SLANT_ITALIC},
        {"Helvetica", "sans-serif", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
        {"Helvetica-Oblique", "sans-serif", FC_WEIGHT_REGULAR, FC_SLANT_OBLIQUE},
        {"Helvetica-Bold", "sans-serif", FC_WEIGHT_BOLD, FC_SLANT_ROMAN},
        {"Helvetica-BoldOblique", "sans-serif", FC_WEIGHT_BOLD, FC_SLANT_OBLIQUE},
        {"Courier", "monospace", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
        {"Courier-Oblique", "monospace", FC_WEIGHT_REGULAR, FC_SLANT_OBLIQUE},
        {"Courier-Bold", "monospace", FC_WEIGHT_BOLD, FC_SLANT_ROMAN},
        {"Courier-BoldOblique", "monospace", FC_WEIGHT_BOLD, FC_SLANT_OBLIQUE},
        {"Symbol", "sans-serif", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
    };
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return;
    std::vector<const char*> names;
    for (const Face& face : kFaces) {
      FcPattern* pattern = FcPatternCreate();
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family));
      FcPatternAddInteger(pattern, FC_WEIGHT, face.weight);
      FcPatternAddInteger(pattern, FC_SLANT, face.slant);
      FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
      FcConfigSubstitute(config, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result = FcResultNoMatch;
      FcPattern* match = FcFontMatch(config, pattern, &result);
      FcChar8* file = nullptr;
      if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        fonts.files.emplace_back(reinterpret_cast<const char*>(file));
        names.push_back(face.postScript);
      }
      if (match != nullptr) FcPatternDestroy(match);
      FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    for (size_t i = 0; i < names.size(); ++i)
      fonts.map.push_back(wmfMapping{const_cast<char*>(names[i]), fonts.files[i].data(), FT_ENCODING_NONE});
    if (!fonts.map.empty()) fonts.map.push_back(wmfMapping{nullptr, nullptr, FT_ENCODING_NONE});
  });
  return fonts;
}

// No block of the renderer's own may exceed the largest canvas (4 bytes a pixel) and some room: a record may
// claim any count of points or objects.
constexpr size_t kLargestBlock = size_t(kMaxWmfSide) * kMaxWmfSide * 4 + (size_t(16) << 20);
void* CappedMalloc(void*, size_t size) { return size > kLargestBlock ? nullptr : std::malloc(size); }
void* CappedRealloc(void*, void* block, size_t size) { return size > kLargestBlock ? nullptr : std::realloc(block, size); }
void PlainFree(void*, void* block) { std::free(block); }

struct Api {
  wmfAPI* api = nullptr;
  bool open = false;
  ~Api() {
    if (api == nullptr) return;
    if (open) wmf_mem_close(api);
    wmf_api_destroy(api);
  }
};

bool IsEmf(const uint8_t* data, size_t size) {
  return size >= 44 && codec::Le32(data) == 1 && std::memcmp(data + 40, " EMF", 4) == 0;
}

bool Render(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options, PictureSize*) {
  if (IsEmf(data, size)) return codec::Fail("EMF", "no renderer for enhanced metafiles on this system");
  // A placeable header gives the picture's size; a bare metafile is only its records.
  const bool placeable = size >= 22 && codec::Le32(data) == kPlaceableKey;
  const size_t start = placeable ? 22 : 0;
  const uint8_t* header = data + start;
  if (size < start + 18 || (codec::Le16(header) != 1 && codec::Le16(header) != 2) || codec::Le16(header + 2) != 9)
    return codec::Fail(kName, "not a metafile");
  // The renderer allocates a buffer of the declared largest record before it reads one.
  const uint64_t largestRecord = uint64_t(codec::Le32(header + 12)) * 2;
  if (largestRecord < 6 || largestRecord > size - start - 18)
    return codec::Fail(kName, "declared record size of " + std::to_string(largestRecord) + " bytes does not fit the file");

  const FontFiles& fonts = SystemFonts();
  if (fonts.map.empty()) return codec::Fail(kName, "no fonts to draw metafiles with");
  Api holder;
  wmfAPI_Options apiOptions;
  std::memset(&apiOptions, 0, sizeof apiOptions);
  apiOptions.function = wmf_gd_function;
  apiOptions.malloc = CappedMalloc;
  apiOptions.realloc = CappedRealloc;
  apiOptions.free = PlainFree;
  apiOptions.font.ps = const_cast<wmfMapping*>(fonts.map.data());
  const unsigned long flags =
      WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_FONTMAP | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&holder.api, flags, &apiOptions) != wmf_E_None || holder.api == nullptr) {
    holder.api = nullptr;
    return codec::Fail(kName, "cannot start the renderer");
  }
  wmfAPI* api = holder.api;
  if (wmf_mem_open(api, const_cast<uint8_t*>(data), long(size)) != wmf_E_None)
    return codec::Fail(kName, ErrorText(api->err));
  holder.open = true;
  wmfD_Rect box;
  if (wmf_scan(api, 0, &box) != wmf_E_None) return codec::Fail(kName, ErrorText(api->err));

  unsigned int width = 0, height = 0;
  if (wmf_display_size(api, &width, &height, kScreenDpi, kScreenDpi) != wmf_E_None || width == 0 || height == 0) {
    // Without a placeable header the size is the drawing's own box in its logical units.
    const double w = std::ceil(box.BR.x - box.TL.x), h = std::ceil(box.BR.y - box.TL.y);
    if (!(w >= 1 && h >= 1 && w < 1e9 && h < 1e9)) return codec::Fail(kName, "the drawing has no size");
    width = unsigned(w), height = unsigned(h);
  }
  // The canvas keeps the drawing's proportions within the side and pixel limits.
  double scale = 1;
  scale = std::min(scale, double(kMaxWmfSide) / std::max(width, height));
  const uint64_t limit = std::min<uint64_t>(options.maxPixels, CPicture::kMaxPixels);
  if (double(width) * height * scale * scale > double(limit)) scale = std::sqrt(double(limit) / (double(width) * height));
  const uint32_t canvasWidth = std::max(1u, uint32_t(width * scale)), canvasHeight = std::max(1u, uint32_t(height * scale));
  if (!codec::CheckSize(kName, canvasWidth, canvasHeight, options)) return false;

  // The renderer hands its own canvas over only as an image the caller cannot free, so it writes a PNG to us.
  wmf_gd_t* device = WMF_GD_GetData(api);
  if ((device->flags & WMF_GD_SUPPORTS_PNG) == 0) return codec::Fail(kName, "the renderer cannot write pictures");
  std::vector<uint8_t> png;
  device->type = wmf_gd_png;
  device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;  // with a sink of our own: the PNG comes to it
  device->sink.context = &png;
  device->sink.function = [](void* context, char* buffer, int length) {
    if (length <= 0) return 0;
    try {
      static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(),
                                                            buffer, buffer + length);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    return length;
  };
  device->width = canvasWidth;
  device->height = canvasHeight;
  // The placeable header's frame, in the renderer's points, keeps the margins around what is drawn.
  if (placeable) {
    const double inch = codec::Le16(data + 14) != 0 ? codec::Le16(data + 14) : 1440;
    const auto at = [&](size_t offset) { return float(int16_t(codec::Le16(data + offset)) * 72.0 / inch); };
    const wmfD_Rect frame{{at(6), at(8)}, {at(10), at(12)}};
    if (frame.BR.x > frame.TL.x && frame.BR.y > frame.TL.y) box = frame;
  }
  device->bbox = box;
  if (wmf_play(api, 0, &box) != wmf_E_None) return codec::Fail(kName, ErrorText(api->err));
  if (png.empty()) return codec::Fail(kName, "cannot draw");
  CPicture drawn;
  if (!DecodePicture(kFormatPng, png.data(), png.size(), drawn, options))
    return codec::Fail(kName, "cannot draw: " + GetPictureError());
  if (drawn.GetWidth() != canvasWidth || drawn.GetHeight() != canvasHeight)
    return codec::Fail(kName, "the renderer drew a canvas of another size");
  picture = std::move(drawn);
  return true;
}

}  // namespace

// libwmf is old code that trusts the records it plays (its drawing library ran for minutes on one record of
// a fuzzed file), so the metafile is drawn in a child process with a time limit. The fonts are found before, once.
bool DecodeWmf(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  // Opened before the child starts: a child of a threaded program must not run the dynamic loader.
  if (!WmfLibrary().Require(kName) || !FontconfigLibrary().Require(kName)) return false;
  SystemFonts();
  const auto limit = options.childSeconds != 0 ? std::chrono::seconds(options.childSeconds) : kRenderTimeLimit;
  return DecodeInChild(kName, Render, data, size, picture, options, nullptr, limit);
}
