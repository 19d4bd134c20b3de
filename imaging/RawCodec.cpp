#include "imaging/RawCodec.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "imaging/CodecLibrary.h"
#include "imaging/CodecSupport.h"
#include "imaging/IsolatedDecode.h"

namespace {

constexpr const char* kName = "RAW";
// Sensor data takes one to two bytes a pixel, a little less when compressed; far fewer bytes are a cut or a
// hostile header.
constexpr uint64_t kMaxPixelsPerByte = 16;
// A camera's largest files develop in a few seconds; a hostile one may loop.
constexpr std::chrono::seconds kDevelopTimeLimit{60};

struct RawCloser {
  void operator()(libraw_data_t* raw) const { libraw_close(raw); }
};
struct ImageCloser {
  void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};

struct Trouble {
  int dataErrors = 0;
  int offset = 0;
  bool memory = false;
};

void NoteDataError(void* user, const char*, const int offset) {
  auto* trouble = static_cast<Trouble*>(user);
  if (trouble->dataErrors++ == 0) trouble->offset = offset;
}
void NoteMemoryError(void* user, const char*, const char*) { static_cast<Trouble*>(user)->memory = true; }

bool LibraryFail(const char* what, int code, const Trouble& trouble) {
  if (trouble.memory) return codec::Fail(kName, std::string(what) + ": out of memory");
  if (code == LIBRAW_SUCCESS) return codec::Fail(kName, what);
  return codec::Fail(kName, std::string(what) + ": " + libraw_strerror(code));
}

bool Develop(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
             PictureSize* storedSize) {
  std::unique_ptr<libraw_data_t, RawCloser> raw(libraw_init(0));
  if (!raw) return codec::Fail(kName, "out of memory");
  Trouble trouble;
  libraw_set_dataerror_handler(raw.get(), NoteDataError, &trouble);
  libraw_set_memerror_handler(raw.get(), NoteMemoryError, &trouble);
  // LibRaw's own allocation ceiling follows ours: the sensor plane and its four-channel working copy.
  const uint64_t limit = std::min<uint64_t>(options.maxPixels, CPicture::kMaxPixels);
  raw->params.max_raw_memory_mb = unsigned(std::min<uint64_t>(2048, ((limit * 10) >> 20) + 64));

  int code = libraw_open_buffer(raw.get(), const_cast<uint8_t*>(data), size);
  if (code != LIBRAW_SUCCESS) return LibraryFail("not a camera RAW file", code, trouble);
  const libraw_image_sizes_t& sizes = raw->sizes;
  if (!codec::CheckSize(kName, sizes.raw_width, sizes.raw_height, options) ||
      !codec::CheckSize(kName, sizes.width, sizes.height, options))
    return false;
  if (!codec::CheckExpansion(kName, uint64_t(sizes.raw_width) * sizes.raw_height, size, kMaxPixelsPerByte))
    return false;
  const bool turned = (sizes.flip & 4) != 0;
  const uint32_t width = turned ? sizes.height : sizes.width, height = turned ? sizes.width : sizes.height;
  if (storedSize != nullptr) *storedSize = PictureSize{width, height};

  raw->params.output_bps = 8;
  raw->params.use_camera_wb = 1;
  raw->params.user_qual = int(std::min<uint32_t>(options.rawInterpolation, 3));
  const bool thumbnail = options.minWidth != 0 || options.minHeight != 0;
  // Developing holds the sensor plane, four 16-bit channels a pixel and the picture; at half size a quarter.
  const uint64_t developBytes =
      uint64_t(sizes.raw_width) * sizes.raw_height * 2 + uint64_t(width) * height * 8 + codec::PictureBytes(width, height, 24);
  raw->params.half_size = thumbnail && ((width / 2 >= std::min(width, options.minWidth) &&
                                         height / 2 >= std::min(height, options.minHeight)) ||
                                        developBytes > options.maxBytes)
                              ? 1
                              : 0;

  code = libraw_unpack(raw.get());
  if (code != LIBRAW_SUCCESS) return LibraryFail("cannot read the sensor data", code, trouble);
  // LibRaw reads zeros past the end of a cut file and only reports it here.
  if (trouble.dataErrors > 0)
    return codec::Fail(kName, "damaged sensor data near byte " + std::to_string(trouble.offset));
  code = libraw_dcraw_process(raw.get());
  if (code != LIBRAW_SUCCESS) return LibraryFail("cannot develop the picture", code, trouble);
  int made = LIBRAW_SUCCESS;
  std::unique_ptr<libraw_processed_image_t, ImageCloser> image(libraw_dcraw_make_mem_image(raw.get(), &made));
  if (!image) return LibraryFail("cannot develop the picture", made, trouble);
  if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (image->colors != 1 && image->colors != 3))
    return codec::Fail(kName, "unexpected developed picture of " + std::to_string(image->colors) + " colours");
  const uint32_t colors = image->colors;
  const uint64_t needed = uint64_t(image->width) * image->height * colors;
  if (!codec::CheckBytes(kName, needed, image->data_size)) return false;
  if (!codec::CreatePicture(kName, picture, image->width, image->height, colors == 1 ? 8 : 24, options))
    return false;
  for (uint32_t y = 0; y < image->height; ++y) {
    const uint8_t* in = image->data + size_t(y) * image->width * colors;
    uint8_t* out = picture.GetRow(y);
    if (colors == 1) {
      std::copy(in, in + image->width, out);
      continue;
    }
    for (uint32_t x = 0; x < image->width; ++x, in += 3, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
  }
  return true;
}

}  // namespace

// LibRaw parses hundreds of camera formats, and the packaged version crashes on some damaged files (a null
// pointer in its TIFF parser, found by fuzzing): it runs in a child process. All LibRaw work happens in children,
// so the parent never starts the library's OpenMP threads, which do not survive a fork.
bool DecodeRaw(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
               PictureSize* storedSize) {
  // Opened before the child starts: a child of a threaded program must not run the dynamic loader.
  if (!RawLibrary().Require(kName)) return false;
  const auto limit = options.childSeconds != 0 ? std::chrono::seconds(options.childSeconds) : kDevelopTimeLimit;
  return DecodeInChild(kName, Develop, data, size, picture, options, storedSize, limit);
}
