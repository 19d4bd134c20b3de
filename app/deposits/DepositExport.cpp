/*
 * Writes archive deposits and folders into a chosen disk folder. ExtractSelectedDeposits asks for
 * the target, sets the progress total and hands each path to one CDepositExport; ExportEntry walks
 * the tree, passing the open descriptor of each disk folder down, and ExportFile creates the
 * files. A failure does not end the walk: Problem adds it to the shared report, from which the
 * closing message is built. Only the stop callback breaks the whole export off.
 */
#include "app/deposits/DepositExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "app/deposits/DepositQuestions.h"
#include "app/helpers/MediaKinds.h"
#include "app/helpers/SidecarName.h"
#include "engine/base/DepositPath.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/DepositExtract.h"
#include "engine/fs/ItemName.h"
#include "engine/tree/FolderTree.h"

namespace {

// Each level below the root keeps a descriptor open and a stack frame alive until its children are
// done, so this limit bounds both.
constexpr size_t kMaxExportDepth = 512;
constexpr uint8_t kReadOnly = 0x01;

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The name is cut to 64 bytes, so the result is at most 8 + 16 + 1 + 64 + 5 = 94 bytes long even
// when the name itself is near the file system's limit.
std::string TemporaryName(const std::string& name) {
  // Seeded once per thread; should two names still collide, O_EXCL in ExportFile turns that into
  // an error instead of an overwrite.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
  std::string out = ".cofrix-";
  out.append(suffix).append("-").append(name, 0, 64).append(".part");
  return out;
}

}  // namespace

// Returns false so that a caller can record the reason and fail in one statement.
bool CDepositExport::Problem(const std::u16string& path, std::string reason) {
  report_.problems.push_back({PrintableName(Utf16ToUtf8(path)), std::move(reason)});
  return false;
}

uint64_t CDepositExport::BytesOf(const std::vector<std::u16string>& paths) {
  fs_.FolderExists(u"\\");  // brings a stale tree up to date
  uint64_t total = 0;
  for (const std::u16string& path : paths) {
    const FolderItemNode* node = FindNode(fs_.root.get(), path);
    if (!node) continue;
    // A negative folder total is raised to 0 before the conversion, since -1 taken as unsigned
    // would become 2^64 - 1 and ruin the sum.
    total += node->kind == kFolderKind ? static_cast<uint64_t>(std::max<int64_t>(TotalDepositSize(fs_.root.get(), path), 0))
                                       : node->entries.main.Size();
  }
  for (const std::u16string& sidecar : SidecarsToTake(paths))
    if (const FolderItemNode* node = FindNode(fs_.root.get(), sidecar)) total += node->entries.main.Size();
  return total;
}

std::vector<std::u16string> CDepositExport::SidecarsToTake(const std::vector<std::u16string>& paths) {
  std::vector<std::u16string> sidecars;
  // The sidecars found so far are searched as well as the paths, so a.jpg and a.png add their
  // common sidecar once.
  const auto listed = [&](const std::u16string& path) {
    const auto same = [&](const std::u16string& other) { return CompareNoCase(other, path) == 0; };
    return std::any_of(paths.begin(), paths.end(), same) || std::any_of(sidecars.begin(), sidecars.end(), same);
  };
  for (const std::u16string& path : paths) {
    const FolderItemNode* node = FindNode(fs_.root.get(), path);
    // Folders are passed over, because a sidecar inside one is exported with the folder's other
    // children.
    if (!node || node->kind == kFolderKind) continue;
    const std::u16string sidecar = MakeSidecarName(path);
    const FolderItemNode* found = FindNode(fs_.root.get(), sidecar);
    if (found && found->kind != kFolderKind && !listed(sidecar)) sidecars.push_back(sidecar);
  }
  return sidecars;
}

bool CDepositExport::ExportDeposit(std::u16string_view archivePath, int folderFd) {
  fs_.FolderExists(u"\\");
  const std::u16string stripped = StripTrailingSeparators(archivePath);
  // A path that strips to nothing stands for the root, whose children are written straight into
  // `folderFd` without a folder of their own.
  return ExportEntry(stripped.empty() ? std::u16string(1, u'\\') : stripped, folderFd, 0);
}

bool CDepositExport::ExportEntry(const std::u16string& path, int folderFd, size_t depth) {
  // A stop is flagged in the report rather than added as a problem, and the flag makes every level
  // above leave its loop.
  if (stopRequested && stopRequested()) {
    report_.stopped = true;
    return false;
  }
  std::u16string_view name;
  const FolderItemNode* node = FindNode(fs_.root.get(), path, name);
  if (!node) return Problem(path, "no longer in the archive");
  const bool isRoot = ArchiveFileSystem::IsRootPath(path);
  // The engine's own deposits stay inside.
  if (!isRoot && IsSpecialDeposit(path)) return true;
  // The node's own name: a listed name holding "/" must not pass as its last piece.
  if (!isRoot) {
    if (const char* problem = ItemNameProblem(name)) return Problem(path, std::string("not written: ") + problem);
  }
  const std::string diskName = isRoot ? std::string() : Utf16ToUtf8(name);
  if (node->kind != kFolderKind) return ExportFile(path, diskName, folderFd);

  if (depth >= kMaxExportDepth) return Problem(path, "the folder lies too deep");
  int fd = folderFd;
  if (!isRoot) {
    // EEXIST is accepted, so an export merges into a folder that is already there. The openat
    // after it refuses a file or a symbolic link of that name through O_DIRECTORY and O_NOFOLLOW.
    if (::mkdirat(folderFd, diskName.c_str(), 0777) != 0 && errno != EEXIST)
      return Problem(path, Errno("the folder cannot be made"));
    fd = ::openat(folderFd, diskName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Problem(path, Errno("something that is not a folder is in the way"));
    ++report_.folders;
  }
  bool ok = true;
  // Its listing could not be read: what it held is unknown, and nothing of it is written.
  if (const KoFolder* folder = AsFolder(node); folder && folder->damaged)
    ok = Problem(path, "the folder's listing cannot be read; nothing in it is extracted");
  EntryMap children;
  ListChildren(fs_.root.get(), path, children);
  for (const auto& [childName, entries] : children) {
    // A failed child only clears `ok`; its siblings are still written.
    if (!ExportEntry(ChildPath(path, childName), fd, depth + 1)) ok = false;
    if (report_.stopped) break;
  }
  // At the root `fd` is the caller's own descriptor and must stay open.
  if (fd != folderFd) ::close(fd);
  return ok;
}

bool CDepositExport::ExportFile(const std::u16string& path, const std::string& name, int folderFd) {
  DirectoryEntrySet entry;
  if (!GetEntryByPath(fs_.root.get(), path, entry)) return Problem(path, "no longer in the archive");
  // A file in the way is replaced only when it is a plain file the user may write; the new one is written
  // beside it and takes its place in one step.
  struct stat existing {};
  // Stays equal to `name` unless a file is to be replaced; comparing the two later decides whether
  // a rename is due.
  std::string writeName = name;
  // The link itself is examined, not its target, so a symbolic link of this name is refused as
  // something other than a plain file.
  if (::fstatat(folderFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(existing.st_mode)) return Problem(path, "something that is not a file of this name is in the way");
    if (!(existing.st_mode & S_IWUSR)) return Problem(path, "a read-only file of this name is in the way");
    writeName = TemporaryName(name);
  } else if (errno != ENOENT) {
    return Problem(path, Errno("the target cannot be examined"));
  }
  // O_EXCL makes the call fail if something took this name after the check above.
  const int fd = ::openat(folderFd, writeName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Problem(path, Errno("the file cannot be made"));
  // The reason comes ready made: an argument such as Errno(...) is evaluated before close and
  // unlinkat run, which could overwrite errno.
  auto fail = [&](std::string why) {
    ::close(fd);
    ::unlinkat(folderFd, writeName.c_str(), 0);
    return Problem(path, std::move(why));
  };
  const uint64_t size = entry.main.Size();
  switch (copier_.Copy(fs_, path, size, fd, [&](uint64_t done) { fs_.ProgressStep(done); })) {
    case DepositCopy::kReadFailed: return fail("the deposit cannot be read from the archive");
    case DepositCopy::kWriteFailed: return fail(Errno("the file cannot be written"));
    case DepositCopy::kDone: break;
  }
  struct stat st {};
  // Clearing 0222 takes the write bits from owner, group and others, so 0644 becomes 0444. It is
  // done through the descriptor, which is already open for writing and is not affected by the new
  // mode.
  if ((entry.main.Attributes() & kReadOnly) && (::fstat(fd, &st) != 0 || ::fchmod(fd, st.st_mode & ~0222) != 0))
    return fail(Errno("the file cannot be made read-only"));
  // Some file systems report a failed write only at close. `fail` must not be used from here on,
  // as it would close the descriptor a second time.
  if (::close(fd) != 0) {
    ::unlinkat(folderFd, writeName.c_str(), 0);
    return Problem(path, Errno("the file cannot be written"));
  }
  // Until the rename succeeds the old file is untouched; when it fails only the temporary one is
  // removed.
  if (writeName != name && ::renameat(folderFd, writeName.c_str(), folderFd, name.c_str()) != 0) {
    ::unlinkat(folderFd, writeName.c_str(), 0);
    return Problem(path, Errno("the file in the way cannot be replaced"));
  }
  const struct timespec times[2] = {{static_cast<time_t>(entry.main.LastAccessTime()), 0},
                                    {static_cast<time_t>(entry.main.LastWriteTime()), 0}};
  ::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
  // Counted only once the file stands under its final name.
  ++report_.files;
  report_.bytes += size;
  return true;
}

bool ExtractSelectedDeposits(ArchiveFileSystem& fs, DepositQuestions& questions,
                             const std::vector<std::u16string>& selected, const std::function<bool()>& stopRequested) {
  std::string start = Utf16ToUtf8(g_defaultDiskFolder);
  if (start.empty()) {
    // The overload with an error code leaves the start folder empty instead of throwing when the
    // current directory cannot be determined.
    std::error_code error;
    start = std::filesystem::current_path(error).string();
  }
  std::string folder;
  if (!questions.ChooseFolder(kIdsExtractedTo, start, folder) || folder.empty()) return false;

  CDepositExport exporter(fs);
  exporter.stopRequested = stopRequested;
  fs.progressPercent = 0;
  fs.progressDone = 0;
  fs.progressTotal = exporter.BytesOf(selected);  // the sidecars taken along included
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string text;
  if (fd < 0) {
    text = PrintableName(folder) + ": " + Errno("the folder cannot be opened") + "\n";
  } else {
    // A deposit's XMP sidecar goes with it, as with a copy or a move, so what was edited in the archive
    // reaches the disk beside the picture.
    std::vector<std::u16string> paths;
    // Empty paths must be dropped here, because ExportDeposit takes an empty path for the root and
    // would write the whole archive.
    for (const std::u16string& path : selected)
      if (!path.empty()) paths.push_back(StripTrailingSeparators(path));
    // The list is complete before the loop starts, so appending to `paths` does not disturb it.
    for (const std::u16string& sidecar : exporter.SidecarsToTake(paths)) paths.push_back(sidecar);
    for (const std::u16string& path : paths) {
      // The result can be ignored, since each failure is in the report already.
      exporter.ExportDeposit(path, fd);
      if (exporter.Report().stopped) break;
    }
    ::close(fd);
    fs.progressPercent = 100;
  }
  const ExportReport& report = exporter.Report();
  if (report.stopped)
    text += "stopped: " + std::to_string(report.files) + " files were written\n";
  for (const ExportProblem& p : report.problems) text += p.item + ": " + p.reason + "\n";
  // The line about a stop and every problem leave something in `text`, so either of them makes the
  // extraction count as incomplete.
  if (text.empty()) {
    questions.Message(kIdsExtractFinished, {}, kStylePlain);
    return true;
  }
  questions.Message(kIdsExtractIncomplete, {Utf8ToUtf16(text)}, kStyleExclamation);
  return false;
}
