#pragma once
// Rewriting a whole archive into a new file beside it, which replaces the original by a rename once it is on the
// disk. A process killed at any moment leaves either the old file or the new one, never a mix of both, and the
// new file holds nothing of the old one but the clusters it was asked to take over.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/volume/ArchiveVolume.h"

// Not enough room on the disk for the new file of a defragmentation; RewriteRoomNeeded tells how much is needed.
// A password change that lacks the room fails with kIdsDiskFull instead.
inline constexpr uint32_t kIdsNoRoomForRewrite = 209;

struct VolumeRewrite {
  std::vector<uint32_t> fat;     // table of the new file, the volume's entry count
  std::vector<uint32_t> origin;  // per cluster of the new file the cluster whose data it takes; 0: left unwritten
  uint32_t highWater = 0;
  const std::string* newDataKey = nullptr;  // re-keys the data; null keeps the data cipher
  // Further writes into the new file before it replaces the old one (its table is `fat`).
  std::function<bool(ArchiveVolume& target)> beforeCommit;
  std::function<void(uint64_t done, uint64_t total)> progress;  // clusters written
};

// Removes the new files of rewrites beside the archive that ended without renaming them (killed): those whose
// lock no process holds.
void RemoveEndedRewrites(const std::string& archivePath);

// Bytes the new file occupies on the disk.
uint64_t RewriteRoomNeeded(const VolumeRewrite& plan);
// With kIdsNoRoomForRewrite, on this thread: the room the rewrite needed (the size its message names).
uint64_t LastRewriteRoomNeeded();

// Writes the new file from the volume's current header, superblock and volume information (the header cipher
// as it is now) and `plan`, makes it durable, renames it over the archive and leaves the volume working on it,
// its cache empty. On failure the volume, its file and its ciphers are as before and the new file is gone.
bool RewriteVolume(ArchiveVolume& volume, const VolumeRewrite& plan);

// A plan that keeps every used cluster where it is (free clusters are left out of the new file).
bool IdentityRewrite(ArchiveVolume& volume, VolumeRewrite& plan);

// The password change of an archive: new digest, password-empty flag, header key and (for an offline archive)
// the data key reach the disk together with the re-enciphered clusters, so the archive opens under the old
// password or the new one whenever the process dies. The header cipher must have mode 1, 2 or 3, unless the
// archive never had a password: it then becomes an offline archive (Blowfish-64 header, AES-256-XTS data).
bool ChangeVolumePassword(ArchiveVolume& volume, const std::string& newKey);
