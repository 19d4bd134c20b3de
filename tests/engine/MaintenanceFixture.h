#pragma once
// Archives assembled from the volume, the directory records and the folder tree, with chains placed by hand,
// and read back from the file the way an open does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "VolumeFixture.h"
#include "engine/tree/DirectoryRecords.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"

// Opens an offline archive under `key`; false when the key does not open it.
inline bool OpenVolume(ArchiveVolume& v, const std::string& path, const std::string& key) {
  v.CloseFile();
  if (!v.OpenFile(path, false)) return false;
  v.headerStale = true;
  ArchiveHeader h;
  v.GetHeader(h);
  v.headerCipher->mode = h.headerCipherMode;
  v.headerCipher->key = key;
  v.headerCipher->iv.assign(reinterpret_cast<const char*>(h.headerIv.data()), 16);
  v.superblockStale = true;
  if (h.marker != kHeaderMarker || !v.LoadSuperblock() || v.superblock.marker != kSuperblockMarker ||
      v.volumeInfo.marker != kVolumeInfoMarker || v.superblock.PasswordDigest() != Md5Hex(key)) {
    v.CloseFile();
    return false;
  }
  v.dataCipher->mode = v.superblock.dataCipherMode;
  v.dataCipher->key = key;
  v.dataCipher->iv.assign(reinterpret_cast<const char*>(v.superblock.dataIv.data()), 16);
  v.fat.assign(v.superblock.clusterCount, 0);
  v.fatStale = true;
  return v.LoadFat();
}

inline std::vector<uint8_t> ReadChainBytes(ArchiveVolume& v, uint32_t first, uint64_t size) {
  ClusterRuns runs;
  v.ChainToRuns(first, runs);
  std::vector<uint8_t> data(RunsByteSize(runs));
  v.ReadRunsDirect(runs, data.data());
  data.resize(std::min<uint64_t>(size, data.size()));
  return data;
}

// The folder tree from the listings on disk. A folder that names the listing of a folder on its own path is left
// empty, as is one whose listing cannot be read (marked damaged).
inline void ReadTree(ArchiveVolume& v, FolderTree& tree) {
  MakeRootFolder(tree);
  std::vector<std::pair<KoFolder*, std::vector<uint32_t>>> pending{{tree.get(), {}}};
  while (!pending.empty()) {
    auto [folder, above] = std::move(pending.back());
    pending.pop_back();
    const uint32_t first = folder->entries.FirstCluster();
    if (std::find(above.begin(), above.end(), first) != above.end()) continue;
    above.push_back(first);
    std::vector<uint8_t> image = ReadChainBytes(v, first, UINT64_MAX);
    EntryMap map;
    if (!ParseDirectory(image.data(), image.size(), map)) {
      folder->damaged = true;
      continue;
    }
    for (auto& [name, entries] : map) {
      if (entries.IsFolder()) {
        auto node = std::make_unique<KoFolder>(entries);
        pending.emplace_back(node.get(), above);
        folder->children.emplace(name, std::move(node));
      } else {
        folder->children.emplace(name, std::make_unique<Deposit>(entries));
      }
    }
  }
}

// Deposit data that tells every position of every deposit apart (xorshift, cheap enough for large archives).
inline std::vector<uint8_t> DepositData(uint32_t seed, uint64_t size) {
  std::vector<uint8_t> data(size);
  uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
  for (size_t i = 0; i < size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(data.data() + i, &x, std::min<size_t>(8, size - i));
  }
  return data;
}

class MaintenanceFixture : public VolumeFixture {
 protected:
  // An offline archive keyed with `key`, root directory at cluster 2.
  void CreateArchive(const std::string& key, uint64_t size = kDefaultArchiveSize) {
    ASSERT_TRUE(volume_.OpenFile(path_, true));
    ASSERT_TRUE(volume_.Format(size));
    ArchiveHeader h;
    volume_.GetHeader(h);
    h.authType = kAuthOfflineOpen;
    h.headerCipherMode = kCipherBlowfish64;
    h.passwordEmpty = key.empty();
    volume_.SetHeader(h);
    ArchiveSuperblock sb;
    ASSERT_TRUE(volume_.GetSuperblock(sb));
    sb.dataCipherMode = kCipherAes256Xts;
    sb.SetPasswordDigest(Md5Hex(key));
    volume_.SetSuperblock(sb);
    volume_.headerCipher->mode = kCipherBlowfish64;
    volume_.headerCipher->key = key;
    volume_.headerCipher->iv.assign(reinterpret_cast<const char*>(h.headerIv.data()), 16);
    volume_.dataCipher->mode = kCipherAes256Xts;
    volume_.dataCipher->key = key;
    volume_.dataCipher->iv.assign(reinterpret_cast<const char*>(sb.dataIv.data()), 16);
    MakeRootFolder(tree_);
    Link({{kRootCluster, kRootCluster}});
  }

  void Reset() {
    volume_.CloseFile();
    tree_.reset();
    high_ = kRootCluster;
    expected_.clear();
  }

  void Link(const ClusterRuns& runs) {
    ASSERT_TRUE(volume_.LinkRuns(runs));
    for (const ClusterRun& r : runs) high_ = std::max(high_, r.last);
  }

  // A deposit at `path` whose chain is `runs`; its data is remembered for Verify.
  void AddDeposit(const std::u16string& path, uint64_t size, const ClusterRuns& runs) {
    Link(runs);
    std::vector<uint8_t> data = DepositData(static_cast<uint32_t>(expected_.size() + 1), size);
    ASSERT_TRUE(volume_.WriteRunsDirect(data.data(), data.size(), runs));
    DirectoryEntrySet e;
    e.SetName(FileNamePart(path));
    e.main.SetSize(size);
    e.main.SetFirstCluster(runs.front().first);
    ASSERT_TRUE(AddDepositNode(tree_.get(), path, e, 1));
    expected_[path] = std::move(data);
  }

  // A fresh archive with "\\a.bin" in 50..57 and "\\b.bin" (`size` bytes) starting at `first`, its chain
  // following `links` set by hand into the table, so that it may run into a.bin's clusters.
  void AddCrossLinkedPair(uint32_t first, const std::vector<std::pair<uint32_t, uint32_t>>& links, uint64_t size) {
    Reset();
    CreateArchive("pw");
    AddDeposit(u"\\a.bin", 8 * kClusterSize, {{50, 57}});
    const std::vector<uint8_t> zeros(kClusterSize, 0);
    for (auto [from, to] : links) {
      volume_.fat[from] = to;
      // Written, as every cluster a chain holds is: the file holds it.
      ASSERT_TRUE(volume_.WriteBytes(ClusterOffset(volume_.ClusterCount(), from), zeros.data(), kClusterSize));
    }
    volume_.fatDirty = true;
    high_ = std::max(high_, 71u);
    DirectoryEntrySet e;
    e.SetName(u"b.bin");
    e.main.SetSize(size);
    e.main.SetFirstCluster(first);
    ASSERT_TRUE(AddDepositNode(tree_.get(), u"\\b.bin", e, 1));
    Commit();
  }

  // A folder whose listing lies in `runs` (linked here unless the chain is already in the table).
  void AddFolder(const std::u16string& path, const ClusterRuns& runs, bool link = true) {
    if (link) Link(runs);
    DirectoryEntrySet e;
    e.SetName(FileNamePart(path));
    e.main.SetAttributes(kFolderAttribute);
    e.main.SetFirstCluster(runs.front().first);
    ASSERT_TRUE(AddFolderNode(tree_.get(), path, e));
  }

  // Writes every listing (a listing that two folders share as the first of them has it) and the metadata,
  // then closes the volume.
  void Commit() {
    std::deque<const KoFolder*> pending{tree_.get()};
    std::set<uint32_t> written;
    while (!pending.empty()) {
      const KoFolder* folder = pending.front();
      pending.pop_front();
      if (!written.insert(folder->entries.FirstCluster()).second) continue;
      EntryMap map;
      for (const auto& [name, child] : folder->children) {
        map.emplace(name, child->entries);
        if (const KoFolder* sub = AsFolder(child.get())) pending.push_back(sub);
      }
      std::vector<uint8_t> image = BuildListing(map);
      ClusterRuns runs;
      volume_.ChainToRuns(folder->entries.FirstCluster(), runs);
      ASSERT_TRUE(volume_.WriteRunsDirect(image.data(), image.size(), runs));
    }
    volume_.SetHighWaterCluster(high_);
    ASSERT_TRUE(volume_.FlushMetadata());
    volume_.CloseFile();
  }

  // Interleaved deposits "\f<i>.bin", each of `runsEach` runs of `runLength` clusters, placed round-robin from
  // cluster 3 on; returns the last cluster used.
  uint32_t AddInterleaved(uint32_t files, uint32_t runsEach, uint32_t runLength) {
    std::vector<ClusterRuns> chains(files);
    uint32_t next = kRootCluster + 1;
    for (uint32_t r = 0; r < runsEach; ++r) {
      for (uint32_t f = 0; f < files; ++f) {
        chains[f].push_back({next, next + runLength - 1});
        next += runLength;
      }
    }
    for (uint32_t f = 0; f < files; ++f) {
      const uint64_t size = static_cast<uint64_t>(runsEach) * runLength * kClusterSize - 1000 * f;
      AddDeposit(u"\\f" + Utf8ToUtf16(std::to_string(f)) + u".bin", size, chains[f]);
    }
    return next - 1;
  }

  // Every deposit added reads back identical from the file opened under `key`.
  void Verify(const std::string& key) {
    ArchiveVolume v;
    ASSERT_TRUE(OpenVolume(v, path_, key));
    FolderTree tree;
    ReadTree(v, tree);
    for (const auto& [path, data] : expected_) {
      DirectoryEntrySet e;
      ASSERT_TRUE(GetEntryByPath(tree.get(), path, e)) << Utf16ToUtf8(path);
      ASSERT_EQ(e.Size(), data.size());
      EXPECT_TRUE(ReadChainBytes(v, e.FirstCluster(), e.Size()) == data) << Utf16ToUtf8(path);
    }
  }

  // Runs `work` in a child process killed at a random moment of its run, `rounds` times, with `check` after each
  // round; `setUp` builds the archive afresh before each. The first round measures how long the work takes.
  void KillRounds(int rounds, const std::function<void()>& setUp, const std::function<bool()>& work,
                  const std::function<void()>& check) {
    std::mt19937 rng(12345);
    double duration = 0;
    for (int round = 0; round <= rounds; ++round) {
      setUp();
      if (HasFatalFailure()) return;
      const auto start = std::chrono::steady_clock::now();
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) _exit(work() ? 0 : 1);
      if (round > 0) {
        std::uniform_real_distribution<double> at(0, duration * 1.2);
        usleep(static_cast<useconds_t>(at(rng) * 1e6));
        kill(child, SIGKILL);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      if (round == 0) {
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      check();
      if (HasFatalFailure()) return;
    }
  }

  ArchiveVolume volume_;
  FolderTree tree_;
  uint32_t high_ = kRootCluster;
  std::map<std::u16string, std::vector<uint8_t>> expected_;
};
