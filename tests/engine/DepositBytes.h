#pragma once
// Builds deposit bytes by hand for the tests: u64 little-endian integers and UTF-16LE strings.
#include <cstdint>
#include <string_view>
#include <vector>

struct DepositBytes {
  std::vector<uint8_t> bytes;

  DepositBytes& U64(uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
    return *this;
  }
  DepositBytes& Byte(uint8_t value) {
    bytes.push_back(value);
    return *this;
  }
  DepositBytes& Str(std::u16string_view text) {
    U64(text.size());
    for (char16_t c : text) {
      bytes.push_back(uint8_t(c));
      bytes.push_back(uint8_t(c >> 8));
    }
    return *this;
  }
};
