// Command-line driver of the archive engine, for measuring and for kill tests.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/ArchiveBenchFind.h"
#include "bench/ArchiveBenchMaintenance.h"
#include "bench/ErrorText.h"
#include "bench/JournalNotice.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/DepositExtract.h"
#include "engine/fs/DiskTreeAdder.h"
#include "engine/fs/ItemName.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/PasswordNormalize.h"

namespace {

// Runs one command on one archive through the engine and then prints totals. main sorts the
// command line into Options and branches on the command: create, add, extract, list, resize and
// delete are done here, while find and the maintenance commands receive the file system unopened,
// with the archive's path and password. Commands here that change an existing archive check it for
// damage first; extract instead goes on and reports what it leaves out. Failures are printed from
// the engine's last error, so it must still be current at that point. Exit status 1 means
// something failed or was left out, 2 a wrong command line.
const char kUsage[] =
    "usage: archive_bench COMMAND ARCHIVE [ARGS] [OPTIONS]\n"
    "  create ARCHIVE [--password P] [--size SIZE]   new archive (SIZE in bytes, default 4294967296, at\n"
    "                                                 least 4294935552)\n"
    "  add ARCHIVE PATH... [--password P] [--flush-each]\n"
    "                      disk files and folders into the root, with their folder structure;\n"
    "                      --flush-each flushes after every file and prints \"flushed ARCHIVE-PATH\";\n"
    "                      --every N prints the seconds taken by each N files; renamed and skipped\n"
    "                      entries are listed, exit status 1 when anything was skipped\n"
    "  extract ARCHIVE OUTDIR [--password P]          every deposit back to disk with its folders; what cannot\n"
    "                                                 be read or named on disk is listed, exit status 1\n"
    "  list ARCHIVE [--password P]                    one line per entry: path, size, attributes\n"
    "  resize ARCHIVE SIZE [--password P]             grows or shrinks the archive to SIZE bytes\n"
    "  delete ARCHIVE PATH... [--password P]          deposits or folders (paths below the root, with / or \\)\n"
    "Each command prints the elapsed seconds and the peak memory at the end; a failure prints its\n"
    "error id with its message and exits non-zero.\n";

using Clock = std::chrono::steady_clock;

// The command line once sorted: the first two positional words become command and archive, the
// others args. The numbers are read with strtoull in base 10, so text that is no number gives 0.
struct Options {
  std::string command, archive;
  std::vector<std::string> args;
  std::string password;
  uint64_t size = kDefaultArchiveSize;
  bool flushEach = false;
  // Files per timing line of add; 0 prints none.
  uint64_t every = 0;
};

// Returns 1 so that callers can end with it directly. The exact word "open" matters: FailureText
// compares it to add that the password is wrong.
int Fail(const char* what) {
  std::fprintf(stderr, "archive_bench: %s failed (%s)\n", what, archive_bench::FailureText(what).c_str());
  return 1;
}

std::u16string U16(const std::string& s) { return Utf8ToUtf16(s); }

// The open for the commands handled in this file. The notice has to follow a successful open,
// since it reads fs.volume, and it may set g_journalSetAside, which turns the final exit status
// into 1.
bool OpenArchive(ArchiveFileSystem& fs, const Options& o) {
  if (!fs.Open(U16(o.archive), NormalizePassword(U16(o.password)))) return false;
  archive_bench::ReportJournalNotice(fs, o.archive);
  return true;
}

// One line per disk entry that was renamed or left out. True when nothing was left out.
bool PrintAddNotes(const DiskAddReport& r) {
  for (const DiskAddNote& n : r.renamed) std::fprintf(stderr, "renamed: %s: %s\n", n.diskPath.c_str(), n.what.c_str());
  for (const DiskAddNote& n : r.skipped) std::fprintf(stderr, "skipped: %s: %s\n", n.diskPath.c_str(), n.what.c_str());
  // A renamed entry was still stored, so it does not count against the result.
  return r.skipped.empty();
}

// The counts, once the close has kept what they count.
void PrintAddCounts(const DiskAddReport& r) {
  std::fprintf(stderr, "add: %llu files and %llu folders stored, %zu renamed, %zu skipped (%llu symbolic links)\n",
               static_cast<unsigned long long>(r.files), static_cast<unsigned long long>(r.folders), r.renamed.size(),
               r.skipped.size(), static_cast<unsigned long long>(r.links));
}

std::string Printable(const std::u16string& archivePath) { return PrintableName(Utf16ToUtf8(archivePath)); }

// An open folder of the output, shared by the frames of the folders below it that wait to be opened.
struct FolderFd {
  // Owned: the destructor closes it. A copy of the struct would close the same descriptor twice,
  // so it is passed around by shared_ptr.
  int fd;
  explicit FolderFd(int f) : fd(f) {}
  ~FolderFd() {
    if (fd >= 0) ::close(fd);
  }
};

// Every deposit back to disk below `outdir`. Folders that cannot be read, deposits that cannot be read or
// written and names that cannot be used on the disk are reported and counted in `problems`; the rest goes on.
// Every folder below `outdir` is opened relative to its parent without following a link, so a link planted
// in the output never leads the extract outside it.
int Extract(ArchiveFileSystem& fs, const std::string& outdir, uint64_t& files, uint64_t& bytes, uint64_t& problems) {
  // Makes one level only, so the parent of the output folder must exist. An existing folder is
  // used as it is; an existing file passes here and is refused by O_DIRECTORY in the open below.
  if (::mkdir(outdir.c_str(), 0755) != 0 && errno != EEXIST) return Fail("create output folder");
  auto top = std::make_shared<FolderFd>(::open(outdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (top->fd < 0) return Fail("open output folder");
  // Counts one problem per call, so a folder that cannot be made counts once, however much lies
  // below it.
  auto report = [&](const std::u16string& path, const char* what) {
    std::fprintf(stderr, "not extracted: %s: %s\n", Printable(path).c_str(), what);
    ++problems;
  };
  // One folder still to be walked. The pointer borrows from fs's tree, path ends in a backslash so
  // that a name can be appended directly, and disk keeps the matching output folder open while the
  // frame waits.
  struct Frame {
    const KoFolder* folder;
    std::u16string path;
    std::shared_ptr<FolderFd> disk;
  };
  std::set<std::u16string> crossLinked;
  // Has to run before a pointer into fs.root is taken, as it may read the tree again. Where a path
  // has both kinds of damage, the broken-entry text is kept, because it is entered first.
  const std::map<std::u16string, std::string> damage = archive_bench::DamageByPath(fs, crossLinked);
  // The fallback is the engine's last error at the moment of the call, so ask before another
  // engine call can replace it.
  const auto damageOf = [&](const std::u16string& path) {
    const auto found = damage.find(path);
    return found != damage.end() ? found->second : archive_bench::LastErrorText();
  };
  std::vector<Frame> pending{{fs.root.get(), u"\\", top}};
  DepositCopier copier;
  while (!pending.empty()) {
    // Moved out before the pop, because the pushes below may reallocate the vector and would leave
    // a reference dangling.
    const Frame frame = std::move(pending.back());
    pending.pop_back();
    // Only reported: the children that could be read are still extracted.
    if (frame.folder->damaged) report(frame.path, "the folder's listing cannot be read");
    const int at = frame.disk->fd;
    for (const auto& [name, child] : frame.folder->children) {
      const std::u16string path = frame.path + name;
      // Left out silently: it is neither reported nor counted as a problem.
      if (CompareNoCase(name, kItemDetailDepositName) == 0) continue;
      // Names from the archive are outside input: only a plain name may become a disk name.
      if (!IsListedNameSound(name)) {
        report(path, child->kind == kFolderKind ? "the folder's name cannot be used on the disk; nothing below it"
                                                : "the name cannot be used on the disk");
        continue;
      }
      const std::string disk = Utf16ToUtf8(name);
      if (const KoFolder* sub = AsFolder(child.get())) {
        if (::mkdirat(at, disk.c_str(), 0755) != 0 && errno != EEXIST) {
          report(path, "the folder cannot be made on the disk; nothing below it");
          continue;
        }
        // Under O_NOFOLLOW with O_DIRECTORY, Linux can answer ENOTDIR for a link just as for a
        // plain file, which is why the message below names both.
        auto opened =
            std::make_shared<FolderFd>(::openat(at, disk.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (opened->fd < 0) {
          report(path, errno == ELOOP || errno == ENOTDIR
                           ? "a link or a file of that name is in the way on the disk; nothing below it"
                           : "the folder cannot be opened on the disk; nothing below it");
          continue;
        }
        pending.push_back({sub, path + u"\\", std::move(opened)});
        continue;
      }
      const uint64_t size = child->entries.Size();
      // Tested before the disk file is opened, since O_TRUNC would already have emptied a file of
      // that name. Entries with other damage are still tried, and their finding is used only if
      // the read fails.
      if (crossLinked.count(path)) {
        report(path, damageOf(path).c_str());
        continue;
      }
      // An existing file of that name is replaced, and is gone as well if the copy then fails.
      const int fd = ::openat(at, disk.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0) {
        report(path, "the disk file cannot be made");
        continue;
      }
      // Clears the error of an earlier entry, so that damageOf cannot give it as the reason for
      // this one.
      SetLastErrorId(0);
      const DepositCopy copy = copier.Copy(fs, path, size, fd);
      // Taken before close and unlinkat, either of which can change errno.
      const int writeError = errno;
      // Some file systems report a failed write only at close, so its result decides too whether
      // the file is kept.
      const bool closed = ::close(fd) == 0;
      if (copy != DepositCopy::kDone || !closed) {
        // No partial copy is left looking like the deposit.
        ::unlinkat(at, disk.c_str(), 0);
        const std::string why = copy == DepositCopy::kReadFailed
                                    ? "the deposit cannot be read whole (" + damageOf(path) + ")"
                                    : std::string("the disk file cannot be written: ") + std::strerror(writeError);
        report(path, why.c_str());
        continue;
      }
      ++files;
      bytes += size;
    }
  }
  // Success here means only that the output folder could be used; the caller must look at problems
  // for entries left out.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::string> positional;
  // Options may stand anywhere. One that is unknown here, or lacks its value, stays among the
  // positional words: "passwd A --password old --new-password new" leaves args as
  // "--new-password", "new", which RunMaintenanceCommand then reads.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(kMaintenanceUsage, stdout);
      std::fputs(kFindUsage, stdout);
      return 0;
    }
    if (a == "--password" && i + 1 < argc) o.password = argv[++i];
    else if (a == "--size" && i + 1 < argc) o.size = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--flush-each") o.flushEach = true;
    else if (a == "--every" && i + 1 < argc) o.every = std::strtoull(argv[++i], nullptr, 10);
    else positional.push_back(a);
  }
  if (positional.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  o.command = positional[0];
  o.archive = positional[1];
  o.args.assign(positional.begin() + 2, positional.end());
  const auto start = Clock::now();
  ArchiveFileSystem fs;
  uint64_t files = 0, bytes = 0;
  int status = 0;  // 1 when the command left something out
  if (o.command == "create") {
    if (!fs.Create(U16(o.archive), o.size)) return Fail("create");
    // Also without a password: a fresh format has no authentication type, which the program refuses to open.
    if (!fs.SetPassword(U16(o.password))) return Fail("set password");
    if (!fs.Close()) return Fail("close");
  } else if (o.command == "add") {
    if (!OpenArchive(fs, o)) return Fail("open");
    if (!fs.volume->Writable()) return Fail("add");  // read only: said once, not per file
    if (!archive_bench::RefuseDamaged(fs, "add")) return 1;
    DiskTreeAdder adder(fs);
    adder.describeError = archive_bench::LastErrorText;
    Clock::time_point lap = Clock::now();
    bool flushFailed = false;
    uint64_t flushedFiles = 0;  // stored and flushed: kept whatever the close does
    // Runs after each stored file; returning false stops the add.
    adder.onStored = [&](const std::u16string& path) {
      const uint64_t stored = adder.report.files;
      // With --every 100 this prints at files 100, 200 and so on. Testing o.every first also keeps
      // the remainder from dividing by zero. The flush of the file that ends a lap comes later and
      // counts in the next lap.
      if (o.every && stored % o.every == 0) {
        const auto now = Clock::now();
        std::fprintf(stderr, "files %llu: %.3f s for the last %llu\n", static_cast<unsigned long long>(stored),
                     std::chrono::duration<double>(now - lap).count(), static_cast<unsigned long long>(o.every));
        lap = now;
      }
      if (!o.flushEach) return true;
      // Sets the flag and returns false in one step; the flag later tells a failed flush from a
      // failed add.
      if (!fs.Flush()) return !(flushFailed = true);
      flushedFiles = adder.report.files;
      // Printed only once the flush has succeeded, and pushed out of stdio at once, so a reader
      // has the line even if the process is killed right after.
      std::printf("flushed %s\n", Utf16ToUtf8(path).c_str());
      std::fflush(stdout);
      return true;
    };
    bool addFailed = false;
    for (const std::string& path : o.args) {
      if (!adder.Add(path, u"\\")) {
        // A failed flush makes Add return false too, but it is reported separately below, with the
        // number of files kept.
        addFailed = !flushFailed;
        break;
      }
    }
    if (addFailed) {
      // Said before the close, whose own refusal would hide why the add stopped.
      const int code = Fail("add");
      fs.Close();
      return code;
    }
    if (flushFailed) {
      std::fprintf(stderr, "add: %llu files kept (flushed before the failure)\n",
                   static_cast<unsigned long long>(flushedFiles));
      return Fail("flush");
    }
    // What the add renamed or skipped comes first: a close refused after a failed write would hide it.
    if (!PrintAddNotes(adder.report)) status = 1;
    if (!fs.Close()) {
      // Without --flush-each nothing was counted as flushed, so the number is 0.
      std::fprintf(stderr, "add: the close failed: only the %llu files flushed before it are kept\n",
                   static_cast<unsigned long long>(flushedFiles));
      return Fail("close");
    }
    files = adder.report.files, bytes = adder.report.bytes;
    PrintAddCounts(adder.report);
  } else if (o.command == "extract") {
    // The comma expression prints the usage and returns 2.
    if (o.args.empty()) return std::fputs(kUsage, stderr), 2;
    if (!OpenArchive(fs, o)) return Fail("open");
    uint64_t problems = 0;
    if (int rc = Extract(fs, o.args[0], files, bytes, problems)) return rc;
    fs.Close();
    if (problems) {
      std::fprintf(stderr, "extract: %llu entries not extracted\n", static_cast<unsigned long long>(problems));
      status = 1;
    }
  } else if (o.command == "list") {
    if (!OpenArchive(fs, o)) return Fail("open");
    // The tree the open has read, walked in memory; printed in the order of full paths without letter case.
    std::vector<std::pair<std::u16string, const DirectoryEntrySet*>> all;
    // A damaged folder still contributes the children that were read; this only makes the exit
    // status 1 at the end.
    bool complete = true;
    std::vector<std::pair<const KoFolder*, std::u16string>> pending{{fs.root.get(), u"\\"}};
    while (!pending.empty()) {
      const auto [folder, path] = std::move(pending.back());
      pending.pop_back();
      if (folder->damaged) complete = false;
      for (const auto& [name, child] : folder->children) {
        if (const KoFolder* sub = AsFolder(child.get())) {
          pending.emplace_back(sub, path + name + u"\\");
          // back() is the frame just pushed, so the folder is listed under its path with the
          // closing backslash. The stored pointers lead into fs's tree, so the printing has to
          // come before the close.
          all.emplace_back(pending.back().second, &child->entries);
        } else {
          all.emplace_back(path + name, &child->entries);
        }
      }
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return CompareNoCase(a.first, b.first) < 0; });
    for (const auto& [path, set] : all) {
      std::printf("%s\t%llu\t0x%02X\n", Printable(path).c_str(), static_cast<unsigned long long>(set->Size()),
                  set->Attributes());
      // Folders are counted here as well as deposits.
      ++files;
    }
    fs.Close();
    if (!complete) {
      std::fputs("list: some folders cannot be read; their entries are missing\n", stderr);
      status = 1;
    }
  } else if (o.command == "resize") {
    if (o.args.size() != 1) return std::fputs(kUsage, stderr), 2;
    if (!OpenArchive(fs, o)) return Fail("open");
    if (!archive_bench::RefuseDamaged(fs, "resize")) return 1;
    const uint32_t before = fs.volume->ClusterCount();
    // The program's own resize, so the two take the same time.
    if (!fs.Resize(std::strtoull(o.args[0].c_str(), nullptr, 10))) {
      return Fail("resize");
    }
    std::printf("clusters: %u before, %u after\n", before, fs.volume->ClusterCount());
    if (!fs.Close()) return Fail("close");
  } else if (o.command == "delete") {
    if (o.args.empty()) return std::fputs(kUsage, stderr), 2;
    if (!OpenArchive(fs, o)) return Fail("open");
    if (!archive_bench::RefuseDamaged(fs, "delete")) return 1;
    for (const std::string& arg : o.args) {
      std::u16string path = U16(arg);
      // Brings the argument to the engine's form: "Photos/a.png" becomes "\Photos\a.png".
      std::replace(path.begin(), path.end(), u'/', u'\\');
      if (path.empty() || path[0] != u'\\') path.insert(path.begin(), u'\\');
      // A folder is looked for first, so a path that names one is deleted as a folder.
      const bool ok = fs.FolderExists(path) ? fs.DeleteFolder(path) : fs.DeleteDeposit(path);
      // The first failure ends the command before the close; later arguments are not tried. The
      // temporary string lives until Fail has returned.
      if (!ok) return Fail(("delete " + arg).c_str());
      ++files;
    }
    if (!fs.Close()) return Fail("close");
  } else if (o.command == "find") {
    status = archive_bench::RunFindCommand(fs, o.archive, NormalizePassword(U16(o.password)), o.args, files);
    if (status == 2) return status;
  } else if (int rc = archive_bench::RunMaintenanceCommand(fs, o.command, o.archive, o.password, o.args); rc >= 0) {
    // A negative result means the command is unknown and falls through to the usage. Any failure,
    // and a check with findings, returns here without the summary line.
    if (rc) return rc;
  } else {
    std::fputs(kUsage, stderr);
    std::fputs(kMaintenanceUsage, stderr);
    std::fputs(kFindUsage, stderr);
    return 2;
  }
  // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB. The time runs from after the
  // option parsing and includes open and close.
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::fprintf(stderr, "%s: %llu files, %.1f MiB, %.2f s, peak memory %ld MiB\n", o.command.c_str(),
               static_cast<unsigned long long>(files), bytes / 1048576.0, seconds, ru.ru_maxrss / 1024);
  // A journal set aside or missing gives 1 even when the command itself succeeded.
  return archive_bench::g_journalSetAside ? 1 : status;
}
