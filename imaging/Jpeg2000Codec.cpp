/*
 * Converts between JPEG 2000 bytes in memory and a CPicture through OpenJPEG. Both directions give
 * the library callbacks over a MemoryStream, which must stay alive as long as the library reads or
 * writes. Decoding reads the header first, picks a resolution level, checks size and memory, and
 * has the samples decoded after that; Fill then turns the components into 8, 24 or 32 bpp rows.
 * Encoding copies the pixels into 8-bit components, turns the quality into a compression ratio and
 * lets the library write into the caller's vector. The library's error text is collected on the
 * way and reported with the step that failed.
 */
#include "imaging/Jpeg2000Codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "imaging/CodecSupport.h"

namespace {

constexpr const char* kName = "JPEG 2000";
// OpenJPEG keeps every decoded sample as a 32-bit integer, so its memory grows with the components.
constexpr uint32_t kMaxDecodedComponents = 4;
// Bytes of the main and tile headers a lossy codestream of one tile and one layer takes, about.
constexpr double kHeaderAllowance = 160;

const uint8_t kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};
const uint8_t kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};  // SOC, SIZ

// State behind the four callbacks. Either `data` or `out` is set, and SkipProc tells a writer by
// `out`. The callbacks keep `position` at or below `size`, so the subtraction in ReadProc cannot
// wrap.
struct MemoryStream {
  const uint8_t* data = nullptr;  // reading
  std::vector<uint8_t>* out = nullptr;  // writing
  uint64_t size = 0;
  uint64_t position = 0;
};

OPJ_SIZE_T ReadProc(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  // OpenJPEG takes -1 as the end of the stream; a count of 0 would not tell it that.
  if (stream->position >= stream->size) return OPJ_SIZE_T(-1);
  const uint64_t n = std::min<uint64_t>(count, stream->size - stream->position);
  std::memcpy(buffer, stream->data + stream->position, size_t(n));
  stream->position += n;
  return OPJ_SIZE_T(n);
}

OPJ_SIZE_T WriteProc(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  try {
    // After a seek back the bytes are overwritten in place, so the vector grows just by what goes
    // past its end.
    if (stream->position + count > stream->out->size()) stream->out->resize(size_t(stream->position + count));
  } catch (const std::bad_alloc&) {
    // The caller is C code, which an exception must not pass through, so a failed allocation
    // becomes the stream's error value.
    return OPJ_SIZE_T(-1);
  }
  std::memcpy(stream->out->data() + stream->position, buffer, count);
  stream->position += count;
  stream->size = stream->out->size();
  return count;
}

OPJ_BOOL SeekProc(OPJ_OFF_T offset, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  // An offset equal to the size is allowed: it is the end, where a writer appends and a reader
  // gets -1.
  if (offset < 0 || uint64_t(offset) > stream->size) return OPJ_FALSE;
  stream->position = uint64_t(offset);
  return OPJ_TRUE;
}

// Reading never skips past the end; the writer skips over bytes it fills in later, within what it wrote.
OPJ_OFF_T SkipProc(OPJ_OFF_T count, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  if (count < 0) {
    if (uint64_t(-count) > stream->position) return -1;
  } else if (stream->position + uint64_t(count) > stream->size) {
    if (stream->out == nullptr) return -1;
    try {
      // The gap is filled with zero bytes until the library comes back to write it.
      stream->out->resize(size_t(stream->position + uint64_t(count)));
    } catch (const std::bad_alloc&) {
      return -1;
    }
    stream->size = stream->out->size();
  }
  // The sum is made in signed arithmetic because `count` may be negative; the checks above keep
  // the result from falling below zero.
  stream->position = uint64_t(OPJ_OFF_T(stream->position) + count);
  return count;
}

void KeepMessage(const char* text, void* user) {
  auto* message = static_cast<std::string*>(user);
  // The first message is kept, since later ones often just follow from it. Trailing line ends and
  // spaces go, because the text becomes part of a longer message.
  if (!message->empty() || text == nullptr) return;
  *message = text;
  while (!message->empty() && (message->back() == '\n' || message->back() == ' ')) message->pop_back();
}
void IgnoreMessage(const char*, void*) {}

// These deleters let unique_ptr release the library's objects on every early return; it does not
// call them for a null pointer.
struct CodecCloser {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamCloser {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageCloser {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecCloser>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamCloser>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageCloser>;

StreamPtr MakeStream(MemoryStream& memory, bool input) {
  StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE));
  if (!stream) return stream;
  // The stream holds a bare pointer to `memory`, so the caller's object must outlive the library's
  // use of it. The null free function leaves ownership with the caller.
  opj_stream_set_user_data(stream.get(), &memory, nullptr);
  if (input) {
    // The library works out how many bytes are left from this length, so it has to be the true
    // input size.
    opj_stream_set_user_data_length(stream.get(), memory.size);
    opj_stream_set_read_function(stream.get(), ReadProc);
  } else {
    opj_stream_set_write_function(stream.get(), WriteProc);
  }
  opj_stream_set_skip_function(stream.get(), SkipProc);
  opj_stream_set_seek_function(stream.get(), SeekProc);
  return stream;
}

void SetHandlers(opj_codec_t* codec, std::string& message) {
  // The codec stores the address of `message`; the string has to live as long as the codec can
  // report errors.
  opj_set_error_handler(codec, KeepMessage, &message);
  opj_set_warning_handler(codec, IgnoreMessage, nullptr);
  opj_set_info_handler(codec, IgnoreMessage, nullptr);
}

bool LibraryFail(const std::string& message, const char* what) {
  return codec::Fail(kName, message.empty() ? std::string(what) : std::string(what) + ": " + message);
}

// Divides by 2^shift, rounding up as JPEG 2000 does for reduced sizes: 1001 by 1 gives 1002 >> 1 =
// 501. The 64-bit sum keeps a value near 2^32 from overflowing.
uint32_t CeilShift(uint32_t value, uint32_t shift) { return uint32_t((uint64_t(value) + (uint64_t(1) << shift) - 1) >> shift); }

// The fewest resolution levels among the tiles' components: reductions below it do not exist.
uint32_t ResolutionLevels(opj_codec_t* codec) {
  opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
  if (info == nullptr) return 1;
  // 33 doubles as the mark for nothing found. The answer is then 1, which lets ChooseReduction
  // make no reduction at all.
  uint32_t levels = 33;
  const opj_tile_info_v2_t& tile = info->m_default_tile_info;
  for (uint32_t c = 0; c < info->nbcomps && tile.tccp_info != nullptr; ++c)
    levels = std::min(levels, tile.tccp_info[c].numresolutions);
  opj_destroy_cstr_info(&info);
  return levels == 33 || levels == 0 ? 1 : levels;
}

// The largest reduction that keeps both sides at or above the asked minimum.
// OpenJPEG holds every decoded sample as a 32-bit integer, beside the picture made from them.
uint64_t DecodeBytes(uint32_t width, uint32_t height, uint32_t components, uint32_t reduction) {
  const uint64_t pixels = uint64_t(CeilShift(width, reduction)) * CeilShift(height, reduction);
  // 4000 x 3000 with three components takes 144,000,000 bytes of samples and 48,000,000 for the
  // picture, counted at 32 bpp; one reduction brings the total to a quarter.
  return pixels * components * 4 + pixels * 4;
}

// A caller that takes a smaller picture gets one of at least its asked size, or smaller still when only that
// fits the memory ceiling.
uint32_t ChooseReduction(uint32_t width, uint32_t height, uint32_t components, uint32_t levels,
                         const DecodeOptions& options) {
  if (options.minWidth == 0 && options.minHeight == 0) return 0;
  // A picture smaller than the request is measured against its own size, otherwise it could not
  // meet the minimum at any level. A minimum of 0 on one side leaves that side free.
  const uint32_t needWidth = std::min(width, options.minWidth), needHeight = std::min(height, options.minHeight);
  // For 4000 x 3000, a minimum of 500 x 300 and enough memory, the sides go 2000, 1000, 500; the
  // next step would give 250, so the result is 3. While the current level is over the memory
  // ceiling, the loop goes on below the minimum, as far as the levels reach.
  uint32_t reduction = 0;
  while (reduction + 1 < levels && reduction < 31 &&
         ((CeilShift(width, reduction + 1) >= needWidth && CeilShift(height, reduction + 1) >= needHeight) ||
          DecodeBytes(width, height, components, reduction) > options.maxBytes))
    ++reduction;
  return reduction;
}

// One component scaled to 8 bits and sampled at the output grid: a subsampled component covers dx x dy pixels of
// the grid from its own origin on.
struct Channel {
  // Borrowed from the opj_image_t, which must outlive the channel.
  const opj_image_comp_t* comp = nullptr;
  uint32_t originX = 0, originY = 0;  // of the output grid
  int64_t offset = 0, maximum = 255;

  uint8_t At(uint32_t x, uint32_t y) const {
    // Several grid columns share a sample when dx is above 1: with both origins at 0 and dx = 2,
    // columns 0 and 1 read sample 0. The clamp repeats the edge sample where the grid reaches past
    // the component.
    const int64_t cx = std::clamp<int64_t>(int64_t((uint64_t(originX) + x) / comp->dx) - comp->x0, 0, comp->w - 1);
    const int64_t cy = std::clamp<int64_t>(int64_t((uint64_t(originY) + y) / comp->dy) - comp->y0, 0, comp->h - 1);
    const int64_t value = std::clamp<int64_t>(int64_t(comp->data[size_t(cy) * comp->w + size_t(cx)]) + offset, 0, maximum);
    // Adding half of `maximum` rounds to nearest: a 12-bit 2048 gives (522240 + 2047) / 4095 =
    // 128, and a 1-bit 1 gives 255.
    return maximum == 255 ? uint8_t(value) : uint8_t((value * 255 + maximum / 2) / maximum);
  }
};

// Colour conversion can leave 0 to 255, and a bare cast would wrap such a value around to a wrong
// shade.
uint8_t Clamp8(double value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

bool Fill(const opj_image_t& image, CPicture& picture, uint32_t originX, uint32_t originY, uint32_t width,
          uint32_t height, const DecodeOptions& options) {
  const uint32_t used = std::min(image.numcomps, kMaxDecodedComponents);
  Channel channels[kMaxDecodedComponents];
  for (uint32_t c = 0; c < used; ++c) {
    const opj_image_comp_t& comp = image.comps[c];
    // A component may be smaller than the output, as subsampled ones are, but not larger. A zero
    // dx or dy would divide by zero in Channel::At, and a zero w or h would turn its clamp range
    // around.
    if (comp.data == nullptr || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.w > width ||
        comp.h > height)
      return codec::Fail(kName, "component " + std::to_string(c) + " has no data of the picture's size");
    // A precision of 0 would make `maximum` 0, the divisor in Channel::At.
    if (comp.prec == 0 || comp.prec > 31) return codec::Fail(kName, "unsupported precision " + std::to_string(comp.prec));
    // Signed samples are shifted up to start at 0: 8-bit values from -128 to 127 become 0 to 255
    // with an offset of 128.
    channels[c] = Channel{&comp, originX, originY, comp.sgnd ? int64_t(1) << (comp.prec - 1) : 0,
                          (int64_t(1) << comp.prec) - 1};
  }
  // A single extra component is alpha: grey + alpha, or the fourth of four.
  const bool grey = used < 3;
  // With more than four components in the file `used` is 4, so the fourth counts as alpha there
  // too.
  const bool alpha = used == 2 || used == 4;
  const bool ycc = !grey && (image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC);
  const bool cmyk = used == 4 && image.color_space == OPJ_CLRSPC_CMYK;
  if (grey && !alpha) {
    if (!codec::CreatePicture(kName, picture, width, height, 8, options)) return false;
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* row = picture.GetRow(y);
      for (uint32_t x = 0; x < width; ++x) row[x] = channels[0].At(x, y);
    }
    return true;
  }
  // In CMYK the fourth component is black, not alpha, so the picture needs no alpha byte.
  const uint32_t bpp = alpha && !cmyk ? 32 : 24;
  if (!codec::CreatePicture(kName, picture, width, height, bpp, options)) return false;
  const uint32_t step = bpp / 8;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* out = picture.GetRow(y);
    for (uint32_t x = 0; x < width; ++x, out += step) {
      uint8_t r, g, b;
      if (grey) {
        r = g = b = channels[0].At(x, y);
      } else if (ycc) {
        // Chroma is centred on 128 after scaling. Luma 76 with cb 85 and cr 255 gives red 254.05,
        // green 0.1 and blue -0.2, stored as 254, 0, 0.
        const double luma = channels[0].At(x, y), cb = channels[1].At(x, y) - 128.0, cr = channels[2].At(x, y) - 128.0;
        r = Clamp8(luma + 1.402 * cr);
        g = Clamp8(luma - 0.344136 * cb - 0.714136 * cr);
        b = Clamp8(luma + 1.772 * cb);
      } else if (cmyk) {
        // Here 0 means no ink. Cyan 51 with black 127 gives red 204 * 128 / 255 = 102.
        const int k = 255 - channels[3].At(x, y);
        r = uint8_t((255 - channels[0].At(x, y)) * k / 255);
        g = uint8_t((255 - channels[1].At(x, y)) * k / 255);
        b = uint8_t((255 - channels[2].At(x, y)) * k / 255);
      } else {
        r = channels[0].At(x, y), g = channels[1].At(x, y), b = channels[2].At(x, y);
      }
      // Rows are stored blue first.
      out[0] = b, out[1] = g, out[2] = r;
      if (step == 4) out[3] = channels[used - 1].At(x, y);
    }
  }
  return true;
}

}  // namespace

bool DecodeJpeg2000(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
                    PictureSize* storedSize) {
  OPJ_CODEC_FORMAT format;
  // The length is compared before the bytes, so short or empty input is refused without reading
  // past its end.
  if (size >= sizeof kJp2Signature && std::memcmp(data, kJp2Signature, sizeof kJp2Signature) == 0)
    format = OPJ_CODEC_JP2;
  else if (size >= sizeof kCodestreamStart && std::memcmp(data, kCodestreamStart, sizeof kCodestreamStart) == 0)
    format = OPJ_CODEC_J2K;
  else
    return codec::Fail(kName, "neither a JP2 file nor a codestream");

  // Declared before the codec, so it is destroyed after it; the error handler keeps a pointer to
  // this string.
  std::string message;
  CodecPtr decoder(opj_create_decompress(format));
  MemoryStream memory{data, nullptr, size, 0};
  StreamPtr stream = MakeStream(memory, true);
  if (!decoder || !stream) return codec::Fail(kName, "out of memory");
  SetHandlers(decoder.get(), message);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(decoder.get(), &parameters)) return LibraryFail(message, "cannot set up the decoder");
  // A cut codestream is an error, not a picture with grey parts.
  opj_decoder_set_strict_mode(decoder.get(), OPJ_TRUE);

  opj_image_t* header = nullptr;
  if (!opj_read_header(stream.get(), decoder.get(), &header) || header == nullptr)
    return LibraryFail(message, "damaged header");
  // From here on the image is owned and is released on every return.
  ImagePtr image(header);
  if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0)
    return codec::Fail(kName, "the picture has no pixels");
  // The check above makes both differences positive; unsigned subtraction would otherwise wrap to
  // a huge size.
  const uint32_t width = image->x1 - image->x0, height = image->y1 - image->y0;
  if (!codec::CheckSize(kName, width, height, options)) return false;
  // This is the full size, before any reduction, and it stays set even if a later step fails.
  if (storedSize != nullptr) *storedSize = PictureSize{width, height};

  if (image->numcomps > kMaxDecodedComponents) {
    const OPJ_UINT32 first[kMaxDecodedComponents] = {0, 1, 2, 3};
    if (!opj_set_decoded_components(decoder.get(), kMaxDecodedComponents, first, OPJ_FALSE))
      return LibraryFail(message, "cannot choose the components");
  }
  const uint32_t components = std::min(image->numcomps, kMaxDecodedComponents);
  const uint32_t reduction = ChooseReduction(width, height, components, ResolutionLevels(decoder.get()), options);
  // All components together stay within what a 32-bit picture at the pixel limit takes, and within the memory
  // ceiling. No ratio of pixels to bytes is asked for: a flat picture is a run of empty code blocks, and
  // 1600 x 1200 of one colour takes 280 bytes.
  const uint64_t samples = uint64_t(CeilShift(width, reduction)) * CeilShift(height, reduction) * components;
  if (samples > std::min<uint64_t>(options.maxPixels, CPicture::kMaxPixels))
    return codec::Fail(kName, std::to_string(width) + " x " + std::to_string(height) + " in " +
                                  std::to_string(image->numcomps) + " components exceeds the memory limit");
  // The check comes before opj_decode, which allocates the samples. It can still fail after
  // ChooseReduction, when the file has too few levels to get under the ceiling or the caller asked
  // for no smaller picture.
  if (!codec::CheckMemory(kName, DecodeBytes(width, height, components, reduction), options)) return false;
  // The reduction has to be set after the header is read and before decoding starts.
  if (reduction > 0 && !opj_set_decoded_resolution_factor(decoder.get(), reduction))
    return LibraryFail(message, "cannot reduce the resolution");
  if (!opj_decode(decoder.get(), stream.get(), image.get()) || !opj_end_decompress(decoder.get(), stream.get()))
    return LibraryFail(message, "damaged image data");

  // Both edges are rounded and then subtracted, which can differ from rounding the width: an area
  // from 1 to 6 reduced once spans 1 to 3, so 2 columns, while its width of 5 would round to 3.
  const uint32_t x0 = CeilShift(image->x0, reduction), y0 = CeilShift(image->y0, reduction);
  const uint32_t outWidth = CeilShift(image->x1, reduction) - x0, outHeight = CeilShift(image->y1, reduction) - y0;
  // A narrow area can vanish: from 1 to 2 at reduction 2, both edges round to 1.
  if (outWidth == 0 || outHeight == 0) return codec::Fail(kName, "the picture has no pixels");
  return Fill(*image, picture, x0, y0, outWidth, outHeight, options);
}

bool EncodeJpeg2000(const CPicture& picture, bool fileFormat, float quality, std::vector<uint8_t>& out) {
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  const bool grey = picture.IsGrayScale() && !picture.HasAlpha();
  const bool alpha = picture.HasAlpha();
  // A grey picture with alpha is written as four components, its colour repeated in the first
  // three.
  const uint32_t count = grey ? 1 : alpha ? 4 : 3;
  opj_image_cmptparm_t parts[4];
  // Clears the fields not set below, such as the component origins.
  std::memset(parts, 0, sizeof parts);
  for (uint32_t c = 0; c < count; ++c) {
    parts[c].dx = parts[c].dy = 1;
    parts[c].w = width;
    parts[c].h = height;
    parts[c].prec = 8;
    parts[c].sgnd = 0;
  }
  ImagePtr image(opj_image_create(count, parts, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!image) return codec::Fail(kName, "out of memory");
  // opj_image_create takes component sizes but not the image area, so the area is set here.
  image->x0 = image->y0 = 0;
  image->x1 = width;
  image->y1 = height;
  // Marks the component as opacity, which the JP2 writer records in the file header.
  if (alpha) image->comps[3].alpha = 1;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const RgbQuad c = picture.GetPixelColor(x, y);
      const size_t at = size_t(y) * width + x;
      if (grey) {
        // Red, green and blue are equal in a grey picture, so red stands for the level.
        image->comps[0].data[at] = c.red;
        continue;
      }
      image->comps[0].data[at] = c.red, image->comps[1].data[at] = c.green, image->comps[2].data[at] = c.blue;
      if (alpha) image->comps[3].data[at] = c.alpha;
    }

  opj_cparameters_t parameters;
  // The default is six levels, which needs a shorter side of at least 32 pixels. A side of 20 gets
  // five, since 32 is above 20 and 16 is not.
  opj_set_default_encoder_parameters(&parameters);
  // Each resolution level halves the picture; a small picture has fewer of them.
  while (parameters.numresolution > 1 && (uint32_t(1) << (parameters.numresolution - 1)) > std::min(width, height))
    --parameters.numresolution;
  parameters.tcp_numlayers = 1;
  // Makes the encoder allocate bits by the ratios in tcp_rates.
  parameters.cp_disto_alloc = 1;
  if (quality >= 100) {
    parameters.tcp_rates[0] = 0;  // every bit kept
  } else {
    parameters.irreversible = 1;
    // The ratio is of the codestream, headers included; they are counted on top of the pixel data, or a small
    // picture would be left with almost nothing for its pixels.
    const double raw = double(width) * height * count;
    // A 1000 x 1000 RGB picture at quality 90 has 3,000,000 raw bytes and a target of 272,727 +
    // 160, a ratio of about 10.99. At 16 x 16 and quality 50 the 768 raw bytes get a target of
    // 175, a ratio of 4.4 instead of 51. Negative qualities count as 0.
    const double target = raw / (101.0 - std::max(quality, 0.0f)) + kHeaderAllowance;
    // For a tiny picture the allowance can exceed the raw size, so the ratio is held at 1 or
    // above.
    parameters.tcp_rates[0] = float(std::max(1.0, raw / target));
  }
  // The colour transform works on the first three components, so grey must go without it; alpha is
  // left as it is.
  parameters.tcp_mct = count >= 3 ? 1 : 0;

  std::string message;
  CodecPtr encoder(opj_create_compress(fileFormat ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  MemoryStream memory{nullptr, &out, 0, 0};
  StreamPtr stream = MakeStream(memory, false);
  if (!encoder || !stream) return codec::Fail(kName, "out of memory");
  SetHandlers(encoder.get(), message);
  if (!opj_setup_encoder(encoder.get(), &parameters, image.get())) return LibraryFail(message, "cannot set up the encoder");
  // The three calls must run in this order, and the first failure stops the chain. Ending the
  // compression flushes the stream and, for a JP2 file, seeks back to fill in the box lengths.
  // After a failure `out` may hold part of a file.
  if (!opj_start_compress(encoder.get(), image.get(), stream.get()) || !opj_encode(encoder.get(), stream.get()) ||
      !opj_end_compress(encoder.get(), stream.get()))
    return LibraryFail(message, "cannot be written");
  return true;
}
