#pragma once
// The stamp that binds a journal's epoch to the state of the archive it belongs to. The header keeps it in bytes
// it leaves reserved, which every other reader of the file skips.
#include <array>
#include <cstdint>

inline constexpr uint32_t kJournalStampOffset = 57;  // file offset, inside the header
inline constexpr uint32_t kJournalStampSize = 16;
// One byte after the stamp: 1 from an epoch's stamp until its journal is gone at a clean end, so that an archive
// found without the journal of its crash (moved, copied or renamed without it) says so. 0 in older archives.
inline constexpr uint32_t kJournalExpectedOffset = kJournalStampOffset + kJournalStampSize;

// Which writer's epoch the archive is in: drawn per open, and counted up by every epoch of it.
struct JournalStamp {
  uint64_t id = 0, generation = 0;
  bool operator==(const JournalStamp&) const = default;
  void Serialize(uint8_t* out) const;  // kJournalStampSize bytes
  static JournalStamp Parse(const uint8_t* in);
};

// The bytes an epoch's stamp puts into the header at kJournalStampOffset: the stamp and the expected byte.
using EpochStamp = std::array<uint8_t, kJournalStampSize + 1>;
