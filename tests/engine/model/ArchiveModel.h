#pragma once
// A model of an archive's folders and deposits beside a real one: random operations go to both, and after each
// flush the archive must hold what the model holds, its listings and item details as the plain whole rewrite
// would write them. Drawn from a seed (the engine tests) or from a fuzzer's bytes (tests/fuzz).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"

namespace archive_model {

// Where the choices of a sequence come from.
class Choices {
 public:
  virtual ~Choices() = default;
  // A number below `bound` (bound > 0).
  virtual uint32_t Below(uint32_t bound) = 0;
  // False once a fuzzer's bytes are used up: the sequence ends there.
  virtual bool More() const { return true; }
};

class SeededChoices : public Choices {
 public:
  explicit SeededChoices(uint64_t seed) : rng_(seed) {}
  uint32_t Below(uint32_t bound) override { return static_cast<uint32_t>(rng_() % bound); }

 private:
  std::mt19937_64 rng_;
};

class ByteChoices : public Choices {
 public:
  ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Below(uint32_t bound) override;
  bool More() const override { return at_ < size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Item {
  bool folder = false;
  std::vector<uint8_t> data;
  // The item-detail record's pictures and type, when the deposit has one.
  bool detailed = false;
  std::u16string typeName;
  std::vector<uint8_t> thumbnail, icon;
};

struct Limits {
  int operations = 400;       // operations in one sequence
  int bigFolderEntries = 0;   // when set, one folder gets about this many deposits at the start
  int maxFlushChanges = 300;  // the most operations one flush carries
  bool archiveResizes = true;  // an archive resize commits what is pending: not within a flush that is cut
};

struct Counts {
  uint64_t sequences = 0;
  uint64_t flushes = 0;
  uint64_t operations = 0;
  uint64_t reopens = 0;
};

// One sequence on a fresh archive at `path`. Returns the first fault found ("" when none).
class Sequence {
 public:
  Sequence(std::string path, Choices& choices, Limits limits);
  ~Sequence();
  std::string Run(Counts& counts);

  // The steps, for tests that build a case of their own.
  bool Start();
  std::string AddDeposit(const std::u16string& path, size_t bytes, size_t thumbnailBytes);
  std::string AddFolder(const std::u16string& path);
  std::string Delete(const std::u16string& path);
  std::string Rename(const std::u16string& path, const std::u16string& newName);
  std::string Move(const std::u16string& path, const std::u16string& toFolder);
  std::string FlushAndCheck(bool reopen);
  // `operations` random steps without a flush.
  std::string Steps(int operations, Counts& counts);
  // After a kill: the archive opens again and holds `before` or the model's tree; lost clusters are allowed.
  std::string ReopenedAsBeforeOrNow(const std::map<std::u16string, Item, NoCaseLess>& before);

  ArchiveFileSystem& Fs() { return *fs_; }
  const std::map<std::u16string, Item, NoCaseLess>& Items() const { return items_; }

 private:
  std::string RandomStep();
  std::string Store(const std::u16string& path, Item item);
  std::string Details(const std::u16string& path);
  std::string Resize(const std::u16string& path, uint64_t size);
  std::string ChangeTags();
  std::string ChangeCategories();
  std::u16string NewName(int length);
  std::u16string PickFolder();
  std::optional<std::u16string> PickItem(bool deposit, bool folder);
  std::vector<uint8_t> Bytes(size_t size);
  // (a) the listings and item-detail deposits on disk against the plain images of the tree in memory
  std::string CheckImages();
  // (b) a tree read from the disk against the model; sizes and details, and the contents of every deposit or
  // (`sampled`) of one in ten
  std::string CheckDiskTree(bool sampled) { return CheckDiskTree(items_, sampled); }
  std::string CheckDiskTree(const std::map<std::u16string, Item, NoCaseLess>& items, bool sampled);
  // (c) the consistency checks
  std::string CheckConsistency(bool lostAllowed = false);

  std::string path_;
  Choices& choices_;
  Limits limits_;
  std::unique_ptr<ArchiveFileSystem> fs_;
  std::map<std::u16string, Item, NoCaseLess> items_;  // full paths without a trailing separator
  std::vector<uint8_t> tags_, categories_;            // the tag and category deposits as saved
  uint64_t nextName_ = 0;
  bool grown_ = false;    // the archive was resized to twice its first size
  std::u16string focus_;  // the folder most changes of the flush go to
  uint64_t refusedAtStart_ = 0;
};

// A seeded sequence's last flush, of many changes, killed or cut by a power cut at random changes of it (`cuts`
// times): the archive must then open with nothing worse than lost clusters and hold the tree of the flush
// before or the tree of this one.
std::string CutLastFlush(const std::string& path, uint64_t seed, Limits limits, int cuts, Counts& counts);

// Runs `sequences` seeded sequences from `firstSeed` in `dir`; the first fault with its seed, or "".
std::string RunSeeds(const std::string& dir, uint64_t firstSeed, uint64_t sequences, Counts& counts,
                     const std::function<Limits(uint64_t seed)>& limitsOf);

}  // namespace archive_model
