// Folder listings of many entries: building and parsing the records in memory, then writing them into an
// encrypted archive (the chain grows as needed) and reading them back. Run at N/4, N/2 and N entries so that the
// rates show whether the cost is linear in the listing's size.
// Usage: listing_bench [--entries N (default 100000)] [--dir DIR (default /tmp)]
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The offset of 1000000 keeps the number seven digits wide for any index below 9000000, so names
// sort in index order: 0 gives IMG_1000000.jpg and 42 gives IMG_1000042.jpg. Copying char by char
// into UTF-16 works because the name is pure ASCII.
std::u16string EntryName(size_t i) {
  std::string digits = "IMG_" + std::to_string(1000000 + i) + ".jpg";
  return std::u16string(digits.begin(), digits.end());
}

// Relies on EntryName rising with the index: each new name belongs at the end, so the hint spares
// a search per insertion.
EntryMap MakeListing(size_t count) {
  EntryMap map;
  for (size_t i = 0; i < count; ++i) {
    DirectoryEntrySet set;
    const std::u16string name = EntryName(i);
    set.SetName(name);
    set.main.SetAttributes(0x20);
    set.main.SetSize(i * 1000);
    // The cluster numbers are invented, one per entry from 3 upward; no file contents are written
    // for them.
    set.main.SetFirstCluster(static_cast<uint32_t>(3 + i));
    map.emplace_hint(map.end(), name, std::move(set));
  }
  return map;
}

void Report(const char* what, size_t entries, double seconds) {
  std::printf("%-28s %8zu entries %8.3f s %12.0f entries/s\n", what, entries, seconds, entries / seconds);
}

bool RunArchive(const std::string& dir, size_t count) {
  const std::string path = dir + "/listing_bench_" + std::to_string(getpid()) + ".cxa";
  ArchiveFileSystem fs;
  ArchiveVolume& volume = *fs.volume;
  if (!volume.OpenFile(path, true) || !volume.Format(kDefaultArchiveSize)) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return false;
  }
  // The cipher is set up after Format and before any listing is written, with the key assigned
  // directly. The explicit length of 16 keeps zero bytes inside the IV, which a plain C string
  // copy would cut off.
  volume.dataCipher->mode = kCipherAes256Xts;
  volume.dataCipher->key = "bench";
  volume.dataCipher->iv.assign(reinterpret_cast<const char*>(volume.superblock.dataIv.data()), 16);
  fs.allocator->Rebuild();
  ClusterRuns rootRuns;
  fs.allocator->Allocate(kClusterSize, rootRuns);
  for (const auto& [name, set] : MakeListing(count)) {
    fs.root->children.emplace_hint(fs.root->children.end(), name, std::make_unique<Deposit>(set));
  }
  // The children went straight into the root's map, so the change has to be flagged by hand before
  // saving.
  fs.treeDirty = true;
  bool ok = true;
  Report("save into archive", count, Seconds([&] { ok = fs.SaveDirectories(); }));
  EntryMap loaded;
  // After a failed save the && skips both loads; their lines still print, with times near zero
  // that mean nothing.
  Report("load from archive (cached)", count, Seconds([&] { ok = ok && fs.LoadDirectory(kRootCluster, loaded); }));
  // Dropping the volume's cache makes the next load go back to the file, though the system's page
  // cache may still serve it.
  volume.FlushCache();
  Report("load from archive (file)", count, Seconds([&] { ok = ok && fs.LoadDirectory(kRootCluster, loaded); }));
  volume.CloseFile();
  std::filesystem::remove(path);
  if (!ok || loaded.size() != count) {
    std::fprintf(stderr, "archive round trip failed\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  size_t entries = 100000;
  std::string dir = "/tmp";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--entries") && i + 1 < argc) {
      entries = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: listing_bench [--entries N] [--dir DIR]\n");
      return 2;
    }
  }
  for (size_t count : {entries / 4, entries / 2, entries}) {
    // Small values of N round down to zero here: 3 entries give 0, 1 and 3, and the zero would
    // leave nothing to measure.
    if (count == 0) continue;
    // Built outside the timed calls, so the first figure covers BuildListing alone.
    const EntryMap map = MakeListing(count);
    std::vector<uint8_t> image;
    Report("build listing image", count, Seconds([&] { image = BuildListing(map); }));
    EntryMap parsed;
    bool ok = false;
    Report("parse listing image", count, Seconds([&] { ok = ParseDirectory(image.data(), image.size(), parsed); }));
    if (!ok || parsed.size() != count) {
      std::fprintf(stderr, "parse failed\n");
      return 1;
    }
    if (!RunArchive(dir, count)) return 1;
    std::printf("image %zu bytes\n\n", image.size());
  }
  return 0;
}
