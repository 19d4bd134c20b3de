#pragma once
// What a drop hands the worker (paste operations 3, 8 and 9). The dropping view reads the dropped data on the
// UI thread, so the worker gets plain bytes and never touches the data object.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct DropPayload {
  // Each format the drop offered, by format name, with its bytes.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> formats;
  uint32_t effect = 0;  // the drop effect (copy, move, link bits)
};

struct DropRequest {
  // The archive folder, tag or category that receives the drop, at full length.
  std::u16string target;
  DropPayload payload;
};
