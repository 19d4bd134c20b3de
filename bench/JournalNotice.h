#pragma once
// What archive_bench says after an open that put the journal beside the archive aside unapplied, or found none
// where the archive asks for one, or that opened read only for a damaged root listing. Every command that opens an archive says it; the command then exits 1, as
// something may be missing.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/base/LastError.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/VolumeJournal.h"

namespace archive_bench {

inline bool g_journalSetAside = false;

inline void ReportJournalNotice(const ArchiveFileSystem& fs, const std::string& archive) {
  // Not the journal's, but said at the same place: the open turned read only for damage the password rules out.
  if (fs.volume->rootListingDamaged) {
    std::fprintf(stderr, "archive_bench: the root folder's listing is damaged (the password is right); opened read "
                 "only (error %u)\n", kIdsRootListingDamaged);
  }
  const uint32_t notice = fs.volume->journalNotice;
  if (!notice) return;
  g_journalSetAside = true;
  if (notice == kIdsJournalMissing) {
    std::fprintf(stderr, "archive_bench: the archive was not closed after its last change and its journal is missing "
                 "(expected at %s); opened read only (error %u)\n", fs.volume->missingJournal.c_str(), notice);
    return;
  }
  const bool damaged = notice == kIdsJournalDamaged;
  std::fprintf(stderr, "archive_bench: the journal beside the archive was %s and not applied; kept as %s%s*%s "
               "(error %u)\n", damaged ? "damaged" : "of another state of the archive", archive.c_str(),
               kJournalSuffix, damaged ? kDamagedJournalSuffix : kStaleJournalSuffix, notice);
}

}  // namespace archive_bench
