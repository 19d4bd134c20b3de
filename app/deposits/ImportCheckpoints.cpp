/*
 * Counts stored bytes and elapsed time until a checkpoint is due, then flushes the archive, with
 * or without its two stores, and starts both measures afresh even when the flush failed.
 */
#include "app/deposits/ImportCheckpoints.h"

#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ArchiveTagsAndCategories.h"

CImportCheckpoints::CImportCheckpoints(ArchiveFileSystem& fs, const ImportCheckpointRule& rule, bool withStores)
    : fs_(fs), rule_(rule), last_(rule.now()), withStores_(withStores) {}

bool CImportCheckpoints::Due(uint64_t storedBytes) {
  bytes_ += storedBytes;
  return bytes_ >= rule_.bytes || rule_.now() - last_ >= rule_.interval;
}

bool CImportCheckpoints::Take() {
  const bool ok = withStores_ ? FlushArchiveWithStores(fs_) : fs_.Flush();
  last_ = rule_.now();
  bytes_ = 0;
  return ok;
}

bool FlushArchiveWithStores(ArchiveFileSystem& fs, bool inBackground) {
  bool ok = SaveTagDeposit(fs);
  // The call stands before `&& ok`, so the category tree is written even after the tag store
  // failed.
  ok = SaveCategoryDeposit(fs) && ok;
  return fs.Flush(inBackground) && ok;
}
