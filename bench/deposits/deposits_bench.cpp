// The program's own import and extract, headless, on the desktop's real type names, icons and thumbnail cache:
//   deposits_bench import ARCHIVE PATH...   new archive (4 GiB, unprotected), PATHs imported into its root
//   deposits_bench extract ARCHIVE OUTDIR   every entry of the root written to OUTDIR
// Prints the files, bytes, elapsed seconds and peak memory; exit status 1 when anything was left out. Compare
// with `archive_bench add` / `archive_bench extract` of the same tree.
#include <cstdio>
#include <string>
#include <vector>

#include "../BenchClock.h"
#include "app/deposits/DepositExport.h"
#include "app/deposits/DepositQuestions.h"
#include "app/deposits/DepositRecords.h"
#include "app/deposits/DiskImport.h"
#include "app/deposits/gio/GioShellInfo.h"
#include "engine/ArchiveFileSystem.h"
#include "engine/ArchiveLayout.h"
#include "engine/FolderTree.h"
#include "engine/WideString.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::string(argv[1]) != "import" && std::string(argv[1]) != "extract")) {
    std::fputs("usage: deposits_bench import ARCHIVE PATH... | deposits_bench extract ARCHIVE OUTDIR\n", stderr);
    return 2;
  }
  const std::string command = argv[1];
  ArchiveFileSystem fs;
  BenchQuestions questions;
  const bench::Clock::time_point start = bench::Clock::now();
  bool ok = false;
  uint64_t files = 0, bytes = 0;
  if (command == "import") {
    if (!fs.Create(Utf8ToUtf16(argv[2]), kDefaultArchiveSize)) return std::fputs("create failed\n", stderr), 1;
    std::unique_ptr<ShellInfo> shell = MakeGioShellInfo("Adwaita");
    CDepositRecords records(*shell, nullptr);
    CDiskImport import(fs, records, questions);
    ok = import.ImportPaths(std::vector<std::string>(argv + 3, argv + argc), std::u16string(u"\\"));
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
