/*
 * Converts text to and from fixed-size little-endian UTF-16 fields that end in a 0 unit.
 */
#include "app/transfer/TransferText.h"

#include "engine/volume/ArchiveLayout.h"

#include <cstring>

void WriteUnitField(uint8_t* field, size_t units, std::u16string_view text) {
  std::memset(field, 0, 2 * units);
  // The bound keeps the last unit 0: with 4 units at most 3 are written, and longer text is cut.
  for (size_t i = 0; i < text.size() && i + 1 < units; ++i) WriteLe16(field + 2 * i, text[i]);
}

bool ReadUnitField(const uint8_t* field, size_t units, std::u16string& text) {
  text.clear();
  for (size_t i = 0; i < units; ++i) {
    const char16_t unit = static_cast<char16_t>(ReadLe16(field + 2 * i));
    if (unit == 0) return true;
    text.push_back(unit);
  }
  text.clear();
  return false;
}
