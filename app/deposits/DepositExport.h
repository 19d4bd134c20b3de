#pragma once
// Deposits and folders of the archive written back to a disk folder. Every name is one checked path component
// and every file is made inside the chosen folder through its descriptor, never through a link; an existing
// file is replaced only when it is a writable plain file. Whatever could not be written is reported in one
// message at the end, and the extraction then fails.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs/DepositExtract.h"

class ArchiveFileSystem;
class DepositQuestions;

struct ExportProblem {
  std::string item;  // the archive path, printable
  std::string reason;
};

struct ExportReport {
  uint64_t files = 0;
  uint64_t folders = 0;
  uint64_t bytes = 0;
  std::vector<ExportProblem> problems;
  bool stopped = false;
};

inline constexpr uint32_t kIdsExtractFinished = 147, kIdsExtractedTo = 561, kIdsExtractIncomplete = 589;

class CDepositExport {
 public:
  explicit CDepositExport(ArchiveFileSystem& fs) : fs_(fs) {}

  // Tested between files; a raised flag ends the export.
  std::function<bool()> stopRequested;

  // Writes the deposit, or the folder with everything below it, at `archivePath` into the open disk folder
  // `folderFd` under its own name. False when anything of it was not written (see the report).
  bool ExportDeposit(std::u16string_view archivePath, int folderFd);
  // The bytes ExportDeposit would write for these paths and the sidecars taken along (the progress total).
  uint64_t BytesOf(const std::vector<std::u16string>& paths);
  // The XMP sidecars of the deposits (not folders) among the paths that are not among them themselves.
  std::vector<std::u16string> SidecarsToTake(const std::vector<std::u16string>& paths);

  const ExportReport& Report() const { return report_; }

 private:
  bool ExportEntry(const std::u16string& path, int folderFd, size_t depth);
  bool ExportFile(const std::u16string& path, const std::string& name, int folderFd);
  bool Problem(const std::u16string& path, std::string reason);

  ArchiveFileSystem& fs_;
  DepositCopier copier_;
  ExportReport report_;
};

// The extract operation: asks for the disk folder (nothing chosen: false, nothing shown), exports each selected
// path with its subtree and each selected deposit's sidecar, then shows 147 or, when anything was left out, the list of what and why.
bool ExtractSelectedDeposits(ArchiveFileSystem& fs, DepositQuestions& questions,
                             const std::vector<std::u16string>& selected, const std::function<bool()>& stopRequested);
