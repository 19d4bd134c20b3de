#pragma once
// The copies that ended (or crashed) runs left in their private folders: changes made in other programs that
// never came home, in plain text on the disk. They are never deleted unasked (the user keeps them: they move
// into a folder of the user's; or deletes them), unless their notes say their bytes are in the archive.
#include <cstdint>
#include <string>
#include <vector>

struct StaleCopy {
  std::string path;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
};

// The plain files (no links) in the folders of ended runs under `base`, by path.
std::vector<StaleCopy> FindStaleCopies(const std::string& base);

// Moves the copies into `folder` (made 0700 where missing), never over a file there: a name that is taken gets
// " (2)", " (3)", ... before its extension. A copy on another file system is copied, synced and only then
// removed. Returns the paths that could not be moved; they stay where they were.
std::vector<std::string> MoveStaleCopies(const std::vector<StaleCopy>& copies, const std::string& folder);

// Deletes the copies whose bytes are those their notes say are in the archive (HomeMarks.h): they hold
// nothing it lacks. Returns the others.
std::vector<StaleCopy> DropCopiesAtHome(const std::vector<StaleCopy>& copies);

// Returns the paths that could not be deleted.
std::vector<std::string> DeleteStaleCopies(const std::vector<StaleCopy>& copies);

// "cofrix recovered" in the user's documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents).
std::string DefaultRecoveryFolder();
