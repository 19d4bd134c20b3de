#pragma once
// What the files of ArchiveVolume share and nothing else includes: transfer sizes, the table's journal blocks and
// the failure of a cipher.
#include <cstdint>

#include "engine/base/LastError.h"

inline constexpr uint32_t kBatchClusters = 128;  // 2 MiB per direct transfer
inline constexpr uint32_t kFatBlockEntries = 1024;  // the table is journalled in 4 KiB blocks
inline constexpr uint32_t kStreamBatchClusters = 512;  // 8 MiB per streamed transfer, shared out among the cores

// A cipher that refuses leaves errno as some earlier call left it: that is no reason to give.
inline bool CipherFailed() {
  SetLastErrorId(kIdsCannotCreateDeposit);
  return false;
}
