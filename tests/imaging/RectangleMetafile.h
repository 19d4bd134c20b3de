#pragma once
// A hand-assembled Windows metafile of one filled rectangle, for the metafile tests and the metafile fuzz seeds.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace metafile {

inline void Put16(std::vector<uint8_t>& out, uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
inline void Put32(std::vector<uint8_t>& out, uint32_t v) { Put16(out, v), Put16(out, v >> 16); }

// A placeable metafile of `width` x `height` units at `inch` units per inch (no placeable header when `inch` is
// 0) with a red rectangle from (20, 10) to (80, 40) drawn without a pen.
inline std::vector<uint8_t> RectangleMetafile(int16_t width, int16_t height, uint16_t inch) {
  std::vector<uint8_t> records;
  uint32_t largest = 0;
  auto record = [&](uint16_t function, std::initializer_list<uint16_t> words) {
    Put32(records, uint32_t(3 + words.size()));
    Put16(records, function);
    for (const uint16_t w : words) Put16(records, w);
    largest = std::max(largest, uint32_t(3 + words.size()));
  };
  record(0x020B, {0, 0});                                  // window origin
  record(0x020C, {uint16_t(height), uint16_t(width)});     // window extent
  record(0x02FC, {0, 0x00FF, 0x0000, 0});                  // solid brush, COLORREF red
  record(0x012D, {0});                                     // select it
  record(0x02FA, {5, 0, 0, 0, 0});                         // null pen
  record(0x012D, {1});
  record(0x041B, {40, 80, 10, 20});                        // rectangle: bottom, right, top, left
  record(0x0000, {});                                      // end
  std::vector<uint8_t> file;
  if (inch != 0) {
    Put32(file, 0x9AC6CDD7);
    for (const uint16_t w : {uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(width), uint16_t(height), inch})
      Put16(file, w);
    Put32(file, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(file[i] | (file[i + 1] << 8));
    Put16(file, sum);
  }
  Put16(file, 1), Put16(file, 9), Put16(file, 0x0300);
  Put32(file, uint32_t(18 + records.size()) / 2);
  Put16(file, 2);
  Put32(file, largest);
  Put16(file, 0);
  file.insert(file.end(), records.begin(), records.end());
  return file;
}

}  // namespace metafile
