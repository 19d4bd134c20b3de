// The engine's open of an archive and of one folder's details, without any window: the wall time, the process's
// processor time, and the resident memory and heap each step adds. Runs the open `--runs` times in one process
// (each on a fresh engine) and prints every run, so that a first, cold run stands apart.
// Usage: folder_open_bench ARCHIVE [--folder PATH (default \Photos\)] [--runs N (default 3)]
#include "bench/BenchClock.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

double ResidentMiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return static_cast<double>(resident) * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

double HeapMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  std::string archive, folder = "\\Photos\\";
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (argv[i][0] != '-' && archive.empty()) {
      archive = argv[i];
    } else {
      archive.clear();
      break;
    }
  }
  if (archive.empty() || runs < 1) {
    std::fprintf(stderr, "usage: folder_open_bench ARCHIVE [--folder PATH] [--runs N]\n");
    return 2;
  }
  for (int run = 1; run <= runs; ++run) {
    const double residentBefore = ResidentMiB(), heapBefore = HeapMiB();
    const double cpuStart = ProcessSeconds();
    const auto start = bench::Clock::now();
    auto* fs = new ArchiveFileSystem;
    if (!fs->Open(Utf8ToUtf16(archive))) {
      std::fprintf(stderr, "could not open %s\n", archive.c_str());
      return 1;
    }
    const double openSeconds = bench::Seconds(start);
    const double residentOpened = ResidentMiB();
    if (!fs->SetCurrentFolder(Utf8ToUtf16(folder))) {
      std::fprintf(stderr, "could not open the folder %s\n", folder.c_str());
      return 1;
    }
    const double totalSeconds = bench::Seconds(start), cpuSeconds = ProcessSeconds() - cpuStart;
    std::printf("run %d: open %.3f s, with the folder %.3f s (processor %.3f s); resident +%.1f MiB by the open, "
                "+%.1f MiB with the folder; heap +%.1f MiB\n",
                run, openSeconds, totalSeconds, cpuSeconds, residentOpened - residentBefore,
                ResidentMiB() - residentBefore, HeapMiB() - heapBefore);
    delete fs;
    malloc_trim(0);
  }
  std::printf("peak %ld MiB\n", bench::PeakMiB());
  return 0;
}
