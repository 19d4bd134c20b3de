#include "app/deposits/DiskImport.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/deposits/DepositQuestions.h"
#include "app/deposits/DepositRecords.h"
#include "app/deposits/ImportGrowth.h"
#include "app/deposits/ReplaceQuestions.h"
#include "app/helpers/EngineErrorText.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ItemName.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"

namespace {

// Deeper trees are refused rather than walked: the walk recurses.
constexpr size_t kMaxImportDepth = 512;

// The entries of a disk folder in byte order, so that the same tree always imports the same way.
bool ListDiskFolder(const std::string& folder, std::vector<std::string>& names, int& error) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    error = errno;
    return false;
  }
  names.clear();
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  error = errno;
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return error == 0;
}

std::string StripSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::u16string_view ParentFolderOf(std::u16string_view path) {
  const size_t separator = path.find_last_of(u'\\');
  return separator == std::u16string_view::npos ? std::u16string_view() : path.substr(0, separator + 1);
}

// Asked only after a file failed to be stored, to tell the user why.
bool Readable(const std::string& disk) {
  const int fd = ::open(disk.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t probe;
  struct stat st {};
  const bool readable = ::fstat(fd, &st) == 0 && (st.st_size == 0 || ::pread(fd, &probe, 1, 0) == 1);
  ::close(fd);
  return readable;
}

bool IsAnswerToGoOn(int answer) { return answer == kAnswerYes || answer == kAnswerOk; }

std::string ErrorText(const char* what) {
  const std::u16string why = LastEngineErrorText();
  return why.empty() ? std::string(what) : std::string(what) + " (" + Utf16ToUtf8(why) + ")";
}

}  // namespace

bool CDiskImport::ImportDiskEntry(const std::string& disk, const std::string& name, const std::u16string& folder,
                                  TakenNames& taken, bool topLevel, size_t depth, ImportLists& lists,
                                  uint64_t& total) {
  auto refuse = [&](std::string why) {
    lists.refused.push_back({PrintableName(disk), std::move(why)});
    return true;
  };
  struct stat st {};
  if (::lstat(disk.c_str(), &st) != 0) {
    // Gone since it was listed or chosen.
    if (errno == ENOENT) return true;
    return refuse(std::string("cannot be examined: ") + std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) return refuse("a symbolic link, not followed");
  const bool isFolder = S_ISDIR(st.st_mode);
  if (!isFolder && !S_ISREG(st.st_mode)) return refuse("neither a file nor a folder");
  if (!IsUtf8Text(name)) return refuse("the name is not valid UTF-8");
  const std::u16string wide = Utf8ToUtf16(name);
  if (const char* problem = ItemNameProblem(wide)) return refuse(problem);
  if (!taken.insert(wide).second) return refuse("another name in its folder differs from it only in letter case");
  const std::u16string path = folder + wide;
  const FolderItemNode* existing = FindNode(fs_.root.get(), path);
  if (isFolder) {
    if (existing && existing->kind != kFolderKind) return refuse("the archive holds a deposit of this name");
    if (depth >= kMaxImportDepth) return refuse("the folder lies too deep");
    if (existing && !topLevel && !allFolders_) {
      bool all = false;
      const int answer = ConfirmFolderReplace(questions_, path, all);
      if (answer == kAnswerNo) return true;
      if (!IsAnswerToGoOn(answer)) return false;
      if (all) allFolders_ = true;
    }
    ImportDiskFolder(disk, path, depth + 1, lists, total);
    return true;
  }
  if (existing && existing->kind != kDepositKind) return refuse("the archive holds a folder of this name");
  if (existing && !allFiles_) {
    bool all = false;
    const int answer = ConfirmDepositReplaceFromDisk(fs_, questions_, disk, path, all);
    if (!IsAnswerToGoOn(answer)) return answer == kAnswerNo || topLevel;
    if (all) allFiles_ = true;
  }
  if (listed_.insert(disk).second) {
    lists.files.push_back({disk, path, static_cast<uint64_t>(st.st_size)});
    total += static_cast<uint64_t>(st.st_size);
  }
  return true;
}

void CDiskImport::ImportDiskFolder(const std::string& disk, const std::u16string& archivePath, size_t depth,
                                   ImportLists& lists, uint64_t& total) {
  std::vector<std::string> names;
  int error = 0;
  const bool listed = ListDiskFolder(disk, names, error);
  // A folder that cannot be listed is left out: stored empty it would pass for a copy of it.
  if (!listed && names.empty()) {
    lists.failed.push_back(
        {PrintableName(disk), std::string("the folder cannot be read (") + std::strerror(error) + "); it is left out"});
    return;
  }
  if (!listed)
    lists.failed.push_back({PrintableName(disk), std::string("the folder could be read only in part (") +
                                                     std::strerror(error) + "); what was read is stored"});
  if (listed_.insert(disk + "/").second) lists.folders.push_back({disk, archivePath, 0});
  TakenNames taken;
  const std::u16string folder = archivePath + u"\\";
  for (const std::string& name : names) {
    if (!ImportDiskEntry(disk + "/" + name, name, folder, taken, false, depth, lists, total)) break;
  }
}

uint64_t CDiskImport::PrepareImport(const std::vector<std::string>& paths, const std::u16string& target,
                                    ImportLists& lists) {
  lists = ImportLists();
  listed_.clear();
  allFiles_ = allFolders_ = false;
  uint64_t total = 0;
  fs_.FolderExists(u"\\");  // brings a stale tree up to date before it is searched
  const std::u16string folder = WithTrailingSeparator(target);
  TakenNames taken;
  for (const std::string& given : paths) {
    const std::string path = StripSlashes(given);
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    ImportDiskEntry(path, name, folder, taken, true, 0, lists, total);
  }
  return total;
}

bool CDiskImport::ImportPaths(const std::vector<std::string>& paths, std::optional<std::u16string> target) {
  report_ = ImportReport();
  if (paths.empty()) return true;
  if (!fs_.IsOpen()) {
    report_.failed.push_back({PrintableName(paths.front()), "no archive is open"});
    if (showSummary) ShowSummary();
    return false;
  }
  const std::string& first = paths.front();
  const size_t slash = first.find_last_of('/');
  g_defaultDiskFolder = slash == std::string::npos ? std::u16string() : Utf8ToUtf16(first.substr(0, slash + 1));

  const std::u16string folder = WithTrailingSeparator(target ? *target : fs_.currentFolder);
  ImportLists lists;
  const uint64_t total = PrepareImport(paths, folder, lists);
  report_.refused = lists.refused;
  report_.failed = lists.failed;
  report_.filesListed = lists.files.size();
  report_.foldersListed = lists.folders.size();
  fs_.progressPercent = 0;
  fs_.progressDone = 0;
  fs_.progressTotal = total;

  if (!GrowForImport(fs_, total))
    report_.failed.push_back({PrintableName(first), "the archive could not grow to hold the files"});

  // Folders that could not be made take everything below them along; it is reported once.
  std::vector<std::u16string> lostFolders;
  auto underLostFolder = [&](const std::u16string& path) {
    return std::any_of(lostFolders.begin(), lostFolders.end(),
                       [&](const std::u16string& lost) { return path.starts_with(lost); });
  };
  const uint32_t format = static_cast<uint32_t>(fs_.thumbnailFormat);
  std::vector<const ImportItem*> made;
  for (const ImportItem& item : lists.folders) {
    if (Stopped()) {
      report_.stopped = true;
      break;
    }
    if (underLostFolder(item.archivePath + u"\\")) continue;
    FilledDeposit entry;
    if (!records_.FillDepositInfoFromFile(item.disk, format, entry)) {
      report_.failed.push_back({PrintableName(item.disk), "cannot be read; nothing below it is stored"});
      lostFolders.push_back(item.archivePath + u"\\");
      continue;
    }
    if (!fs_.CreateFolder(item.archivePath + u"\\")) {
      report_.failed.push_back(
          {PrintableName(item.disk), ErrorText("the folder cannot be made in the archive; nothing below it is stored")});
      lostFolders.push_back(item.archivePath + u"\\");
      continue;
    }
    made.push_back(&item);
  }
  // The folders' own details are set once all of them are made: making a folder writes back every cached
  // detail, so a parent's details changed between two makings would be written again at each.
  for (const ImportItem* item : made) {
    FilledDeposit entry;
    if (!records_.FillDepositInfoFromFile(item->disk, format, entry) || !fs_.SetItemDetail(item->archivePath, entry.info))
      report_.failed.push_back({PrintableName(item->disk), ErrorText("the folder's details cannot be stored")});
    ++report_.foldersStored;
  }
  CImportCheckpoints checkpoint(fs_, checkpoints);
  std::vector<std::u16string> pending;
  bool written = !checkpoint.Due(0) || TakeCheckpoint(checkpoint, pending);
  std::u16string_view folderOfLast;
  std::vector<const ImportItem*> storedFiles;
  size_t reached = 0;  // files the import came to
  for (const ImportItem& item : lists.files) {
    if (!written) break;
    ++reached;
    if (report_.stopped || Stopped()) {
      --reached;
      report_.stopped = true;
      break;
    }
    // Each folder's item details go into the archive when the import moves on from it, as they do when a new
    // folder is made: held to the end, the records of a large tree would all sit in memory at once.
    const std::u16string_view folder = ParentFolderOf(item.archivePath);
    if (folder != folderOfLast) {
      if (!folderOfLast.empty()) fs_.TrimFolderDetailCache();
      folderOfLast = folder;
    }
    if (underLostFolder(item.archivePath)) continue;
    FilledDeposit entry;
    if (!records_.FillDepositInfoFromFile(item.disk, format, entry)) {
      report_.failed.push_back({PrintableName(item.disk), "cannot be read"});
      continue;
    }
    fs_.addStopRequested = stopRequested;
    const bool stored = fs_.AddFileAt(item.archivePath, entry.info);
    fs_.addStopRequested = nullptr;
    if (!stored) {
      // A stop inside the file: its partial data is gone again, and nothing is wrong with it.
      if (Stopped()) {
        report_.stopped = true;
        break;
      }
      report_.failed.push_back(
          {PrintableName(item.disk), Readable(item.disk) ? ErrorText("cannot be stored") : "cannot be read"});
      continue;
    }
    ++report_.filesStored;
    report_.bytesStored += entry.info.size;
    storedFiles.push_back(&item);
    pending.push_back(item.archivePath);
    if (checkpoint.Due(entry.info.size)) written = TakeCheckpoint(checkpoint, pending);
  }
  if (written) TakeCheckpoint(checkpoint, pending);
  // A failed write ends the import: the files it did not come to are not in the archive either.
  if (!written)
    for (size_t i = reached; i < lists.files.size(); ++i)
      report_.failed.push_back({PrintableName(lists.files[i].disk), "not imported: the import ended at the failed write"});
  CountKept(made, storedFiles);
  if (showSummary) ShowSummary();
  return report_.Complete();
}

void CDiskImport::CountKept(const std::vector<const ImportItem*>& folders, const std::vector<const ImportItem*>& files) {
  // Without a failed write everything stored is kept; after one the tree shows the saved state.
  const bool saved = report_.needsReplay;
  const auto held = [&](const ImportItem& item, int32_t kind) {
    if (!saved) return true;
    const FolderItemNode* node = FindNode(fs_.root.get(), item.archivePath);
    return node && node->kind == kind;
  };
  for (const ImportItem* folder : folders)
    if (held(*folder, kFolderKind)) ++report_.foldersKept;
  for (const ImportItem* file : files) {
    if (held(*file, kDepositKind))
      ++report_.filesKept;
    else
      report_.lost.push_back({PrintableName(file->disk), "stored, then lost with the failed write"});
  }
}

bool CDiskImport::TakeCheckpoint(CImportCheckpoints& checkpoint, std::vector<std::u16string>& pending) {
  if (!checkpoint.Take()) {
    report_.failed.push_back({PrintableName(Utf16ToUtf8(fs_.archivePath)),
                              ErrorText("the archive file could not be written; the import ended there")});
    // What a failed write leaves: the files stored before it are in the journal, and the archive takes no
    // more changes until it is opened again, which finishes them.
    report_.needsReplay = fs_.volume->NeedsReplay();
    // The folders and files made since the last completed save are not in the archive: the tree shows it as
    // it is, not as the import left it in memory.
    if (report_.needsReplay) fs_.ShowSavedState();
    if (report_.needsReplay)
      report_.failed.push_back({PrintableName(Utf16ToUtf8(fs_.archivePath)),
                                "what the import stored up to its last completed save is kept; close the archive "
                                "and open it again to go on (the open finishes that save from its journal)"});
    return false;
  }
  if (checkpointed) checkpointed(pending);
  pending.clear();
  return true;
}

std::string ImportSummaryText(const ImportReport& report) {
  const auto count = [](uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text;
  if (report.filesKept == 0 && report.foldersKept == 0) {
    text = "The archive holds none of this import.\n";
  } else {
    text = "The archive holds " + std::to_string(report.filesKept) + " of the " +
           count(report.filesListed, "file", "files") + " and " + std::to_string(report.foldersKept) + " of the " +
           count(report.foldersListed, "folder", "folders") + " of this import.\n";
  }
  if (report.stopped) text += "The import was stopped before the rest.\n";
  // Each reason once, with the names it holds for below it, in the order they were met.
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const std::vector<ImportProblem>* problems : {&report.lost, &report.failed, &report.refused}) {
    for (const ImportProblem& p : *problems) {
      auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == p.reason; });
      if (group == groups.end()) group = groups.insert(groups.end(), {p.reason, {}});
      group->second.push_back(p.disk);
    }
  }
  for (const auto& [reason, names] : groups) {
    text += "\n" + reason + ":\n";
    for (const std::string& name : names) text += "    " + name + "\n";
  }
  return text;
}

void CDiskImport::ShowSummary() {
  if (report_.Complete()) return;
  if (report_.failed.empty() && !report_.stopped) {
    std::string text;
    for (const ImportProblem& p : report_.refused) text += p.disk + ": " + p.reason + "\n";
    questions_.Message(kIdsRefusedNames, {Utf8ToUtf16(text)}, kStyleExclamation);
    return;
  }
  questions_.Message(kIdsImportIncomplete, {Utf8ToUtf16(ImportSummaryText(report_))}, kStyleExclamation);
}
