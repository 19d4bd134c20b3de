// Command-line driver of the archive engine, for measuring and for kill tests.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ArchiveBenchMaintenance.h"
#include "engine/ArchiveFileSystem.h"
#include "engine/ArchiveVolume.h"
#include "engine/DepositPath.h"
#include "engine/LastError.h"
#include "engine/PasswordNormalize.h"

namespace {

const char kUsage[] =
    "usage: archive_bench COMMAND ARCHIVE [ARGS] [OPTIONS]\n"
    "  create ARCHIVE [--password P] [--size SIZE]   new archive (SIZE in bytes, default 4294967296)\n"
    "  add ARCHIVE PATH... [--password P] [--flush-each]\n"
    "                      disk files and folders into the root, with their folder structure;\n"
    "                      --flush-each flushes after every file and prints \"flushed ARCHIVE-PATH\";\n"
    "                      --every N prints the seconds taken by each N files\n"
    "  extract ARCHIVE OUTDIR [--password P]          every deposit back to disk with its folders\n"
    "  list ARCHIVE [--password P]                    one line per entry: path, size, attributes\n"
    "Each command prints the elapsed seconds and the peak memory at the end; a failure prints its\n"
    "error id and exits non-zero.\n";

using Clock = std::chrono::steady_clock;

struct Options {
  std::string command, archive;
  std::vector<std::string> args;
  std::string password;
  uint64_t size = kDefaultArchiveSize;
  bool flushEach = false;
  uint64_t every = 0;
};

int Fail(const char* what) {
  std::fprintf(stderr, "archive_bench: %s failed (error %u)\n", what, GetLastErrorId());
  return 1;
}

std::u16string U16(const std::string& s) { return Utf8ToUtf16(s); }

bool OpenArchive(ArchiveFileSystem& fs, const Options& o) {
  return fs.Open(U16(o.archive), NormalizePassword(U16(o.password)));
}

struct Adder {
  ArchiveFileSystem& fs;
  bool flushEach;
  uint64_t every = 0;
  uint64_t files = 0, bytes = 0;
  Clock::time_point lap = Clock::now();

  bool File(const std::string& disk, const std::u16string& folder, const struct stat& st) {
    DepositInfo info;
    info.path = U16(disk);
    info.size = static_cast<uint64_t>(st.st_size);
    info.attributes = 0x20;
    info.creation = info.lastWrite = static_cast<uint64_t>(st.st_mtime);
    info.lastAccess = static_cast<uint64_t>(st.st_atime);
    const std::string name = disk.substr(disk.find_last_of('/') + 1);
    // Mapped below the folder by name: the disk folder part is the folder structure already made.
    g_defaultDiskFolder = U16(disk.substr(0, disk.find_last_of('/') + 1));
    if (!fs.AddFile(info, std::u16string_view(folder))) {
      std::fprintf(stderr, "archive_bench: cannot add %s (error %u)\n", disk.c_str(), GetLastErrorId());
      return false;
    }
    ++files;
    bytes += info.size;
    if (every && files % every == 0) {
      const auto now = Clock::now();
      std::fprintf(stderr, "files %llu: %.3f s for the last %llu\n", static_cast<unsigned long long>(files),
                   std::chrono::duration<double>(now - lap).count(), static_cast<unsigned long long>(every));
      lap = now;
    }
    if (flushEach) {
      if (!fs.Flush()) return false;
      std::printf("flushed %s\n", Utf16ToUtf8(folder + U16(name)).c_str());
      std::fflush(stdout);
    }
    return true;
  }

  bool Walk(const std::string& disk, const std::u16string& folder) {
    struct stat st {};
    if (::lstat(disk.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return File(disk, folder, st);
    if (!S_ISDIR(st.st_mode)) return true;  // links and devices are not stored
    std::string name = disk;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    name = name.substr(name.find_last_of('/') + 1);
    const std::u16string sub = folder + U16(name) + u"\\";
    if (!fs.CreateFolder(sub)) return false;
    DIR* dir = ::opendir(disk.c_str());
    if (!dir) return false;
    std::vector<std::string> entries;
    while (dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) entries.emplace_back(e->d_name);
    }
    ::closedir(dir);
    for (const std::string& e : entries) {
      if (!Walk(disk + "/" + e, sub)) return false;
    }
    return true;
  }
};

int Extract(ArchiveFileSystem& fs, const std::string& outdir, uint64_t& files, uint64_t& bytes) {
  PathEntryMap all;
  fs.CollectAllEntries(all);
  ::mkdir(outdir.c_str(), 0755);
  std::vector<uint8_t> chunk(4 << 20);
  for (const auto& [path, set] : all) {
    // Names from the archive are outside input: each component must be one plain name.
    std::string disk = outdir;
    bool safe = true;
    for (const std::u16string& part : SplitPath(path)) {
      safe = safe && IsStorableName(part);
      disk += "/" + Utf16ToUtf8(part);
    }
    if (!safe) continue;
    if (set.IsFolder()) {
      ::mkdir(disk.c_str(), 0755);
      continue;
    }
    if (CompareNoCase(FileNamePart(path), kItemDetailDepositName) == 0) continue;
    const int fd = ::open(disk.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return Fail("create output file");
    for (uint64_t at = 0; at < set.Size();) {
      const uint64_t got = fs.ReadDepositAt(path, chunk.data(), chunk.size(), at);
      if (got == 0 || ::write(fd, chunk.data(), got) != static_cast<ssize_t>(got)) {
        ::close(fd);
        return Fail("extract");
      }
      at += got;
    }
    ::close(fd);
    ++files;
    bytes += set.Size();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(kMaintenanceUsage, stdout);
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
  if (o.command == "create") {
    if (!fs.Create(U16(o.archive), o.size)) return Fail("create");
    if (!o.password.empty() && !fs.SetPassword(U16(o.password))) return Fail("set password");
    if (!fs.Close()) return Fail("close");
  } else if (o.command == "add") {
    if (!OpenArchive(fs, o)) return Fail("open");
    Adder adder{fs, o.flushEach, o.every};
    for (std::string path : o.args) {
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      if (!adder.Walk(path, u"\\")) return Fail("add");
    }
    if (!fs.Close()) return Fail("close");
    files = adder.files, bytes = adder.bytes;
  } else if (o.command == "extract") {
    if (o.args.empty()) return std::fputs(kUsage, stderr), 2;
    if (!OpenArchive(fs, o)) return Fail("open");
    if (int rc = Extract(fs, o.args[0], files, bytes)) return rc;
    fs.Close();
  } else if (o.command == "list") {
    if (!OpenArchive(fs, o)) return Fail("open");
    PathEntryMap all;
    fs.CollectAllEntries(all);
    for (const auto& [path, set] : all) {
      std::printf("%s\t%llu\t0x%02X\n", Utf16ToUtf8(path).c_str(), static_cast<unsigned long long>(set.Size()),
                  set.Attributes());
      ++files;
    }
    fs.Close();
  } else if (int rc = archive_bench::RunMaintenanceCommand(fs, o.command, o.archive, o.password, o.args); rc >= 0) {
    if (rc) return rc;
  } else {
    std::fputs(kUsage, stderr);
    std::fputs(kMaintenanceUsage, stderr);
    return 2;
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::fprintf(stderr, "%s: %llu files, %.1f MiB, %.2f s, peak memory %ld MiB\n", o.command.c_str(),
               static_cast<unsigned long long>(files), bytes / 1048576.0, seconds, ru.ru_maxrss / 1024);
  return 0;
}
