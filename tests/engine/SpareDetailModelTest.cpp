// Folders whose item details are laid out with room, driven by seeded random edits beside the same edits on an
// archive that writes them plainly, with flushes that carry anywhere from one to hundreds of edits: after every
// flush both deposits, read straight from the file, hold exactly the model's records with their pictures, and
// after every reopen the engine reads them so and the check finds nothing. COFRIX_MODEL_SEEDS=N runs N sequences.
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/PasswordNormalize.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "VolumeFixture.h"

namespace {

// Holds two archives and a model of what their folder details should contain. An edit goes through
// Both to the two archives and is then entered in model_, so the sides can differ in layout but
// not in content. The archives are compared with the model and not with each other. Begin must run
// before the other methods, and flushed state is what Expect can see, since it reads the clusters
// directly.
class SpareDetailModelTest : public VolumeFixture {
 protected:
  struct Side {
    ArchiveFileSystem fs;
    std::u16string path;
  };

  void Begin(uint64_t spareFrom, long seed) {
    for (int i = 0; i < 2; ++i) {
      sides_[i].path = Utf8ToUtf16(dir_ + "/seed" + std::to_string(seed) + "-side" + std::to_string(i) + ".cxa");
      ASSERT_TRUE(sides_[i].fs.Create(sides_[i].path, kDefaultArchiveSize));
      ASSERT_TRUE(sides_[i].fs.SetPassword(u"pw"));
    }
    // Side 0 leaves room from the given size on; no folder reaches the threshold of side 1, which
    // therefore stays with the plain layout.
    sides_[0].fs.spareDetailsFrom = spareFrom;
    sides_[1].fs.spareDetailsFrom = UINT64_MAX;
    model_.clear();
    // The counters start again with each seed, so the names and bytes of a sequence do not depend
    // on the sequences run before it.
    serial_ = names_ = 0;
    folders_ = {u"\\", u"\\A\\", u"\\B\\"};
    for (const std::u16string& folder : folders_) {
      if (folder != u"\\") Both([&](ArchiveFileSystem& fs) { return fs.CreateFolder(folder); });
      // The bare lookup creates an empty entry, so folders without records are compared too.
      model_[folder];
    }
    Flush();
  }

  // A failed assertion here returns from Both alone. Its callers carry on, which is why the test
  // asks HasFatalFailure after each step.
  template <typename F>
  void Both(F&& change) {
    for (Side& side : sides_) ASSERT_TRUE(change(side.fs));
  }

  // The result points into data_, thumbnail_ and icon_, which the next call overwrites, so it must
  // be used up before another Info. The running serial_ gives each call other bytes, times and
  // data sizes: serial 39 makes 40 bytes of data, serial 40 makes 1.
  DepositInfo Info(const std::u16string& path, uint32_t thumbnail, uint32_t icon, uint8_t attributes = 0x20) {
    ++serial_;
    thumbnail_ = RandomBytes(thumbnail, serial_);
    icon_ = RandomBytes(icon, serial_ * 7 + 1);
    data_.assign(1 + serial_ % 40, static_cast<uint8_t>(serial_));
    DepositInfo info;
    info.path = path;
    // Attribute 0x10 marks a folder, which gets no data.
    if (attributes != 0x10) {
      info.data = data_.data();
      info.size = data_.size();
    }
    info.attributes = attributes;
    info.typeName = u"type " + Utf8ToUtf16(std::to_string(serial_ % 13));
    info.creation = 1600000000 + serial_;
    info.lastWrite = 1700000000 + serial_;
    info.thumbnail = thumbnail_.data();
    info.thumbnailLength = thumbnail;
    info.icon = icon_.data();
    info.iconLength = icon;
    return info;
  }

  // Two draws in ten give no thumbnail, two give exactly 1000 bytes, so that equal lengths recur,
  // and the rest give 0 to 2999.
  uint32_t ThumbnailLength() {
    const uint32_t pick = rng_() % 10;
    return pick < 2 ? 0 : pick < 4 ? 1000 : static_cast<uint32_t>(rng_() % 3000);
  }
  uint32_t IconLength() { return rng_() % 3 == 0 ? 0 : static_cast<uint32_t>(rng_() % 400); }

  // One letter repeated 1 to 12 times and a counter, such as "ccc17.dat". The counter makes each
  // name new within a seed, so an add or a rename does not meet an existing entry.
  std::u16string NewName() {
    const std::string stem(1 + rng_() % 12, static_cast<char>('a' + rng_() % 26));
    return Utf8ToUtf16(stem + std::to_string(++names_) + ".dat");
  }

  // A deposit (not a folder) of the folder, or "" when it has none.
  std::u16string SomeDeposit(const std::u16string& folder) {
    const ItemDetailMap& records = model_[folder];
    if (records.empty()) return {};
    // Starts at a random record and walks on, wrapping at the end, until it meets one that is not
    // a folder. The count of tries ends the walk when the folder holds nothing but subfolders.
    auto it = std::next(records.begin(), static_cast<long>(rng_() % records.size()));
    for (size_t tries = 0; tries < records.size(); ++tries) {
      if (it->second.Attributes() != 0x10) return it->first;
      if (++it == records.end()) it = records.begin();
    }
    return {};
  }

  void Add(const std::u16string& folder, const std::u16string& name) {
    const DepositInfo info = Info(folder + name, ThumbnailLength(), IconLength());
    Both([&](ArchiveFileSystem& fs) { return fs.AddFileAt(info.path, info); });
    model_[folder].insert_or_assign(ItemDetailKey(name), ItemDetailRecordOf(name, info));
  }

  void Delete(const std::u16string& folder, const std::u16string& name) {
    Both([&](ArchiveFileSystem& fs) { return fs.DeleteDeposit(folder + name); });
    model_[folder].erase(ItemDetailKey(name));
  }

  // Makes one random edit. Of 100 draws 35 add, 17 delete, 14 rename, 14 change pictures, 13 move
  // and 7 create a folder; where there is no deposit to work on, the edit is an add.
  void Step() {
    const std::u16string folder = folders_[rng_() % folders_.size()];
    const uint32_t kind = rng_() % 100;
    const std::u16string some = SomeDeposit(folder);
    if (kind < 35 || some.empty()) {
      Add(folder, NewName());
    } else if (kind < 52) {
      Delete(folder, some);
    } else if (kind < 66) {
      // Another length of name; the record keeps its pictures.
      const std::u16string to = NewName();
      Both([&](ArchiveFileSystem& fs) { return fs.RenameEntry(folder + some, to, nullptr, 0, nullptr, 0); });
      // Taking the node out keeps the record's pictures; just its name and its key change before
      // it goes back in.
      auto node = model_[folder].extract(ItemDetailKey(some));
      node.mapped().SetName(to);
      model_[folder].insert_or_assign(ItemDetailKey(to), std::move(node.mapped()));
    } else if (kind < 80) {
      // New pictures, half of them as long as the old ones.
      const ItemDetailRecord& old = model_[folder].at(ItemDetailKey(some));
      const bool same = rng_() % 2 == 0;
      const DepositInfo info =
          Info(folder + some, same ? old.ThumbnailLength() : ThumbnailLength(), same ? old.IconLength() : IconLength());
      Both([&](ArchiveFileSystem& fs) { return fs.SetItemDetail(info.path, info); });
      model_[folder].insert_or_assign(ItemDetailKey(some), ItemDetailRecordOf(some, info));
    } else if (kind < 93) {
      // A move: the copy in another folder, then the source goes.
      const std::u16string to = folders_[rng_() % folders_.size()];
      // Within one folder the add followed by the delete would end as a plain delete, so such a
      // draw makes no edit.
      if (to == folder || model_[to].count(ItemDetailKey(some))) return;
      // The copy is a fresh deposit of the same name, with new data and pictures rather than those
      // of the source.
      Add(to, some);
      Delete(folder, some);
    } else if (folders_.size() < 8) {
      const std::u16string name = NewName();
      const DepositInfo info = Info(folder + name, 0, IconLength(), 0x10);
      // The folder is created under its path with a closing backslash, while its details are set
      // under the path without one and belong to the parent's records.
      Both([&](ArchiveFileSystem& fs) { return fs.CreateFolder(info.path + u"\\") && fs.SetItemDetail(info.path, info); });
      model_[folder].insert_or_assign(ItemDetailKey(name), ItemDetailRecordOf(name, info));
      folders_.push_back(folder + name + u"\\");
      model_[folders_.back()];
    }
  }

  void Flush() {
    ++flushes_;
    Both([](ArchiveFileSystem& fs) { return fs.Flush(); });
  }

  // Closes and opens both archives, so what follows comes from the stored file and not from the
  // state of the session that made the edits.
  void Reopen() {
    for (Side& side : sides_) {
      ASSERT_TRUE(side.fs.Close());
      ASSERT_TRUE(side.fs.Open(side.path, NormalizePassword(u"pw")));
      // The engine's own reader, records and pictures apart, finds the same.
      for (const auto& [folder, records] : model_) {
        ItemDetailMap read;
        ASSERT_TRUE(side.fs.GetFolderDetails(std::u16string_view(folder), read)) << Utf16ToUtf8(folder);
        // Equal counts together with every model key being found mean that the two sets of records
        // are the same, with nothing extra in the archive.
        ASSERT_EQ(read.size(), records.size()) << Utf16ToUtf8(folder);
        for (const auto& [key, record] : records) {
          const auto it = read.find(key);
          ASSERT_NE(it, read.end()) << Utf16ToUtf8(folder + key);
          ASSERT_TRUE(it->second.image == record.image && it->second.thumbnail == record.thumbnail &&
                      it->second.icon == record.icon)
              << Utf16ToUtf8(folder + key);
        }
      }
      std::vector<EntryFinding> findings;
      FindBrokenEntries(*side.fs.volume, side.fs.root.get(), findings);
      // These failures are not fatal, so all findings of a side are reported at once.
      for (const EntryFinding& f : findings) ADD_FAILURE() << Utf16ToUtf8(f.path) << ": " << f.problem;
    }
  }

  // Every folder's deposit, straight from the file, reads as the model.
  void Expect(const std::string& where) {
    for (Side& side : sides_) {
      for (const auto& [folder, records] : model_) {
        // Cluster 0 stands for a folder without a details deposit. The buffer is then empty, and
        // parsing it must succeed with no records.
        const uint32_t cluster = FolderDetailCluster(side.fs.root.get(), folder);
        ClusterRuns runs;
        // The capacity covers the whole chain, so the parser is also given whatever lies behind
        // the last record in its clusters.
        const uint64_t capacity = cluster ? side.fs.volume->ChainToRuns(cluster, runs) : 0;
        std::vector<uint8_t> stored(capacity);
        bool ok = true;
        ASSERT_EQ(side.fs.volume->ReadRunsDirect(runs, stored.data(), 0, 0, &ok), capacity) << where;
        ASSERT_TRUE(ok) << where;
        ItemDetailCacheEntry read;
        ASSERT_TRUE(ParseFolderDetails(stored.data(), stored.size(), read)) << where << " " << Utf16ToUtf8(folder);
        ASSERT_EQ(read.records.size(), records.size()) << where << " " << Utf16ToUtf8(folder);
        for (const auto& [key, record] : records) {
          const auto it = read.records.find(key);
          ASSERT_NE(it, read.records.end()) << where << ": " << Utf16ToUtf8(folder + key);
          ASSERT_TRUE(it->second.image == record.image && it->second.thumbnail == record.thumbnail &&
                      it->second.icon == record.icon)
              << where << ": " << Utf16ToUtf8(folder + key);
        }
      }
    }
  }

  Side sides_[2];
  // Folder path to the records expected in it, keyed by ItemDetailKey of the name.
  std::map<std::u16string, ItemDetailMap> model_;
  std::vector<std::u16string> folders_;
  std::mt19937 rng_;
  // Own the bytes that the DepositInfo from the latest Info call points to.
  std::vector<uint8_t> data_, thumbnail_, icon_;
  uint32_t serial_ = 0, names_ = 0;
  long flushes_ = 0;
};

}  // namespace

// Runs one sequence per seed: a bulk add, 700 random steps with flushes between them, then a last
// flush and reopen. Each early return stops at the first fatal failure, while the trace still
// names the seed.
TEST_F(SpareDetailModelTest, EveryFlushReadsAsThePlainWrite) {
  const char* env = std::getenv("COFRIX_MODEL_SEEDS");
  const long seeds = env ? std::atol(env) : 10;
  long steps = 0;
  for (long seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng_.seed(static_cast<uint32_t>(seed));
    // Room in every folder, or only in those past 64 KiB, which then go from one layout to the other.
    Begin(seed % 2 ? 1 : 64 * 1024, seed);
    if (HasFatalFailure()) return;
    // A start of many records, then flushes that carry from one edit to hundreds.
    for (int i = 0; i < 150; ++i) Add(folders_[1], NewName());
    Flush();
    // Each step is followed by a flush with a chance of one in spread: 1 flushes after every edit,
    // 120 after about 120 edits on average.
    const uint32_t spread = 1 + rng_() % 120;
    for (int step = 0; step < 700; ++step, ++steps) {
      Step();
      if (HasFatalFailure()) return;
      if (rng_() % spread != 0) continue;
      Flush();
      Expect("seed " + std::to_string(seed) + ", step " + std::to_string(step));
      if (HasFatalFailure()) return;
      // About one flush in six is followed by a reopen, so later edits start both from details
      // held in memory and from details read anew.
      if (rng_() % 6 == 0) Reopen();
      if (HasFatalFailure()) return;
    }
    Flush();
    Reopen();
    Expect("seed " + std::to_string(seed) + ", at the end");
    if (HasFatalFailure()) return;
    // The same two objects create the next seed's archives, so they are closed first, and the
    // files are removed to keep the folder from growing with the seeds.
    for (Side& side : sides_) {
      ASSERT_TRUE(side.fs.Close());
      std::remove(Utf16ToUtf8(side.path).c_str());
    }
  }
  std::printf("%ld sequences, %ld edits, %ld flushes\n", seeds, steps, flushes_);
}
