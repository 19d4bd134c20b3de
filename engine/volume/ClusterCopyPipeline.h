#pragma once
// Copying the clusters of an archive file into a new file of the same layout, re-enciphered for their new place
// and key: every core reads and ciphers units of it in turn, and the calling thread writes the new file
// front to back, starting the writeback as it goes, so it grows as one sequential stream.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/volume/ArchiveCipher.h"

struct ClusterCopy {
  int source = -1, target = -1;
  uint32_t clusterCount = 0;                  // the layout of both files
  const std::vector<uint32_t>* origin = nullptr;  // per target cluster its source cluster; 0: left unwritten
  const ArchiveCipher* from = nullptr;        // the source's data cipher
  const ArchiveCipher* to = nullptr;          // the target's
  std::function<void(uint64_t done, uint64_t total)> progress;  // clusters written, from the calling thread
};

// 0 when every cluster went over; else the errno of the first failed transfer, or -1 for a cipher failure.
// Nothing of the clear text stays in memory afterwards.
int CopyClustersInOrder(const ClusterCopy& copy);
