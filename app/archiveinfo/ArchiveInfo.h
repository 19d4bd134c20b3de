#pragma once
// The texts of the archive property sheet's Encrypted Archive page, made from nothing but the header and
// superblock bytes and the two counts: no window, no open archive.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/volume/ArchiveLayout.h"

// The library's string of a number ("" when it has none).
using ArchiveInfoStrings = std::function<std::u16string(uint32_t stringId)>;

struct ArchiveInfoTexts {
  std::u16string archiveVersion;    // header version "%d.%d"
  std::u16string cryptoVersion;     // superblock authentication version "%u.%u", "" for 0
  std::u16string authVersion;       // superblock version text
  std::u16string cryptoAlgorithm;   // data cipher
  std::u16string authType;          // header authentication type
  std::u16string folders;           // below the root, plus the root
  std::u16string deposits;
  std::u16string archiveSpace;      // a full file of the table's capacity
  std::u16string usedSpace;         // clusters up to the highest used one
};

// Bytes of clusters 2 up to the highest used one; 0 when the header names none (0 or 1).
uint64_t UsedSpaceBytes(uint32_t highestUsedCluster);

// The four cipher and authentication fields stay empty for an archive without a password.
ArchiveInfoTexts FormatArchiveInfo(std::span<const uint8_t, kHeaderSize> header,
                                   std::span<const uint8_t, kSuperblockSize> superblock, int64_t foldersBelowRoot,
                                   int64_t deposits, const ArchiveInfoStrings& strings);
