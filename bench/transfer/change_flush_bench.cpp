// What the flush after a change made in the window costs, beside a plain write and fsync of the same bytes:
//   change_flush_bench [--dir DIR] [--deposits N] [--files M] [--renames K] [--foreground]
//                      [--slow-disk MS] [--thumbnails BYTES]
// makes an archive in DIR (default /tmp) holding a folder of N small deposits (default 100,000) and one of M
// small files (default 1,000), then times
//   rename    the rename of one deposit of the big folder, and the flush that follows it (with the tag and
//             category stores, as the program's change flush runs it);
//   renames   with --renames K, K more renames of that deposit back and forth, each flushed: the medians;
//   delete    the same for the deletion of another deposit of the big folder;
//   folder    the same for a new folder in the big folder;
//   paste     the program's paste of a copy of the small folder into another folder, and its flush;
//   add       a deposit added to the big folder;
//   paste1    the program's paste of a copy of one deposit of the small folder into the big folder;
//   move      the program's move (cut and paste) of one deposit of the big folder into another folder, the
//             source removed once the copy is written;
//   open+...  the archive closed and opened again (not timed) before each of a rename, a delete, a new folder,
//             an add, a paste of one deposit and a move in the big folder: the first change after an open;
//   sync      for each, a write of as many bytes as the flush wrote (archive and journal) and one fsync.
// Each flush runs as the program's change flush runs it: the writes and syncs on the archive's writer thread
// (with --foreground all of it on the calling thread, as the other flushes run). With --slow-disk every write
// and sync of the archive and its journal waits MS milliseconds first, as on a slow or busy disk. With
// --thumbnails every deposit of the big folder carries a thumbnail of about BYTES bytes (from 3/4 to 5/4 of it),
// as a folder of pictures does.
// Each line: seconds of the change, seconds of its flush until its writes are done, of them the seconds the
// calling (window's) thread was held, the bytes the flush wrote (all, then those written on the calling thread
// and on the others), and the seconds of the write and fsync of those bytes. Exit status 1 when a step failed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../BenchClock.h"
#include "../WrittenBytes.h"
#include "app/deposits/ImportCheckpoints.h"
#include "app/transfer/DepositPaste.h"
#include "app/transfer/DepositTransfer.h"
#include "app/transfer/TransferFormats.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/FileChanges.h"

namespace {

bool g_inBackground = true;
long g_slowDiskMs = 0;

void SlowDisk() { std::this_thread::sleep_for(std::chrono::milliseconds(g_slowDiskMs)); }

// A write of `bytes` to a fresh file in `dir` and one fsync, in seconds; negative on failure.
double WriteAndSync(const std::string& dir, uint64_t bytes) {
  const std::string path = dir + "/sync.bin";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  std::vector<uint8_t> block(1 << 20, 0x5a);
  const bench::Clock::time_point start = bench::Clock::now();
  bool ok = true;
  for (uint64_t at = 0; ok && at < bytes; at += block.size()) {
    const size_t n = size_t(std::min<uint64_t>(block.size(), bytes - at));
    ok = ::write(fd, block.data(), n) == ssize_t(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  const double seconds = bench::Seconds(start);
  ::close(fd);
  ::unlink(path.c_str());
  return ok ? seconds : -1;
}

// Bytes the calling thread has handed to write calls so far.
uint64_t ThreadWrittenBytes() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

// The seconds of the last measured flush: until its writes were done, and the calling thread's part.
double g_flushed = 0, g_held = 0;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The change (timed), then the flush (timed, its bytes counted), then the same bytes written and synced.
bool Measure(const char* name, ArchiveFileSystem& fs, const std::string& dir, const std::function<bool()>& change,
             bool quiet = false) {
  bench::Clock::time_point start = bench::Clock::now();
  bool ok = change();
  const double changed = bench::Seconds(start);
  const uint64_t before = bench::WrittenBytes(), threadBefore = ThreadWrittenBytes();
  start = bench::Clock::now();
  ok = FlushArchiveWithStores(fs, g_inBackground) && ok;
  const double held = bench::Seconds(start);
  ok = fs.volume->FinishWrites() && ok;
  const double flushed = bench::Seconds(start);
  const uint64_t bytes = bench::WrittenBytes() - before, onThread = ThreadWrittenBytes() - threadBefore;
  g_flushed = flushed, g_held = held;
  if (quiet) return ok;
  const double sync = WriteAndSync(dir, bytes);
  std::printf("%-12s change %8.4f s  flush %8.4f s  window held %8.4f s  %10llu bytes (window %10llu, writer %10llu)"
              "  write+fsync of them %8.4f s\n",
              name, changed, flushed, held, (unsigned long long)bytes, (unsigned long long)onThread,
              (unsigned long long)(bytes - onThread), sync);
  return ok && sync >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "/tmp";
  long deposits = 100000, files = 1000, renames = 0, thumbnails = 0;
  const char* usage =
      "usage: change_flush_bench [--dir DIR] [--deposits N] [--files M] [--renames K] [--foreground] [--slow-disk MS]"
      " [--thumbnails BYTES]\n";
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--foreground") {
      g_inBackground = false;
      continue;
    }
    if (i + 1 >= argc) return std::fputs(usage, stderr), 2;
    const char* value = argv[++i];
    if (option == "--dir") dir = value;
    else if (option == "--deposits") deposits = std::atol(value);
    else if (option == "--files") files = std::atol(value);
    else if (option == "--renames") renames = std::atol(value);
    else if (option == "--slow-disk") g_slowDiskMs = std::atol(value);
    else if (option == "--thumbnails") thumbnails = std::atol(value);
    else return std::fputs(usage, stderr), 2;
  }
  char pattern[4096];
  std::snprintf(pattern, sizeof pattern, "%s/change-flush-bench-XXXXXX", dir.c_str());
  if (!::mkdtemp(pattern)) return std::perror("mkdtemp"), 1;
  const std::string work = pattern;
  bool ok = true;
  {
    ArchiveFileSystem fs;
    if (!fs.Create(Utf8ToUtf16(work + "/bench.cxa"), 5ull << 30)) return std::fputs("create failed\n", stderr), 1;
    std::vector<uint8_t> small(2000, 0x33);
    // Picture bytes that differ from one deposit to the next, of lengths around the asked size.
    std::vector<uint8_t> pictureBytes(size_t(thumbnails) * 2 + 1);
    for (size_t i = 0; i < pictureBytes.size(); ++i) pictureBytes[i] = uint8_t(i * 131 + (i >> 7));
    long serial = 0;
    const auto put = [&](const std::u16string& path, const std::u16string& name, bool picture = false) {
      DepositInfo info;
      info.path = path;
      info.name = name;
      info.data = small.data();
      info.size = small.size();
      info.attributes = 0x20;
      if (picture && thumbnails > 0) {
        ++serial;
        info.thumbnail = pictureBytes.data() + serial % (thumbnails / 2 + 1);
        info.thumbnailLength = uint32_t(thumbnails * 3 / 4 + (serial * 7919) % (thumbnails / 2 + 1));
      }
      return fs.AddFileAt(path, info);
    };
    ok = fs.CreateFolder(u"\\Big\\") && fs.CreateFolder(u"\\Small\\") && fs.CreateFolder(u"\\Pasted\\");
    for (long i = 0; ok && i < deposits; ++i) {
      const std::u16string name = Utf8ToUtf16("d" + std::to_string(100000 + i) + ".txt");
      ok = put(u"\\Big\\" + name, name, true);
    }
    for (long i = 0; ok && i < files; ++i) {
      const std::u16string name = Utf8ToUtf16("f" + std::to_string(i) + ".txt");
      ok = put(u"\\Small\\" + name, name);
    }
    ok = ok && fs.Flush();
    if (!ok) return std::fputs("the deposits could not be stored\n", stderr), 1;
    if (g_slowDiskMs > 0) file_changes::BeforeEachCall(SlowDisk);

    const std::u16string middle = Utf8ToUtf16("d" + std::to_string(100000 + deposits / 2) + ".txt");
    ok = Measure("rename", fs, work, [&] {
      return fs.RenameEntry(u"\\Big\\" + middle, u"renamed.txt", nullptr, 0, nullptr, 0);
    });
    std::vector<double> flushes, holds;
    for (long k = 0; ok && k < renames; ++k) {
      const std::u16string from = k % 2 == 0 ? u"renamed.txt" : middle, to = k % 2 == 0 ? middle : u"renamed.txt";
      ok = Measure("rename", fs, work, [&] { return fs.RenameEntry(u"\\Big\\" + from, to, nullptr, 0, nullptr, 0); },
                   true);
      flushes.push_back(g_flushed);
      holds.push_back(g_held);
    }
    if (renames > 0) {
      std::printf("renames %ld, medians: flush %8.4f s  window held %8.4f s\n", renames, Median(flushes),
                  Median(holds));
    }
    const std::u16string third = Utf8ToUtf16("d" + std::to_string(100000 + deposits / 3) + ".txt");
    ok = Measure("delete", fs, work, [&] { return fs.DeleteDeposit(u"\\Big\\" + third); }) && ok;
    // As the program's New Folder: the folder, and its record in the big folder's details.
    const auto newFolder = [&](const std::u16string& name) {
      DepositInfo info;
      info.path = u"\\Big\\" + name;
      info.attributes = 0x10;
      return fs.CreateFolder(info.path + u"\\") && fs.SetItemDetail(info.path, info);
    };
    ok = Measure("folder", fs, work, [&] { return newFolder(u"New Folder"); }) && ok;

    const DepositTransferList list = CollectDepositTransfer(fs, {u"\\Small"});
    DepositDescriptorBlocks blocks;
    DropPayload payload;
    ok = MakeDepositDescriptorBlocks(list, u"", blocks) == TransferError::kNone && ok;
    payload.formats = {{kFormatDepositDescriptor, blocks.program}};
    std::vector<std::u16string> paths;
    for (const DepositTransferItem& item : list.items) paths.push_back(item.path);
    ArchiveContentSource contents(fs, paths);
    ok = Measure("paste", fs, work, [&] {
      return PasteDepositsFromPayload(fs, {.target = u"\\Pasted", .payload = payload, .sourceFolder = {}, .shellDetails = {},
                                        .contents = &contents, .stored = {}})
          .EverythingWritten();
    }) && ok;

    // The program's paste of `paths` (all in `from`) into `target`; a cut and paste with `move`.
    const auto pasteOf = [&](const std::vector<std::u16string>& selection, const std::u16string& from,
                             const std::u16string& target, bool move) {
      const DepositTransferList one = CollectDepositTransfer(fs, selection);
      DepositDescriptorBlocks oneBlocks;
      DropPayload onePayload;
      if (MakeDepositDescriptorBlocks(one, from, oneBlocks) != TransferError::kNone) return false;
      onePayload.formats = {{kFormatDepositDescriptor, oneBlocks.program}};
      std::vector<std::u16string> onePaths;
      for (const DepositTransferItem& item : one.items) onePaths.push_back(item.path);
      ArchiveContentSource oneContents(fs, onePaths);
      DepositPasteInput input{.target = target, .payload = onePayload, .sourceFolder = {}, .shellDetails = {},
                              .contents = &oneContents, .stored = {}};
      if (move) {
        input.sourceFolder = from;
        input.move = true;
      }
      return PasteDepositsFromPayload(fs, input).EverythingWritten();
    };
    long added = 0;
    const auto addOne = [&] {
      const std::u16string name = Utf8ToUtf16("added" + std::to_string(added++) + ".txt");
      return put(u"\\Big\\" + name, name, true);
    };
    long moved = 0;
    const auto moveOne = [&] {
      const std::u16string name = Utf8ToUtf16("d" + std::to_string(100000 + deposits / 7 + moved++) + ".txt");
      // The source goes once its copy is written, as the program's move ends.
      return pasteOf({u"\\Big\\" + name}, u"\\Big", u"\\Pasted", true) && fs.DeleteDeposit(u"\\Big\\" + name);
    };
    long pasted = 0;
    const auto pasteOne = [&] {
      const std::u16string name = Utf8ToUtf16("f" + std::to_string(pasted++ % std::max(1L, files)) + ".txt");
      return pasteOf({u"\\Small\\" + name}, u"\\Small", u"\\Big", false);
    };
    ok = Measure("add", fs, work, addOne) && ok;
    ok = Measure("paste1", fs, work, pasteOne) && ok;
    ok = Measure("move", fs, work, moveOne) && ok;
    const std::u16string ninth = Utf8ToUtf16("d" + std::to_string(100000 + deposits / 9) + ".txt");
    ok = Measure("delete", fs, work, [&] { return fs.DeleteDeposit(u"\\Big\\" + ninth); }) && ok;
    ok = Measure("folder", fs, work, [&] { return newFolder(u"Third Folder"); }) && ok;

    const std::u16string archive = Utf8ToUtf16(work + "/bench.cxa");
    const auto reopened = [&](const char* name, const std::function<bool()>& change) {
      if (!fs.Close() || !fs.Open(archive, std::string())) return std::fputs("the archive could not be opened again\n", stderr), false;
      return Measure(name, fs, work, change);
    };
    const std::u16string quarter = Utf8ToUtf16("d" + std::to_string(100000 + deposits / 4) + ".txt");
    const std::u16string fifth = Utf8ToUtf16("d" + std::to_string(100000 + deposits / 5) + ".txt");
    ok = reopened("open+rename", [&] {
      return fs.RenameEntry(u"\\Big\\" + quarter, u"renamed after an open.txt", nullptr, 0, nullptr, 0);
    }) && ok;
    ok = reopened("open+delete", [&] { return fs.DeleteDeposit(u"\\Big\\" + fifth); }) && ok;
    ok = reopened("open+folder", [&] { return newFolder(u"Another Folder"); }) && ok;
    ok = reopened("open+add", addOne) && ok;
    ok = reopened("open+paste1", pasteOne) && ok;
    ok = reopened("open+move", moveOne) && ok;
    fs.Close();
  }
  std::system(("rm -rf '" + work + "'").c_str());
  if (!ok) std::fputs("a step failed\n", stderr);
  return ok ? 0 : 1;
}
