/*
 * Puts the 14-byte BMP file header around the device-independent bitmap codec: reading checks
 * signature and pixel offset before handing the rest on, writing appends the bitmap and then fills
 * in the header.
 */
#include "imaging/BmpCodec.h"

#include "imaging/CodecSupport.h"
#include "imaging/DibCodec.h"

using namespace codec;

bool DecodeBmp(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  if (size < 14 + 12) return Fail("BMP", "truncated file header");
  if (data[0] != 'B' || data[1] != 'M') return Fail("BMP", "no BM signature");
  const uint32_t offBits = Le32(data + 10);
  // Writers that leave the pixel offset 0 mean "right after the palette".
  if (offBits != 0 && (offBits < 14 + 12 || offBits > size)) return Fail("BMP", "pixel offset outside the file");
  // The offset is passed on relative to the end of the file header: 54 becomes 40.
  return DecodeDib(data + 14, size - 14, offBits == 0 ? 0 : offBits - 14, false, picture, options);
}

bool EncodeBmp(const CPicture& picture, std::vector<uint8_t>& out) {
  out.assign({'B', 'M'});
  PutLe32(out, 0);
  PutLe32(out, 0);
  PutLe32(out, 0);
  AppendDib(picture, false, out);
  // With 256 palette entries this is 14 + 40 + 1024 = 1078.
  const uint32_t offBits = 14 + 40 + 4 * uint32_t(picture.IsIndexed() ? picture.Palette().size() : 0);
  for (int i = 0; i < 4; ++i) {
    // The file size is known only after AppendDib, so the zeros written above are patched here,
    // low byte first.
    out[2 + i] = uint8_t(uint64_t(out.size()) >> (8 * i));
    out[10 + i] = uint8_t(offBits >> (8 * i));
  }
  return true;
}
