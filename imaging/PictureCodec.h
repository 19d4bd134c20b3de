#pragma once
// Decoding and encoding pictures held in memory, by format id (PictureFormat).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Picture.h"

// Ceilings of the memory one decode may take for its picture, all its frames and its working buffers together:
// the picture window's, and the far smaller one of thumbnails and metadata reads, which decode at a reduced
// size where the codec can (JPEG's scaled transform, JPEG 2000's resolution levels, RAW's half size).
inline constexpr uint64_t kPictureMaxBytes = uint64_t(1) << 30;
inline constexpr uint64_t kPreviewMaxBytes = uint64_t(64) << 20;

struct DecodeOptions {
  // A decoder that can shrink cheaply while decoding (JPEG) may deliver a smaller picture, but never narrower
  // than min(width, minWidth) nor lower than min(height, minHeight). 0 asks for the full size.
  uint32_t minWidth = 0;
  uint32_t minHeight = 0;
  // Declared sizes above this many pixels are refused before anything is allocated.
  uint64_t maxPixels = CPicture::kMaxPixels;
  // Bytes the decode may allocate, checked before composing frames or allocating pixels.
  uint64_t maxBytes = kPictureMaxBytes;
  // Pictures of several images (icons) with more images than this are refused; all images together stay
  // within maxPixels.
  uint32_t maxFrames = 256;
  // Camera RAW demosaicing, the RAW option word of the picture options: 0 linear, 1 VNG, 2 PPG, 3 AHD.
  uint32_t rawInterpolation = 0;
  // Seconds a decoder that runs in a child process (RAW, metafiles) may take; 0 keeps the codec's own limit.
  uint32_t childSeconds = 0;
};

// The codec option words come from the picture (CPicture::GetCodecOption).
struct EncodeOptions {
  float jpegQuality = -1;  // 0..100; below 0 the picture's own quality
};

// The picture's size as stored, before any shrinking on decode.
struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

bool CanDecodeFormat(int format);
bool CanEncodeFormat(int format);

// Why the last DecodePicture or EncodePicture of this thread failed ("BMP: truncated ..."). After success it is
// empty, or a warning that the picture came from a cut file and is incomplete (JPEG).
const std::string& GetPictureError();
void SetPictureError(std::string text);

// False, with `picture` empty and GetPictureError set, for an unknown format or bytes that are not a whole
// picture of it. Never throws.
bool DecodePicture(int format, const uint8_t* data, size_t size, CPicture& picture,
                   const DecodeOptions& options = {}, PictureSize* storedSize = nullptr);
// Replaces `out` with the encoded bytes; false (and `out` empty) when the format cannot be written.
bool EncodePicture(const CPicture& picture, int format, std::vector<uint8_t>& out,
                   const EncodeOptions& options = {});
// Tests: `hook` runs at the start of each EncodePicture, on the thread that calls it (null: none), so that a
// test can look at the program while an encode holds it.
void BeforeEachEncode(void (*hook)());
