// The program's own import and extract, headless, on the desktop's real type names, icons and thumbnail cache:
//   deposits_bench import ARCHIVE PATH... [OPTIONS]   new archive (4 GiB, unprotected), PATHs imported into its root
//       --tag NAME           a tag made in the session before the import, naming the first path
//       --checkpoints        prints "flushed ARCHIVE-PATH" for every deposit a checkpoint brought to the disk,
//                            and "stored N MS" when N files are stored (MS: milliseconds since 1970)
//       --clock-per-file MS  the checkpoints' clock advances MS per stored file instead of with real time
//       --hold-at N          once N files are stored and more is written, prints "holding" and waits inside
//                            the import, to be killed
//       --stop-after MS      raises the stop flag MS into the import and prints how long the stop took
//   deposits_bench extract ARCHIVE OUTDIR   every entry of the root written to OUTDIR
//   deposits_bench tags ARCHIVE             one line per tag: its name and its number of items
// Prints the files, bytes, elapsed seconds and peak memory; exit status 1 when anything was left out. Compare
// with `archive_bench add` / `archive_bench extract` of the same tree. bench/deposits/import_kill.sh kills the
// import at random moments on the real clock.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../BenchClock.h"
#include "app/deposits/DepositExport.h"
#include "app/deposits/DepositQuestions.h"
#include "app/deposits/DepositRecords.h"
#include "app/deposits/DiskImport.h"
#include "app/deposits/gio/GioShellInfo.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "engine/labels/TagStore.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveLayout.h"

namespace {

// Replaces nothing without asking, which here means: never; messages go to standard error.
class BenchQuestions : public DepositQuestions {
 public:
  std::string folder;
  int ConfirmDepositReplace(std::u16string_view, const ReplaceSide&, const ReplaceSide&, bool&) override {
    return kAnswerNo;
  }
  int ConfirmFolderReplace(std::u16string_view, bool, bool&) override { return kAnswerYes; }
  int Message(uint32_t id, const std::vector<std::u16string>& args, long) override {
    std::fprintf(stderr, "message %u%s%s\n", id, args.empty() ? "" : ":\n", args.empty() ? "" : Utf16ToUtf8(args[0]).c_str());
    return kAnswerOk;
  }
  bool ChooseFolder(uint32_t, const std::string&, std::string& chosen) override {
    chosen = folder;
    return !chosen.empty();
  }
};

struct ImportOptions {
  std::vector<std::string> paths;
  std::string tag;
  bool checkpoints = false;
  long clockPerFile = -1;
  long holdAt = -1;
  long stopAfter = -1;
};

bool ParseImportOptions(int argc, char** argv, ImportOptions& o) {
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--tag" && hasValue) {
      o.tag = argv[++i];
    } else if (arg == "--checkpoints") {
      o.checkpoints = true;
    } else if (arg == "--clock-per-file" && hasValue) {
      o.clockPerFile = std::atol(argv[++i]);
    } else if (arg == "--hold-at" && hasValue) {
      o.holdAt = std::atol(argv[++i]);
    } else if (arg == "--stop-after" && hasValue) {
      o.stopAfter = std::atol(argv[++i]);
    } else if (arg.starts_with("--")) {
      return false;
    } else {
      o.paths.push_back(arg);
    }
  }
  return !o.paths.empty();
}

int Usage() {
  std::fputs("usage: deposits_bench import ARCHIVE PATH... [--tag NAME] [--checkpoints] [--clock-per-file MS]\n"
             "                      [--hold-at N] [--stop-after MS]\n"
             "       deposits_bench extract ARCHIVE OUTDIR | deposits_bench tags ARCHIVE\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc >= 3 ? argv[1] : "";
  if (command == "tags") {
    ArchiveFileSystem fs;
    if (!fs.Open(Utf8ToUtf16(argv[2]), std::string())) return std::fputs("open failed\n", stderr), 1;
    const bool loaded = LoadTagDeposit(fs);
    for (const Tag& tag : g_tagStore.tags) std::printf("%s\t%zu\n", Utf16ToUtf8(tag.name).c_str(), tag.items.size());
    fs.Abandon();
    return loaded ? 0 : 1;
  }
  ImportOptions options;
  if ((command != "import" && command != "extract") || argc < 4 ||
      (command == "import" && !ParseImportOptions(argc, argv, options)))
    return Usage();
  ArchiveFileSystem fs;
  BenchQuestions questions;
  const bench::Clock::time_point start = bench::Clock::now();
  bool ok = false;
  uint64_t files = 0, bytes = 0;
  if (command == "import") {
    // Flushed at once, as the program's New Archive does; without a password set a fresh format has no
    // authentication type, which the program does not open.
    if (!fs.Create(Utf8ToUtf16(argv[2]), kDefaultArchiveSize) || !fs.SetPassword(u"") || !fs.Flush())
      return std::fputs("create failed\n", stderr), 1;
    std::unique_ptr<ShellInfo> shell = MakeGioShellInfo("Adwaita");
    CDepositRecords records(*shell, nullptr);
    CDiskImport import(fs, records, questions);
    if (!options.tag.empty()) {
      const std::string& first = options.paths.front();
      const size_t slash = first.find_last_of('/');
      g_tagStore.tags.push_back(
          Tag{Utf8ToUtf16(options.tag), {TagItem{u"\\", Utf8ToUtf16(slash == std::string::npos ? first : first.substr(slash + 1))}}});
      g_tagStore.modified = true;
    }
    if (options.checkpoints)
      import.checkpointed = [](const std::vector<std::u16string>& deposits) {
        for (const std::u16string& path : deposits) std::printf("flushed %s\n", Utf16ToUtf8(path).c_str());
        std::fflush(stdout);
      };
    if (options.clockPerFile >= 0)
      import.checkpoints.now = [&import, per = std::chrono::milliseconds(options.clockPerFile)] {
        return std::chrono::steady_clock::time_point(per * import.Report().filesStored);
      };
    std::atomic<bool> stop{false};
    bench::Clock::time_point stopAt{};
    std::thread stopper;
    if (options.stopAfter >= 0)
      stopper = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.stopAfter));
        stopAt = bench::Clock::now();
        stop = true;
      });
    // Held at the first poll after N files once more bytes were written: inside a file that streams, or at
    // the start of the next file.
    uint64_t doneAtHold = UINT64_MAX, storedShown = 0;
    import.stopRequested = [&] {
      if (options.checkpoints && import.Report().filesStored != storedShown) {
        storedShown = import.Report().filesStored;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        std::printf("stored %llu %lld\n", static_cast<unsigned long long>(storedShown), static_cast<long long>(ms.count()));
        std::fflush(stdout);
      }
      if (options.holdAt >= 0 && import.Report().filesStored >= uint64_t(options.holdAt)) {
        if (doneAtHold == UINT64_MAX) doneAtHold = fs.progressDone.load();
        if (fs.progressDone.load() > doneAtHold) {
          std::printf("holding\n");
          std::fflush(stdout);
          for (;;) ::pause();
        }
      }
      return stop.load();
    };
    ok = import.ImportPaths(options.paths, std::u16string(u"\\"));
    if (stopper.joinable()) {
      const double late = std::chrono::duration<double, std::milli>(bench::Clock::now() - stopAt).count();
      stopper.join();
      std::printf("stop: %s %.1f ms after it was asked\n", import.Report().stopped ? "ended" : "came after the end,",
                  import.Report().stopped ? late : 0.0);
    }
    files = import.Report().filesStored;
    bytes = import.Report().bytesStored;
    if (!fs.Close()) return std::fputs("close failed\n", stderr), 1;
  } else {
    if (!fs.Open(Utf8ToUtf16(argv[2]), std::string())) return std::fputs("open failed\n", stderr), 1;
    questions.folder = argv[3];
    std::vector<std::u16string> paths;
    EntryMap children;
    ListChildren(fs.root.get(), u"\\", children);
    for (const auto& [name, entries] : children) paths.push_back(ChildPath(u"\\", name));
    ok = ExtractSelectedDeposits(fs, questions, paths, nullptr);
    files = 0;
    bytes = fs.progressDone.load();
    fs.Close();
  }
  std::printf("%s: %llu files, %llu bytes, %.3f s, peak %ld MiB\n", command.c_str(),
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(bytes),
              bench::Seconds(start), bench::PeakMiB());
  return ok ? 0 : 1;
}
