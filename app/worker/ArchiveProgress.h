#pragma once
// The archive's own progress counters as the worker's progress block.
#include "app/worker/ProgressBlock.h"
#include "engine/fs/ArchiveFileSystem.h"

inline ProgressBlock ArchiveProgress(ArchiveFileSystem& fs) {
  return {fs.busy, fs.progressPercent, fs.progressDone, fs.progressTotal};
}
