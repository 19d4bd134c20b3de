// Maintenance on a fragmented archive: an archive of N MiB (default 1024) of files whose 256 KiB pieces are
// interleaved, password-protected with AES-256-XTS, is defragmented and then given a new password; each is
// timed beside cp of the archive file (and cp with fsync, since both operations make their result durable) on
// the same disk in the same run. Usage: maintenance_bench [--dir DIR] [--mib N] [--files F]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "engine/maintenance/Defragment.h"
#include "engine/maintenance/Fragmentation.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/VolumeRewrite.h"

namespace {

using bench::Clock;
using bench::PeakMiB;
using bench::Seconds;
// At 256 KiB a piece, a cluster is 16 KiB. Build allocates, writes and links in whole pieces, so
// this constant sets both the I/O size and how finely the files are interleaved.
constexpr uint32_t kPieceClusters = 16;  // 256 KiB
const std::string kKey = "benchmark password";

// Returning false lets Build write `return Fail(...)` or `ok || Fail(...)`. The result is no exit
// code, so main supplies its own beside it.
bool Fail(const char* what) {
  std::fprintf(stderr, "maintenance_bench: %s failed\n", what);
  return false;
}

// An offline archive of `files` deposits in the root, written piece by piece round-robin.
bool Build(ArchiveVolume& v, FolderTree& tree, const std::string& path, uint64_t mib, uint32_t files) {
  if (!v.OpenFile(path, true) || !v.Format(kDefaultArchiveSize)) return Fail("format");
  ArchiveHeader h;
  v.GetHeader(h);
  h.authType = kAuthOfflineOpen;
  h.headerCipherMode = kCipherBlowfish64;
  h.passwordEmpty = 0;
  v.SetHeader(h);
  ArchiveSuperblock sb;
  v.GetSuperblock(sb);
  sb.dataCipherMode = kCipherAes256Xts;
  sb.SetPasswordDigest(Md5Hex(kKey));
  v.SetSuperblock(sb);
  // The open volume's cipher objects get the same modes, password and IVs as the header and
  // superblock stored above. This has to happen before the first cluster is written, or the data
  // would not match what the superblock declares.
  v.headerCipher->mode = kCipherBlowfish64;
  v.headerCipher->key = kKey;
  v.headerCipher->iv.assign(reinterpret_cast<const char*>(h.headerIv.data()), 16);
  v.dataCipher->mode = kCipherAes256Xts;
  v.dataCipher->key = kKey;
  v.dataCipher->iv.assign(reinterpret_cast<const char*>(sb.dataIv.data()), 16);

  // With the defaults, 1024 MiB is 65536 clusters, which makes 4096 pieces and so 64 pieces for
  // each of 64 files. Both divisions round down: with 3 files each gets 1365 pieces and one
  // piece's worth of space is not written.
  const uint64_t clusters = (mib << 20) / kClusterSize;
  const uint32_t piecesEach = static_cast<uint32_t>(clusters / kPieceClusters / files);
  std::vector<ClusterRuns> chains(files);
  std::vector<uint8_t> piece(kPieceClusters * kClusterSize);
  // The fixed seed gives the same contents on every run. It must not be zero, because a xorshift
  // generator never leaves the zero state.
  uint64_t x = 88172645463325252ull;
  // The root cluster is kept free here for the listing, which is written once all files have their
  // entries.
  uint32_t next = kRootCluster + 1;
  // Pieces are the outer loop and files the inner one, which is what fragments the archive: with
  // 64 files, two successive pieces of one file start 1024 clusters, or 16 MiB, apart.
  for (uint32_t p = 0; p < piecesEach; ++p) {
    for (uint32_t f = 0; f < files; ++f) {
      for (size_t i = 0; i < piece.size(); i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::memcpy(piece.data() + i, &x, 8);
      }
      // Runs include both ends, so a piece starting at cluster n is {n, n + 15}.
      chains[f].push_back({next, next + kPieceClusters - 1});
      if (!v.WriteRunsDirect(piece.data(), piece.size(), {chains[f].back()})) return Fail("write");
      next += kPieceClusters;
    }
  }
  MakeRootFolder(tree);
  EntryMap listing;
  for (uint32_t f = 0; f < files; ++f) {
    if (!v.LinkRuns(chains[f])) return Fail("link");
    DirectoryEntrySet e;
    const std::u16string name = u"file" + Utf8ToUtf16(std::to_string(f)) + u".bin";
    e.SetName(name);
    // The size comes from the runs, so each file fills its last cluster exactly. Taking the front
    // run relies on at least one piece per file, which main's argument check ensures.
    e.main.SetSize(RunsByteSize(chains[f]));
    e.main.SetFirstCluster(chains[f].front().first);
    listing.emplace(name, e);
    // The same entry goes into the listing on disk and into the folder tree in memory.
    // DefragmentVolume is later handed that tree, so the two must agree on names, sizes and first
    // clusters.
    AddDepositNode(tree.get(), u"\\" + name, e, 1);
  }
  v.LinkRange(kRootCluster, kRootCluster);
  const std::vector<uint8_t> image = BuildListing(listing);
  // Only one cluster is linked for the root, so a listing that outgrows it fails the build. This
  // limits how large --files can be.
  if (image.size() > kClusterSize || !v.WriteRunsDirect(image.data(), image.size(), {{kRootCluster, kRootCluster}})) {
    return Fail("listing");
  }
  // `next` is already one past the last cluster written.
  v.SetHighWaterCluster(next - 1);
  return (v.FlushMetadata() && v.Sync()) || Fail("flush");
}

// Seconds of `cp` of the archive, optionally with the copy made durable.
double TimeCopy(const std::string& from, const std::string& to, bool sync) {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execlp("cp", "cp", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
    // Reached only when cp could not be started. _exit ends the child without flushing stdio
    // buffers inherited from the parent, and 127 makes the copy count as failed.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The fsync falls inside the timed span, while removing the copy comes after the time is taken.
  if (sync) {
    const int fd = ::open(to.c_str(), O_RDONLY);
    if (fd >= 0) ::fsync(fd), ::close(fd);
  }
  const double s = Seconds(start);
  std::filesystem::remove(to);
  // A failed copy yields -1, which Report takes as no baseline and prints with a ratio of 0.0x.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

void Report(const char* what, double seconds, double cp, double cpSync) {
  std::printf("%-10s %7.2f s   cp %6.2f s (%.1fx)   cp+fsync %6.2f s (%.1fx)   peak %ld MiB\n", what, seconds, cp,
              cp > 0 ? seconds / cp : 0.0, cpSync, cpSync > 0 ? seconds / cpSync : 0.0, PeakMiB());
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".";
  uint64_t mib = 1024;
  uint32_t files = 64;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--mib" && i + 1 < argc) {
      mib = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--files" && i + 1 < argc) {
      files = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::printf("usage: maintenance_bench [--dir DIR] [--mib N] [--files F]\n"
                  "Builds an archive of N MiB (default 1024) in DIR (default .) holding F files (default 64)\n"
                  "interleaved in 256 KiB pieces, defragments it and changes its password, each timed beside\n"
                  "cp and cp+fsync of the archive file. Prints seconds, ratios and the peak resident memory.\n");
      return a == "--help" || a == "-h" ? 0 : 2;
    }
  }
  // An archive of N MiB has 4N pieces, so 1024 MiB allows up to 4096 files. The check keeps Build
  // from dividing by zero and from making files without any piece.
  if (files == 0 || mib * 1024 / 256 < files) return Fail("arguments"), 2;
  const std::string archive = dir + "/maintenance_bench." + std::to_string(::getpid()) + ".cxa";
  const std::string copy = archive + ".copy";
  int rc = 1;
  {
    ArchiveVolume v;
    FolderTree tree;
    auto start = Clock::now();
    if (!Build(v, tree, archive, mib, files)) goto done;
    std::printf("archive    %7.2f s to build: %llu MiB in %u files, %llu bytes\n", Seconds(start),
                static_cast<unsigned long long>(mib), files, static_cast<unsigned long long>(v.FileLength()));
    FragmentationStats stats;
    ComputeFragmentation(v, stats);
    std::printf("before     %u fragments, %u gaps\n", stats.fragmentCount, stats.gapCount);

    double cp = TimeCopy(archive, copy, false), cpSync = TimeCopy(archive, copy, true);
    start = Clock::now();
    if (!DefragmentVolume(v, tree, {})) {
      Fail("defragmentation");
      goto done;
    }
    Report("defrag", Seconds(start), cp, cpSync);
    ComputeFragmentation(v, stats);
    std::printf("after      %u fragments, %u gaps\n", stats.fragmentCount, stats.gapCount);

    // The baseline is taken anew because defragmentation has rewritten the archive, and the
    // password change should be compared with a copy of the file as it is now.
    cp = TimeCopy(archive, copy, false), cpSync = TimeCopy(archive, copy, true);
    start = Clock::now();
    if (!ChangeVolumePassword(v, "another benchmark password")) {
      Fail("password change");
      goto done;
    }
    Report("passwd", Seconds(start), cp, cpSync);
    rc = 0;
  }
done:
  std::filesystem::remove(archive);
  return rc;
}
