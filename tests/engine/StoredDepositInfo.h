#pragma once
// The description of a plain test deposit: archive attribute, one fixed time for all three stamps.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/details/ItemDetails.h"

inline DepositInfo StoredDepositInfo(const std::u16string& path, const std::vector<uint8_t>& data) {
  DepositInfo info;
  info.path = path;
  info.data = data.empty() ? nullptr : data.data();
  info.size = data.size();
  info.attributes = 0x20;
  info.creation = info.lastWrite = info.lastAccess = 1700000000;
  return info;
}
