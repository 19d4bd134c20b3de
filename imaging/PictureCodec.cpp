/*
 * Routes each decode and encode to the codec of a format id, found in one table. Both directions
 * follow the same course: clear the output and the thread's error text, look up the codec, check
 * the input, run the codec, and after a failure leave the output empty with an error text set.
 * Clearing the text first matters, because an empty text after a failed codec means that it gave
 * no reason and a general one is filled in. The only state kept here is the encode hook, which all
 * threads share.
 */
#include "imaging/PictureCodec.h"

#include <atomic>
#include <exception>
#include <new>

#include "imaging/BmpCodec.h"
#include "imaging/GifCodec.h"
#include "imaging/IcoCodec.h"
#include "imaging/Jpeg2000Codec.h"
#include "imaging/JpegCodec.h"
#include "imaging/MngCodec.h"
#include "imaging/PcxCodec.h"
#include "imaging/PgxCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/PngCodec.h"
#include "imaging/PnmCodec.h"
#include "imaging/RasCodec.h"
#include "imaging/RawCodec.h"
#include "imaging/SkaCodec.h"
#include "imaging/TgaCodec.h"
#include "imaging/TiffCodec.h"
#include "imaging/WbmpCodec.h"
#include "imaging/WmfCodec.h"

namespace {

using Decoder = bool (*)(const uint8_t*, size_t, CPicture&, const DecodeOptions&);
using Encoder = bool (*)(const CPicture&, std::vector<uint8_t>&);

// One row of the table. A null function means that the plain signature does not serve: the format
// needs its own branch in DecodePicture or EncodePicture, or must be refused by IsReadOnly, or the
// final else would call null. `name` starts the error texts.
struct Codec {
  int format;
  const char* name;
  Decoder decode;
  Encoder encode;
};

// JPEG, PNG and JPEG 2000 take their own paths below: they report the stored size; JPEG, TIFF and JPEG 2000 take
// options.
const Codec kCodecs[] = {
    {kFormatBmp, "BMP", DecodeBmp, EncodeBmp},     {kFormatJpeg, "JPEG", nullptr, nullptr},
    {kFormatPng, "PNG", nullptr, nullptr}, {kFormatIco, "ICO", DecodeIco, EncodeIco},
    {kFormatTga, "TGA", DecodeTga, EncodeTga},     {kFormatPcx, "PCX", DecodePcx, EncodePcx},
    {kFormatWbmp, "WBMP", DecodeWbmp, EncodeWbmp}, {kFormatPgx, "PGX", DecodePgx, EncodePgx},
    {kFormatPnm, "PNM", DecodePnm, EncodePnm},     {kFormatRas, "RAS", DecodeRas, EncodeRas},
    {kFormatSka, "SKA", DecodeSka, EncodeSka},     {kFormatGif, "GIF", DecodeGif, EncodeGif},
    {kFormatTiff, "TIFF", DecodeTiff, nullptr},    {kFormatJp2, "JP2", nullptr, nullptr},
    {kFormatJpc, "JPC", nullptr, nullptr},         {kFormatRaw, "RAW", nullptr, nullptr},
    {kFormatMng, "MNG", DecodeMng, EncodeMng},     {kFormatWmf, "WMF", DecodeWmf, nullptr},
};

// Read only: camera RAW and metafiles.
bool IsReadOnly(int format) { return format == kFormatRaw || format == kFormatWmf; }

// Linear search; the result points into the constant table and stays valid, null for an unknown
// id.
const Codec* Find(int format) {
  for (const Codec& codec : kCodecs)
    if (codec.format == format) return &codec;
  return nullptr;
}

}  // namespace

bool CanDecodeFormat(int format) { return Find(format) != nullptr; }

// Both tests are needed: IsReadOnly alone is false for an unknown id as well.
bool CanEncodeFormat(int format) { return Find(format) != nullptr && !IsReadOnly(format); }

// Empties `picture` before the first check, so whatever it held is gone even when the format is
// unknown. `storedSize` may be null.
bool DecodePicture(int format, const uint8_t* data, size_t size, CPicture& picture,
                   const DecodeOptions& options, PictureSize* storedSize) {
  picture.Destroy();
  SetPictureError({});
  const Codec* codec = Find(format);
  if (codec == nullptr) {
    SetPictureError("no decoder for picture type " + std::to_string(format));
    return false;
  }
  if (data == nullptr || size == 0) {
    SetPictureError(std::string(codec->name) + ": no data");
    return false;
  }
  bool ok = false;
  // Turns the codec's exceptions into an error text and false. bad_alloc derives from
  // std::exception, so its handler has to come first to give its own text.
  try {
    if (format == kFormatJpeg) ok = DecodeJpeg(data, size, picture, options, storedSize);
    else if (format == kFormatPng) ok = DecodePng(data, size, picture, options, storedSize);
    else if (format == kFormatJp2 || format == kFormatJpc) ok = DecodeJpeg2000(data, size, picture, options, storedSize);
    else if (format == kFormatRaw) ok = DecodeRaw(data, size, picture, options, storedSize);
    else ok = codec->decode(data, size, picture, options);
  } catch (const std::bad_alloc&) {
    SetPictureError(std::string(codec->name) + ": out of memory");
    ok = false;
  } catch (const std::exception& e) {
    SetPictureError(std::string(codec->name) + ": " + e.what());
    ok = false;
  }
  // The decoder may have stopped with rows already filled in, so the picture is emptied. A reason
  // the decoder set itself is kept.
  if (!ok) {
    picture.Destroy();
    if (GetPictureError().empty()) SetPictureError(std::string(codec->name) + ": damaged or unsupported data");
    return false;
  }
  picture.SetType(format);
  // Decoders called through the table never see `storedSize`, so the decoded size is reported for
  // them. Those with a null entry were handed the pointer, and their value must not be
  // overwritten: a shrunken JPEG would otherwise report its reduced size.
  if (storedSize && codec->decode != nullptr)
    *storedSize = PictureSize{picture.GetWidth(), picture.GetHeight()};
  return true;
}

namespace {
// Atomic because the hook may be set on one thread while another is encoding.
std::atomic<void (*)()> g_beforeEachEncode{nullptr};
}  // namespace

void BeforeEachEncode(void (*hook)()) { g_beforeEachEncode.store(hook); }

// Writes the picture through its codec into `out`, whose old contents are dropped even if the call
// then fails.
bool EncodePicture(const CPicture& picture, int format, std::vector<uint8_t>& out, const EncodeOptions& options) {
  // Loaded once into a local, so a change to null between the test and the call does no harm.
  if (void (*hook)() = g_beforeEachEncode.load()) hook();
  out.clear();
  SetPictureError({});
  const Codec* codec = Find(format);
  // The null test comes first; past this check `codec` can be used for the error texts.
  if (codec == nullptr || IsReadOnly(format)) {
    SetPictureError("no encoder for picture type " + std::to_string(format));
    return false;
  }
  if (!picture.IsValid()) {
    SetPictureError(std::string(codec->name) + ": the picture has no pixels");
    return false;
  }
  bool ok = false;
  try {
    // 0 is a real quality; only a negative value falls back to the picture's own, so -1 with a
    // picture at 90 gives 90.
    const float quality = options.jpegQuality >= 0 ? options.jpegQuality : picture.GetJpegQuality();
    // TIFF takes a whole number, rounded: 89.6 becomes 90. The last else is reached only by
    // formats with an encoder in the table, since RAW and WMF were refused above and the other
    // null entries have branches here.
    if (format == kFormatJpeg) ok = EncodeJpeg(picture, quality, picture.GetCodecOption(kFormatJpeg), out);
    else if (format == kFormatTiff)
      ok = EncodeTiff(picture, picture.GetCodecOption(kFormatTiff), int(quality + 0.5f), out);
    else if (format == kFormatPng) ok = EncodePng(picture, out, picture.GetCodecOption(kFormatPng));
    else if (format == kFormatJp2 || format == kFormatJpc) ok = EncodeJpeg2000(picture, format == kFormatJp2, quality, out);
    else ok = codec->encode(picture, out);
  } catch (const std::bad_alloc&) {
    SetPictureError(std::string(codec->name) + ": out of memory");
    ok = false;
  }
  // Drops bytes a failed encoder may already have written, so that no caller saves a partial file.
  if (!ok) {
    out.clear();
    if (GetPictureError().empty()) SetPictureError(std::string(codec->name) + ": cannot be written");
  }
  return ok;
}
