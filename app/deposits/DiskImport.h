#pragma once
// Disk files and folders imported into an archive folder: the walk that lists them and asks before anything
// existing is replaced, the growth of the archive, then the folders and the files. Symbolic links are never
// followed. Whatever is left out or fails is reported in one message at the end, and the import then fails.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/deposits/ImportCheckpoints.h"
#include "engine/base/WideString.h"

class ArchiveFileSystem;
class CDepositRecords;
class DepositQuestions;

// A disk path (UTF-8 bytes, as the disk names it) and where it goes in the archive.
struct ImportItem {
  std::string disk;
  std::u16string archivePath;
  uint64_t size = 0;
};

// Something the import left out or could not store, with the reason in words.
struct ImportProblem {
  std::string disk;  // printable
  std::string reason;
};

struct ImportLists {
  std::vector<ImportItem> folders;  // parents before their children
  std::vector<ImportItem> files;
  std::vector<ImportProblem> refused;
  std::vector<ImportProblem> failed;  // folders that cannot be read
};

struct ImportReport {
  uint64_t foldersStored = 0;
  uint64_t filesStored = 0;
  uint64_t bytesStored = 0;
  std::vector<ImportProblem> refused;  // names the archive cannot take, links, collisions
  std::vector<ImportProblem> failed;   // unreadable, not stored, growth
  bool stopped = false;
  uint64_t filesListed = 0;
  uint64_t foldersListed = 0;
  // What the archive holds of the import once it ended: after a failed write, what its saved state holds.
  uint64_t filesKept = 0;
  uint64_t foldersKept = 0;
  std::vector<ImportProblem> lost;  // stored, then lost with a write that failed
  bool needsReplay = false;  // a failed write left the archive to its journal; the summary says so

  bool Complete() const { return refused.empty() && failed.empty() && !stopped; }
};

// String ids of the import's messages.
inline constexpr uint32_t kIdsFileReadError = 503, kIdsRefusedNames = 575, kIdsImportIncomplete = 579;

class CDiskImport {
 public:
  CDiskImport(ArchiveFileSystem& fs, CDepositRecords& records, DepositQuestions& questions)
      : fs_(fs), records_(records), questions_(questions) {}

  // Tested between folders, between files and between the pieces of a file; a raised flag ends the import
  // with what was stored so far, and the file it was storing is not kept.
  std::function<bool()> stopRequested;
  // When what was stored reaches the disk; the end of the import is a checkpoint too.
  ImportCheckpointRule checkpoints;
  // After each checkpoint that reached the disk: the deposits it made durable.
  std::function<void(const std::vector<std::u16string>& deposits)> checkpointed;
  // The summary message at the end; off for callers that report themselves.
  bool showSummary = true;

  // Imports `paths` into the archive folder `target` (none: the current folder). Each given path lands
  // directly in the target. True when everything was stored.
  bool ImportPaths(const std::vector<std::string>& paths, std::optional<std::u16string> target = std::nullopt);
  // The walk alone: fills the lists and returns the bytes of the files.
  uint64_t PrepareImport(const std::vector<std::string>& paths, const std::u16string& target, ImportLists& lists);

  const ImportReport& Report() const { return report_; }
  // The one message of what was left out or failed; nothing when everything was stored.
  void ShowSummary();

 private:
  using TakenNames = std::set<std::u16string, NoCaseLess>;
  // One disk entry met in a folder; false when the user's Cancel ends the enumeration of that folder.
  bool ImportDiskEntry(const std::string& disk, const std::string& name, const std::u16string& folder,
                       TakenNames& taken, bool topLevel, size_t depth, ImportLists& lists, uint64_t& total);
  void ImportDiskFolder(const std::string& disk, const std::u16string& archivePath, size_t depth, ImportLists& lists,
                        uint64_t& total);
  bool Stopped() const { return stopRequested && stopRequested(); }
  // A checkpoint; a failed one ends the import.
  bool TakeCheckpoint(CImportCheckpoints& checkpoint, std::vector<std::u16string>& pending);
  // Counts what the archive holds of what was stored; what a failed write took along is listed as lost.
  void CountKept(const std::vector<const ImportItem*>& folders, const std::vector<const ImportItem*>& files);

  ArchiveFileSystem& fs_;
  CDepositRecords& records_;
  DepositQuestions& questions_;
  ImportReport report_;
  std::set<std::string> listed_;
  bool allFiles_ = false;
  bool allFolders_ = false;
};

// The import's summary: what the archive holds of it, then each reason once with the names it holds for.
std::string ImportSummaryText(const ImportReport& report);

