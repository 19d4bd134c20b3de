#include "imaging/MngCodec.h"

// The shared library is built with writing and chunk access; its header only declares them when told so.
#define MNG_USE_SO
#include <libmng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imaging/CodecLibrary.h"
#include "imaging/CodecSupport.h"

namespace {

constexpr const char* kName = "MNG";
// Deflated rows expand at most about a thousandfold; MNG adds loops and copies of objects, so an animation's
// frames may show far more pixels than its bytes hold, but its canvas may not.
constexpr uint64_t kMaxPixelsPerByte = 1 << 15;

// libmng runs the animation against a clock; this clock jumps forward by each wait it is asked for, so the
// frames come out at once, each with its delay.
struct Reader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  const DecodeOptions* options = nullptr;
  std::string error;
  CPicture canvas;
  uint32_t clock = 0;
  uint32_t wait = 0;
  bool drawn = false;
  bool roundDone = false;
};

Reader& ReaderOf(mng_handle handle) { return *static_cast<Reader*>(mng_get_userdata(handle)); }

// libmng keeps every image object of a stream whole, at up to 8 bytes a pixel, whatever the canvas is; no single
// block may exceed what the picture limits allow. The allocator has no context, so the ceiling is per thread.
thread_local size_t t_largestBlock = size_t(CPicture::kMaxPixels) * 8;

// libmng expects zeroed memory.
mng_ptr MNG_DECL Allocate(mng_size_t size) { return size > t_largestBlock ? nullptr : std::calloc(1, size); }
void MNG_DECL Release(mng_ptr pointer, mng_size_t) { std::free(pointer); }
mng_bool MNG_DECL OpenStream(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL CloseStream(mng_handle) { return MNG_TRUE; }

mng_bool MNG_DECL ReadData(mng_handle handle, mng_ptr buffer, mng_uint32 length, mng_uint32p done) {
  Reader& reader = ReaderOf(handle);
  const size_t n = std::min<size_t>(length, reader.size - reader.position);
  std::memcpy(buffer, reader.data + reader.position, n);
  reader.position += n;
  *done = mng_uint32(n);
  return MNG_TRUE;
}

mng_bool MNG_DECL KeepError(mng_handle handle, mng_int32 code, mng_int8, mng_chunkid, mng_uint32, mng_int32,
                            mng_int32, mng_pchar text) {
  Reader& reader = ReaderOf(handle);
  if (reader.error.empty()) reader.error = text != nullptr ? text : "error " + std::to_string(code);
  return MNG_FALSE;
}

mng_bool MNG_DECL ProcessHeader(mng_handle handle, mng_uint32 width, mng_uint32 height) {
  Reader& reader = ReaderOf(handle);
  if (!codec::CheckSize(kName, width, height, *reader.options) ||
      !codec::CheckExpansion(kName, uint64_t(width) * height, reader.size, kMaxPixelsPerByte) ||
      !codec::CreatePicture(kName, reader.canvas, width, height, 32, *reader.options)) {
    reader.error = GetPictureError().substr(std::strlen(kName) + 2);
    return MNG_FALSE;
  }
  return mng_set_canvasstyle(handle, MNG_CANVAS_BGRA8) == MNG_NOERROR ? MNG_TRUE : MNG_FALSE;
}

mng_ptr MNG_DECL CanvasLine(mng_handle handle, mng_uint32 line) {
  Reader& reader = ReaderOf(handle);
  if (!reader.canvas.IsValid() || line >= reader.canvas.GetHeight()) return nullptr;
  return reader.canvas.GetRow(line);
}

mng_bool MNG_DECL Refresh(mng_handle handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32) {
  ReaderOf(handle).drawn = true;
  return MNG_TRUE;
}
// Called at the end of every round of the animation (and once while reading).
mng_bool MNG_DECL RoundDone(mng_handle handle, mng_uint32, mng_uint32) {
  ReaderOf(handle).roundDone = true;
  return MNG_TRUE;
}
mng_uint32 MNG_DECL TickCount(mng_handle handle) { return ReaderOf(handle).clock; }
mng_bool MNG_DECL SetTimer(mng_handle handle, mng_uint32 milliseconds) {
  Reader& reader = ReaderOf(handle);
  reader.wait = milliseconds;
  reader.clock += milliseconds;
  return MNG_TRUE;
}

struct Handle {
  mng_handle handle;
  ~Handle() {
    if (handle != MNG_NULL) mng_cleanup(&handle);
  }
};

bool LibraryFail(const std::string& error, const char* what) {
  return codec::Fail(kName, error.empty() ? std::string(what) : std::string(what) + ": " + error);
}

bool Opaque(const CPicture& picture) {
  for (uint32_t y = 0; y < picture.GetHeight(); ++y) {
    const uint8_t* row = picture.GetRow(y);
    for (uint32_t x = 0; x < picture.GetWidth(); ++x)
      if (row[x * 4 + 3] != 255) return false;
  }
  return true;
}

CPicture WithoutAlpha(const CPicture& frame) {
  CPicture out;
  out.Create(frame.GetWidth(), frame.GetHeight(), 24);
  for (uint32_t y = 0; y < frame.GetHeight(); ++y) {
    const uint8_t* in = frame.GetRow(y);
    uint8_t* to = out.GetRow(y);
    for (uint32_t x = 0; x < frame.GetWidth(); ++x) std::memcpy(to + x * 3, in + x * 4, 3);
  }
  out.SetFrameDelay(frame.GetFrameDelay());
  return out;
}

struct Writer {
  std::vector<uint8_t>* out = nullptr;
};

mng_bool MNG_DECL WriteData(mng_handle handle, mng_ptr buffer, mng_uint32 length, mng_uint32p done) {
  auto* writer = static_cast<Writer*>(mng_get_userdata(handle));
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  writer->out->insert(writer->out->end(), bytes, bytes + length);
  *done = length;
  return MNG_TRUE;
}

mng_bool MNG_DECL IgnoreError(mng_handle, mng_int32, mng_int8, mng_chunkid, mng_uint32, mng_int32, mng_int32,
                              mng_pchar) {
  return MNG_FALSE;
}

// A handle on memory: the streams need no opening, `user` is handed to every callback.
mng_handle OpenHandle(void* user, mng_errorproc onError) {
  mng_handle handle = mng_initialize(user, Allocate, Release, MNG_NULL);
  if (handle == MNG_NULL) return handle;
  mng_setcb_openstream(handle, OpenStream);
  mng_setcb_closestream(handle, CloseStream);
  mng_setcb_errorproc(handle, onError);
  return handle;
}

}  // namespace

bool DecodeMng(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  if (!MngLibrary().Require(kName)) return false;
  Reader reader;
  reader.data = data, reader.size = size, reader.options = &options;
  t_largestBlock = size_t(std::min<uint64_t>({options.maxPixels * 8, CPicture::kMaxPixels * 8, options.maxBytes}) + (1 << 20));
  Handle mng{OpenHandle(&reader, KeepError)};
  if (mng.handle == MNG_NULL) return codec::Fail(kName, "out of memory");
  mng_setcb_readdata(mng.handle, ReadData);
  mng_setcb_processheader(mng.handle, ProcessHeader);
  mng_setcb_getcanvasline(mng.handle, CanvasLine);
  mng_setcb_refresh(mng.handle, Refresh);
  mng_setcb_gettickcount(mng.handle, TickCount);
  mng_setcb_settimer(mng.handle, SetTimer);
  mng_setcb_processmend(mng.handle, RoundDone);

  if (mng_read(mng.handle) != MNG_NOERROR) return LibraryFail(reader.error, "damaged file");
  if (!reader.canvas.IsValid()) return LibraryFail(reader.error, "no image");
  reader.roundDone = false;
  uint64_t budget = std::min<uint64_t>(options.maxPixels, CPicture::kMaxPixels);
  const uint64_t area = uint64_t(reader.canvas.GetWidth()) * reader.canvas.GetHeight();
  // The canvas and the copy handed out take their part of the memory ceiling before the frames.
  DecodeOptions left = options;
  left.maxBytes -= std::min<uint64_t>(left.maxBytes, 2 * reader.canvas.GetBitsSize());
  std::vector<CPicture> frames;
  auto capture = [&](uint32_t milliseconds) {
    if (frames.size() >= options.maxFrames) return codec::Fail(kName, "more than " + std::to_string(options.maxFrames) + " frames");
    if (area > budget) return codec::Fail(kName, "the frames exceed the pixel limit");
    if (!codec::CheckMemory(kName, (frames.size() + 1) * reader.canvas.GetBitsSize(), left)) return false;
    budget -= area;
    frames.push_back(reader.canvas);
    frames.back().SetFrameDelay((milliseconds + 5) / 10);
    reader.drawn = false;
    return true;
  };
  mng_retcode status = mng_display(mng.handle);
  while (status == MNG_NEEDTIMERWAIT) {
    if (!capture(reader.wait)) return false;
    if (reader.roundDone) break;  // a looping animation: its first round
    status = mng_display_resume(mng.handle);
  }
  if (status != MNG_NOERROR && status != MNG_NEEDTIMERWAIT) return LibraryFail(reader.error, "damaged image data");
  if ((frames.empty() || reader.drawn) && status == MNG_NOERROR && !capture(0)) return false;

  const bool opaque = std::all_of(frames.begin(), frames.end(), Opaque);
  if (opaque)
    for (CPicture& frame : frames) frame = WithoutAlpha(frame);
  picture = frames.front();
  if (frames.size() > 1) picture.Frames() = std::move(frames);
  return true;
}

namespace {

// One frame as PNG chunks inside the stream: rows of RGB(A) behind filter byte 0, deflated as one stream.
bool PutImage(mng_handle handle, const CPicture& frame, bool alpha) {
  const uint32_t width = frame.GetWidth(), height = frame.GetHeight();
  const uint32_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> raw;
  raw.reserve(size_t(height) * (1 + size_t(width) * channels));
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < width; ++x) {
      const RgbQuad c = frame.GetPixelColor(x, y);
      raw.insert(raw.end(), {c.red, c.green, c.blue});
      if (alpha) raw.push_back(c.alpha);
    }
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    return codec::Fail(kName, "cannot compress the rows");
  if (mng_putchunk_ihdr(handle, width, height, 8, alpha ? 6 : 2, 0, 0, 0) != MNG_NOERROR ||
      mng_putchunk_idat(handle, mng_uint32(packedSize), packed.data()) != MNG_NOERROR ||
      mng_putchunk_iend(handle) != MNG_NOERROR)
    return codec::Fail(kName, "cannot be written");
  return true;
}

}  // namespace

// Every frame of an animation is written, each shown whole (framing mode 3: the background comes back before
// each) for its delay; the stream counts in hundredths of a second, as the frames do.
bool EncodeMng(const CPicture& picture, std::vector<uint8_t>& out) {
  if (!MngLibrary().Require(kName)) return false;
  const std::vector<CPicture>& frames = picture.Frames();
  const bool animated = frames.size() > 1;
  // The layer holds the largest frame: an edit may have made one frame bigger than the others.
  uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  if (animated) {
    width = height = 0;
    for (const CPicture& frame : frames) width = std::max(width, frame.GetWidth()), height = std::max(height, frame.GetHeight());
  }
  bool alpha = false;
  uint32_t playTime = 0;
  for (size_t f = 0; f < (animated ? frames.size() : 1); ++f) {
    const CPicture& frame = animated ? frames[f] : picture;
    alpha = alpha || frame.HasAlpha();
    playTime += frame.GetFrameDelay();
  }

  Writer writer{&out};
  t_largestBlock = size_t(CPicture::kMaxPixels) * 8;
  Handle mng{OpenHandle(&writer, IgnoreError)};
  if (mng.handle == MNG_NULL) return codec::Fail(kName, "out of memory");
  mng_setcb_writedata(mng.handle, WriteData);
  // One image: simplicity says valid, simple and without transparency unless there is alpha. An animation
  // makes no claims.
  const mng_uint32 simplicity = animated ? 0 : alpha ? 0x0000004B : 0x00000001;
  if (mng_create(mng.handle) != MNG_NOERROR ||
      mng_putchunk_mhdr(mng.handle, width, height, animated ? 100 : 1000, animated ? 0 : 1,
                        animated ? mng_uint32(frames.size()) : 1, animated ? playTime : 0, simplicity) != MNG_NOERROR)
    return codec::Fail(kName, "cannot be written");
  // An animation loops, as GIF animations do; the last frame keeps its delay so.
  if (animated && mng_putchunk_term(mng.handle, MNG_TERMACTION_REPEAT, MNG_ITERACTION_LASTFRAME, 0, 0x7FFFFFFF) != MNG_NOERROR)
    return codec::Fail(kName, "cannot be written");
  for (size_t f = 0; f < (animated ? frames.size() : 1); ++f) {
    const CPicture& frame = animated ? frames[f] : picture;
    if (animated && mng_putchunk_fram(mng.handle, MNG_FALSE, MNG_FRAMINGMODE_3, 0, nullptr, MNG_CHANGEDELAY_DEFAULT,
                                      0, 0, 0, frame.GetFrameDelay(), 0, 0, 0, 0, 0, 0, 0, nullptr) != MNG_NOERROR)
      return codec::Fail(kName, "cannot be written");
    if (!PutImage(mng.handle, frame, alpha)) return false;
  }
  if (mng_putchunk_mend(mng.handle) != MNG_NOERROR || mng_write(mng.handle) != MNG_NOERROR)
    return codec::Fail(kName, "cannot be written");
  return true;
}
