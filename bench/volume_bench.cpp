// Volume throughput: sequential write and read of an amount of data through the cluster cache and direct, with
// the AES-256-XTS data cipher, beside cp of the same amount on the same disk; then growth of a half-full
// archive from 4 GiB to 8 GiB. Usage: volume_bench [--dir DIR] [--mib N] [--skip-growth]
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "engine/volume/ArchiveVolume.h"

namespace {

using bench::Clock;
using bench::PeakMiB;
using bench::Seconds;

// Always returns false, so a bool function can return it directly; main writes `return Fail(...),
// 1`, where the comma drops the false and gives exit status 1.
bool Fail(const char* what) {
  std::fprintf(stderr, "volume_bench: %s failed\n", what);
  return false;
}

// Format has to run before the cipher is set up, because the IV is the first 16 bytes of the
// superblock's dataIv.
bool Setup(ArchiveVolume& v, const std::string& path, uint64_t size) {
  if (!v.OpenFile(path, true) || !v.Format(size)) return Fail("format");
  v.dataCipher->mode = kCipherAes256Xts;
  v.dataCipher->key = "benchmark key";
  v.dataCipher->iv.assign(reinterpret_cast<const char*>(v.superblock.dataIv.data()), 16);
  return v.FlushMetadata();
}

// The fdatasync comes first because POSIX_FADV_DONTNEED leaves dirty pages in memory. A file that
// can't be opened is skipped silently.
void DropPageCache(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".";
  uint64_t mib = 1024;
  bool growth = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that lacks its value, such as a final --dir, falls through to the usage text and
    // exit status 2.
    if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--mib" && i + 1 < argc) mib = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--skip-growth") growth = false;
    else {
      std::printf("usage: volume_bench [--dir DIR] [--mib N] [--skip-growth]\n"
                  "Writes and reads N MiB (default 1024) of clusters through the cache and direct (AES-256-XTS),\n"
                  "compares with cp of the same amount in DIR (default .), then grows a half-full 4 GiB archive\n"
                  "to 8 GiB. Prints MiB/s, seconds and the peak resident memory.\n");
      return a == "--help" || a == "-h" ? 0 : 2;
    }
  }
  // The process id keeps runs that share a directory from using each other's files.
  const std::string base = dir + "/volume_bench." + std::to_string(::getpid());
  const std::string archive = base + ".cxa";
  const uint64_t bytes = mib << 20;
  constexpr uint64_t kChunk = 1 << 20;
  std::vector<uint8_t> chunk(kChunk);
  // The fixed seed gives the same bytes on every run. The chunk length is a multiple of 8, so the
  // last memcpy ends exactly at its end.
  std::mt19937_64 rng(7);
  for (size_t i = 0; i < chunk.size(); i += 8) {
    uint64_t r = rng();
    std::memcpy(chunk.data() + i, &r, 8);
  }

  struct Row { std::string name; double mbs; };
  std::vector<Row> rows;
  {
    ArchiveVolume v;
    if (!Setup(v, archive, kDefaultArchiveSize)) return 1;
    // Pass 0 goes through the cluster cache, pass 1 direct, both over the same offsets. Reads land
    // in the buffer that the next pass writes from.
    for (int direct = 0; direct < 2; ++direct) {
      const uint64_t d = v.DataOffset();
      auto start = Clock::now();
      for (uint64_t at = 0; at < bytes; at += kChunk) {
        if (!(direct ? v.WriteBytes(d + at, chunk.data(), kChunk) : v.WriteBytesCached(d + at, chunk.data(), kChunk)))
          return Fail("write"), 1;
      }
      // Flush and sync count towards the write time, so the cached row can't end with data still
      // in memory. 1024 MiB in 2 s gives 512 MiB/s.
      if (!v.FlushCache() || !v.Sync()) return Fail("flush"), 1;
      rows.push_back({direct ? "write direct" : "write cached", mib / Seconds(start)});
      DropPageCache(archive);
      start = Clock::now();
      for (uint64_t at = 0; at < bytes; at += kChunk) {
        if (!(direct ? v.ReadBytes(d + at, chunk.data(), kChunk) : v.ReadBytesCached(d + at, chunk.data(), kChunk)))
          return Fail("read"), 1;
      }
      rows.push_back({direct ? "read direct" : "read cached", mib / Seconds(start)});
      v.FlushCache();
    }
    v.CloseFile();
  }
  // cp of the same amount of data on the same disk.
  {
    const std::string src = base + ".src", dst = base + ".dst";
    FILE* f = std::fopen(src.c_str(), "wb");
    for (uint64_t at = 0; f && at < bytes; at += kChunk) std::fwrite(chunk.data(), 1, kChunk, f);
    if (f) std::fclose(f);
    // cp must read its source from disk, and its timed command ends with a sync, as the volume
    // writes do.
    DropPageCache(src);
    auto start = Clock::now();
    const std::string cmd = "cp '" + src + "' '" + dst + "' && sync '" + dst + "'";
    if (std::system(cmd.c_str()) != 0) return Fail("cp"), 1;
    rows.push_back({"cp", mib / Seconds(start)});
    std::filesystem::remove(src);
    std::filesystem::remove(dst);
  }
  std::printf("%-22s %10s   (%llu MiB, AES-256-XTS, 16 KiB clusters)\n", "volume", "MiB/s",
              static_cast<unsigned long long>(mib));
  for (const auto& r : rows) std::printf("%-22s %10.1f\n", r.name.c_str(), r.mbs);

  if (growth) {
    ArchiveVolume v;
    std::filesystem::remove(archive);
    if (!Setup(v, archive, kDefaultArchiveSize)) return 1;
    // Used clusters are numbered from 2, so `half` is the last one and half - 1 their number: a
    // ClusterCount of 1002 gives half = 501, clusters 2 to 501, 500 in all.
    const uint32_t half = (v.ClusterCount() - 2) / 2 + 1;
    const uint64_t d = v.DataOffset();
    const uint64_t used = static_cast<uint64_t>(half - 1) * kClusterSize;
    for (uint64_t at = 0; at < used; at += kChunk) {
      // The last piece is cut short when the used size is no whole number of chunks.
      if (!v.WriteBytes(d + at, chunk.data(), std::min(kChunk, used - at))) return Fail("fill"), 1;
    }
    // The writes above only put bytes at offsets; linking the clusters and raising the high-water
    // mark records them as used, before the resize is timed.
    v.LinkRange(2, half);
    v.SetHighWaterCluster(half);
    if (!v.FlushMetadata() || !v.Sync()) return Fail("flush"), 1;
    DropPageCache(archive);
    auto start = Clock::now();
    if (!v.Resize(8589934592ull) || !v.Sync()) return Fail("resize"), 1;
    const double s = Seconds(start);
    // The rate divides the used bytes, not the 4 GiB gained, by the time; N is the cluster count
    // after growth.
    std::printf("growth 4 GiB -> 8 GiB, %.0f MiB used: %.2f s (%.1f MiB/s moved), N %u\n", used / 1048576.0, s,
                used / 1048576.0 / s, v.ClusterCount());
    v.CloseFile();
  }
  // With --skip-growth this removes the archive of the throughput passes.
  std::filesystem::remove(archive);
  std::printf("peak memory: %ld MiB\n", PeakMiB());
  return 0;
}
