/*
 * Packs named byte blocks into one buffer and unpacks them again, both through little-endian
 * helpers, so the layout does not depend on the machine's byte order.
 */
#include "app/transfer/TransferBundle.h"

namespace {

void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool GetLe(std::span<const uint8_t> bytes, size_t& at, int width, uint64_t& value) {
  // `at` must not lie beyond the end, or the unsigned subtraction would wrap. With 10 bytes and
  // `at` at 8, a width of 4 fails because only 2 are left.
  if (bytes.size() - at < static_cast<size_t>(width)) return false;
  value = 0;
  for (int i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
  at += width;
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeTransferBundle(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& formats) {
  std::vector<uint8_t> out;
  PutLe(out, formats.size(), 4);
  for (const auto& [name, data] : formats) {
    PutLe(out, name.size(), 4);
    out.insert(out.end(), name.begin(), name.end());
    PutLe(out, data.size(), 8);
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

bool DecodeTransferBundle(std::span<const uint8_t> bytes, std::vector<std::pair<std::string, std::vector<uint8_t>>>& out) {
  out.clear();
  size_t at = 0;
  uint64_t count = 0;
  if (!GetLe(bytes, at, 4, count)) return false;
  // `count` only bounds the loop and nothing is reserved from it, so a count that is too high ends
  // at the first missing field.
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t nameLength = 0, dataLength = 0;
    if (!GetLe(bytes, at, 4, nameLength) || nameLength > bytes.size() - at) return out.clear(), false;
    std::string name(bytes.begin() + at, bytes.begin() + at + nameLength);
    at += nameLength;
    if (!GetLe(bytes, at, 8, dataLength) || dataLength > bytes.size() - at) return out.clear(), false;
    out.emplace_back(std::move(name), std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + dataLength));
    at += dataLength;
  }
  return true;
}
