#pragma once
// The first look at a file to be opened as an archive: its size, whether another program holds it, and its
// plain header. The file is not kept open: the engine takes the lock for the session when it opens it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/volume/ArchiveLayout.h"

enum class ProbeResult {
  kNoFile,    // no status (missing, no access): the open ends silently
  kEmpty,     // size 0: offered to become a new archive
  kInUse,     // another program has it open as an archive
  kUnreadable,
  kRead,
};

struct ArchiveProbe {
  ProbeResult result = ProbeResult::kNoFile;
  std::array<uint8_t, kHeaderSize> header{};
  size_t headerLength = 0;
};

ArchiveProbe ProbeArchiveFile(std::u16string_view path);
