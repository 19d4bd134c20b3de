#pragma once
// What every own codec shares: the error text of the last failure, the limits checked before allocating, and
// bounded byte access to untrusted input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/PictureCodec.h"
#include "imaging/PictureRows.h"

namespace codec {

// Records "<format>: <why>" as the thread's last picture error and returns false.
bool Fail(const char* format, const std::string& why);
// A decode that succeeds on a cut file leaves "<format>: truncated: the picture is incomplete" behind.
void WarnTruncated(const char* format);

// Checks a declared size before anything is allocated: no zero side, width x height within the options'
// ceiling. CheckBytes: the input holds what the header says follows.
bool CheckSize(const char* format, uint64_t width, uint64_t height, const DecodeOptions& options);
bool CheckBytes(const char* format, uint64_t needed, uint64_t available);
// A compressed picture cannot claim more pixels than its format can expand from the bytes it has.
bool CheckExpansion(const char* format, uint64_t pixels, uint64_t available, uint64_t pixelsPerByte);

// Bytes of a picture's pixel rows; CheckMemory: `bytes` fit in the options' memory ceiling.
uint64_t PictureBytes(uint64_t width, uint64_t height, uint32_t bpp);
bool CheckMemory(const char* format, uint64_t bytes, const DecodeOptions& options);

// Creates the picture after CheckSize and CheckMemory; allocation failure becomes an error.
bool CreatePicture(const char* format, CPicture& picture, uint32_t width, uint32_t height, uint32_t bpp,
                   const DecodeOptions& options);

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
inline void PutLe16(std::vector<uint8_t>& out, uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
inline void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// The receiver of rows that makes the picture itself (CreatePicture at the start).
class PictureRows : public CPictureRowSink {
 public:
  PictureRows(const char* format, CPicture& picture, const DecodeOptions& options)
      : m_format(format), m_picture(picture), m_options(options) {}
  bool Begin(uint32_t width, uint32_t height, uint32_t bpp, const std::vector<RgbQuad>& palette) override;
  uint8_t* Row(uint32_t y) override { return m_picture.GetRow(y); }
  bool RowDone(uint32_t) override { return true; }

 private:
  const char* m_format;
  CPicture& m_picture;
  const DecodeOptions& m_options;
};

// A whole picture through a row decoder: made at the start, left empty on failure.
template <typename RowDecoder>
bool DecodeWhole(const char* format, CPicture& picture, const DecodeOptions& options, RowDecoder decode) {
  PictureRows rows(format, picture, options);
  const bool ok = decode(static_cast<CPictureRowSink&>(rows));
  if (!ok) picture.Destroy();
  return ok;
}

// Luminance of a colour, 0..255, by the common 299/587/114 weights.
inline uint8_t Luminance(RgbQuad c) { return uint8_t((c.red * 299 + c.green * 587 + c.blue * 114 + 500) / 1000); }

// Gives an indexed picture `count` palette entries, the rest black: pictures keep 2^bpp entries.
void SetPaletteSize(CPicture& picture, size_t count);

}  // namespace codec
