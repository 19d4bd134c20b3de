#pragma once
// "CFCFX_BUNDLE": several formats of one transfer in one block. A drop on this desktop hands the target one
// format only, so a drag carries its blocks and contents together in this one.
//   u32 count, then per format: u32 name length, name bytes, u64 data length, data.
#include "app/worker/DropRequest.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

inline constexpr char kFormatTransferBundle[] = "CFCFX_BUNDLE";

std::vector<uint8_t> EncodeTransferBundle(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& formats);
// False for a block whose counts or lengths do not fit it; `out` then holds nothing.
bool DecodeTransferBundle(std::span<const uint8_t> bytes, std::vector<std::pair<std::string, std::vector<uint8_t>>>& out);
