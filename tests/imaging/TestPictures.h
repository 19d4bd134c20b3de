#pragma once
// Pictures for the tests: a small pattern written as PPM/PGM/PAM and turned into other formats by the packaged
// ImageMagick, so the decoders meet an encoder other than our own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/Picture.h"

namespace testpictures {

inline constexpr uint32_t kWidth = 8;
inline constexpr uint32_t kHeight = 5;

inline RgbQuad ColorAt(uint32_t x, uint32_t y) {
  static const RgbQuad colors[] = {{0, 0, 255, 255}, {0, 200, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}};
  return colors[(x + 2 * y) % 4];
}
inline uint8_t AlphaAt(uint32_t x, uint32_t y) { return (x + y) % 3 == 0 ? 0 : 255; }
inline uint8_t GreyAt(uint32_t x, uint32_t y) { return uint8_t(85 * ((x + 2 * y) % 4)); }

inline std::string TempPath(const std::string& name) {
  return testing::TempDir() + "/cofrix_imaging_" + std::to_string(::getpid()) + "_" + name;
}

// What the command printed; it must succeed.
inline std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return output;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// "rgb", "rgba" or "grey" pattern, written in a netpbm form.
inline std::string WritePattern(const std::string& kind) {
  std::string header;
  std::vector<uint8_t> pixels;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      if (kind == "grey") {
        pixels.push_back(GreyAt(x, y));
        continue;
      }
      const RgbQuad c = ColorAt(x, y);
      pixels.insert(pixels.end(), {c.red, c.green, c.blue});
      if (kind == "rgba") pixels.push_back(AlphaAt(x, y));
    }
  }
  const std::string size = std::to_string(kWidth) + " " + std::to_string(kHeight);
  std::string extension = ".ppm";
  if (kind == "grey") header = "P5 " + size + " 255\n", extension = ".pgm";
  else if (kind == "rgba")
    header = "P7\nWIDTH 8\nHEIGHT 5\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", extension = ".pam";
  else header = "P6 " + size + " 255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  const std::string path = TempPath("pattern_" + kind + extension);
  WriteFile(path, bytes);
  return path;
}

// Runs the packaged ImageMagick on the pattern and returns the produced file's bytes. The options end in the
// output's format prefix, such as "PNG24:".
inline std::vector<uint8_t> Convert(const std::string& kind, const std::string& options, const std::string& output) {
  const std::string in = WritePattern(kind);
  const std::string out = TempPath(output);
  const size_t split = options.rfind(' ') == std::string::npos ? 0 : options.rfind(' ') + 1;
  const std::string command =
      "/usr/bin/convert '" + in + "' " + options.substr(0, split) + " '" + options.substr(split) + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<uint8_t> bytes = ReadFile(out);
  std::remove(in.c_str());
  std::remove(out.c_str());
  return bytes;
}

}  // namespace testpictures
