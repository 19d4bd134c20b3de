/*
 * Moves pictures between PNG files and RGBA images through libpng's simplified API, where one
 * png_image struct carries the size, format and error message from call to call. Reading takes two
 * steps so that the size can be checked before the pixel buffer exists.
 */
#include "tools/makepictures/PngFile.h"

#include <png.h>

namespace {

// Refuses absurd sizes before anything is allocated; theme icons are at most a few hundred pixels.
constexpr png_uint_32 kMaxSide = 4096;

}  // namespace

bool ReadPng(const std::string& path, Image& out, std::string& error) {
  out = Image();
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = "cannot read " + path + ": " + png.message;
    return false;
  }
  // At the limit, 4096 x 4096 pixels of 4 bytes need 64 MiB.
  if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide) {
    png_image_free(&png);
    error = "unreasonable picture size in " + path;
    return false;
  }
  // Must be set before the finish call, which converts to this format while decoding.
  png.format = PNG_FORMAT_RGBA;
  Image img(static_cast<int>(png.width), static_cast<int>(png.height));
  static_assert(sizeof(Rgba) == 4);
  // Row stride 0 means tightly packed rows.
  if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) {
    error = "damaged PNG " + path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  out = std::move(img);
  return true;
}

bool WritePng(const std::string& path, const Image& img, std::string& error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(img.width);
  png.height = static_cast<png_uint_32>(img.height);
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png, path.c_str(), 0, img.pixels.data(), 0, nullptr)) {
    error = "cannot write " + path + ": " + png.message;
    return false;
  }
  return true;
}
