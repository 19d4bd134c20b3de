#pragma once
// The thumbnails that item details carry: a picture fitted into 320 x 240, centred on 0xF0F0F0.
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kThumbnailWidth = 320;
inline constexpr uint32_t kThumbnailHeight = 240;
inline constexpr uint32_t kThumbnailBackground = 0xF0F0F0;

// Decodes picture bytes of `pictureType` and encodes the thumbnail in `thumbnailFormat` (1 JPEG quality 90,
// 2 PNG). False with `out` empty when the type is 0, the bytes are not such a picture, or the format is
// neither; nothing is reported, callers fall back to another thumbnail.
bool MakeThumbnail(const uint8_t* data, size_t size, int pictureType, uint32_t thumbnailFormat,
                   std::vector<uint8_t>& out);
