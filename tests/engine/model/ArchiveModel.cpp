/*
 * Plays random changes on a real archive and on a simple in-memory model, then demands that both
 * agree. RandomStep picks a change, the operation methods apply it to the engine first in most
 * cases and then to `items_`, and FlushAndCheck compares the bytes on disk, a tree rebuilt from
 * disk and, after a reopen, the consistency checks. Checks and steps return an empty string for
 * success and a fault text otherwise, and the first fault ends the sequence. The choices come from
 * one source, so the same seed repeats the same run; CutLastFlush depends on that to interrupt the
 * same flush at different points. Tags and categories live in globals, which is why they are
 * cleared between sequences.
 */
#include "model/ArchiveModel.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>

#include "engine/details/ItemDetails.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/VolumeJournal.h"

namespace archive_model {

namespace {

std::string Text(const std::u16string& s) { return Utf16ToUtf8(s); }

// Deposits the engine keeps for itself: the item details of each folder and, in the root, tags and categories.
bool EngineOwned(std::u16string_view name) {
  // Besides the item details, a name that starts with a dot counts as the engine's. Model names
  // start with `n`, or are `big`, so none of them is skipped by mistake.
  return CompareNoCase(name, kItemDetailDepositName) == 0 || (!name.empty() && name[0] == u'.');
}

// Expects a path with a leading backslash and none at the end: `\a\b` gives `\a`, and `\a` gives
// `\`, since a cut at 0 would otherwise leave an empty parent.
std::u16string ParentOf(const std::u16string& path) {
  const size_t cut = path.rfind(u'\\');
  return cut == 0 ? u"\\" : path.substr(0, cut);
}

std::u16string LeafOf(const std::u16string& path) { return path.substr(path.rfind(u'\\') + 1); }

// The model keeps folder paths without a closing backslash, while the engine calls here are given
// one. The root is already in that form and must not get a second.
std::u16string FolderArg(const std::u16string& folder) { return folder == u"\\" ? folder : folder + u"\\"; }

std::u16string Join(const std::u16string& folder, const std::u16string& leaf) {
  return folder == u"\\" ? u"\\" + leaf : folder + u"\\" + leaf;
}

// Reads the chain to its full capacity and not to a listed size, so that bytes after the end of
// the content are compared as well. A short read gives an empty vector, which the callers then
// report as content that does not parse or match.
std::vector<uint8_t> ChainBytes(ArchiveVolume& volume, uint32_t cluster) {
  ClusterRuns runs;
  const uint64_t capacity = volume.ChainToRuns(cluster, runs);
  std::vector<uint8_t> bytes(capacity);
  if (capacity > 0 && volume.ReadRuns(runs, bytes.data(), 0, 0) != capacity) bytes.clear();
  return bytes;
}

// Every folder of a tree with its full path ("\" for the root), parents first.
std::vector<std::pair<std::u16string, const KoFolder*>> FoldersOf(const KoFolder* root) {
  std::vector<std::pair<std::u16string, const KoFolder*>> out{{u"\\", root}};
  for (size_t i = 0; i < out.size(); ++i) {
    // The pair is copied, not referenced: `emplace_back` below may move the vector's storage while
    // `path` and `folder` are still in use. The vector is also the queue of the walk, so the loop
    // reaches the folders it appends.
    const auto [path, folder] = out[i];
    for (const auto& [name, child] : folder->children) {
      if (const KoFolder* sub = AsFolder(child.get())) out.emplace_back(Join(path, name), sub);
    }
  }
  return out;
}

std::string FirstDifference(const std::vector<uint8_t>& disk, const std::vector<uint8_t>& plain) {
  // The sizes must be equal before `std::mismatch` runs, because it takes the length of the first
  // range for both.
  if (disk.size() != plain.size()) return std::to_string(disk.size()) + " bytes, the plain image " + std::to_string(plain.size());
  const auto at = std::mismatch(disk.begin(), disk.end(), plain.begin()).first;
  if (at == disk.end()) return "";
  return "byte " + std::to_string(at - disk.begin()) + " differs from the plain image";
}

// The listing on disk against what the plain writer makes of the folder's children in the order the disk lists
// them: every child once, its records as the tree holds them, the closing 0 byte and zeros to the chain's end.
std::string CheckListing(ArchiveVolume& volume, const std::u16string& path, const KoFolder& folder) {
  const std::vector<uint8_t> disk = ChainBytes(volume, folder.entries.FirstCluster());
  std::vector<const FolderItemNode*> order;
  std::set<const FolderItemNode*> seen;
  size_t pos = 0;
  DirectoryEntrySet set;
  std::u16string name;
  while (true) {
    const ListingStep step = ParseNextChild(disk.data(), disk.size(), pos, set, name);
    if (step == ListingStep::kEnd) break;
    if (step != ListingStep::kChild) return "listing of " + Text(path) + " does not parse";
    const auto it = folder.children.find(name);
    if (it == folder.children.end()) return "listing of " + Text(path) + " lists " + Text(name) + ", which is gone";
    // The node is remembered, not the name as listed, so a child listed again in another spelling
    // that the map finds is still a duplicate.
    if (!seen.insert(it->second.get()).second) return "listing of " + Text(path) + " lists " + Text(name) + " twice";
    order.push_back(it->second.get());
  }
  // Each listed child is known and distinct by now, so a different count can only mean that
  // children are missing from the listing.
  if (order.size() != folder.children.size()) {
    return "listing of " + Text(path) + " lists " + std::to_string(order.size()) + " of " +
           std::to_string(folder.children.size()) + " children";
  }
  // The expected bytes come from the tree's records but in the order found on disk. The order of
  // children is therefore free, while a wrong byte within a record is a fault.
  std::vector<uint8_t> plain = BuildListingRange(order.begin(), order.end(),
                                                 [](const FolderItemNode* node) -> const DirectoryEntrySet& { return node->entries; });
  plain.resize(disk.size(), 0);
  const std::string difference = FirstDifference(disk, plain);
  return difference.empty() ? "" : "listing of " + Text(path) + ": " + difference;
}

// The item-detail deposit on disk against the plain writer's image of the records in the order the disk holds
// them: header, records, thumbnails, icons, zeros to the chain's end; and each record as the cache holds it.
std::string CheckDetailDeposit(ArchiveFileSystem& fs, const std::u16string& path, const KoFolder& folder) {
  const auto it = folder.children.find(std::u16string_view(kItemDetailDepositName));
  if (it == folder.children.end()) return "";
  const std::string where = "item details of " + Text(path);
  const std::vector<uint8_t> disk = ChainBytes(*fs.volume, it->second->entries.FirstCluster());
  // The listed size of the deposit is not kept: its chain holds it.
  const uint64_t size = disk.size();
  // An unreadable chain comes back empty and ends here too, before the header is copied from its
  // first bytes.
  if (size < kFolderDetailHeaderSize) return where + ": the deposit's chain is too short";
  ItemDetailCacheEntry parsed;
  if (!ParseFolderDetails(disk.data(), size, parsed)) return where + ": the deposit does not parse";
  ItemDetailCacheEntry live;
  if (!fs.GetFolderDetails(OptionalFolder(FolderArg(path)), live)) return where + ": not readable";
  const uint32_t count = parsed.header.Count();
  // A large folder's deposit keeps room: its stand-ins and spare slots read as the records they copy, so no plain
  // image matches it; what a reader takes must be the cache's records with their pictures.
  FolderDetailHeader stored;
  std::copy_n(disk.begin(), kFolderDetailHeaderSize, stored.bytes.begin());
  // The count in the stored header covers every slot, while the parsed map holds one record per
  // key. When the two differ but the map is as large as the cache, the extra slots are copies, and
  // the records are compared by key instead of as one image.
  if (stored.Count() != parsed.records.size() && parsed.records.size() == live.records.size()) {
    for (const auto& [name, record] : live.records) {
      const auto read = parsed.records.find(ItemDetailKey(record.Name()));
      if (read == parsed.records.end()) return where + ": " + Text(name) + " is not read back";
      if (read->second.image != record.image) return where + ": the record of " + Text(name) + " differs from the cache";
      if (read->second.thumbnail != record.thumbnail || read->second.icon != record.icon) {
        return where + ": the pictures of " + Text(name) + " differ from the cache";
      }
    }
    return "";
  }
  if (count != live.records.size() || parsed.records.size() != count) {
    return where + ": " + std::to_string(count) + " records, the cache " + std::to_string(live.records.size());
  }
  // The image starts with the header from disk, which is compared with the cache's header right
  // below. The count is set on a copy first, so the comparison does not depend on the count the
  // cache entry carries.
  std::vector<uint8_t> plain(disk.begin(), disk.begin() + kFolderDetailHeaderSize);
  FolderDetailHeader header = live.header;
  header.SetCount(count);
  if (!std::equal(header.bytes.begin(), header.bytes.end(), plain.begin())) return where + ": the header differs";
  // The cache is indexed again by the key made from each record's own name, the same way the keys
  // of the disk records are made below. Both sides then meet under one spelling.
  std::map<std::u16string, const ItemDetailRecord*, NoCaseLess> cachedByKey;
  for (const auto& [name, record] : live.records) cachedByKey.emplace(ItemDetailKey(record.Name()), &record);
  std::vector<const ItemDetailRecord*> order;
  for (uint32_t i = 0; i < count; ++i) {
    ItemDetailRecord record;
    // Records have a fixed size, so record `i` starts at the header size plus `i` times the record
    // size. The copy stays inside the buffer because the deposit was parsed with this count
    // before.
    std::copy_n(disk.begin() + static_cast<std::ptrdiff_t>(kFolderDetailHeaderSize + uint64_t{i} * kItemDetailRecordSize),
                kItemDetailRecordSize, record.image.begin());
    const std::u16string key = ItemDetailKey(record.Name());
    const auto cached = cachedByKey.find(key);
    const auto read = parsed.records.find(key);
    if (cached == cachedByKey.end() || read == parsed.records.end()) return where + ": " + Text(key) + " is not cached";
    if (cached->second->image != record.image) return where + ": the record of " + Text(key) + " differs from the cache";
    plain.insert(plain.end(), record.image.begin(), record.image.end());
    order.push_back(&read->second);
  }
  // All thumbnails come first and then all icons, both in record order. The pictures are taken
  // from the parsed deposit, so this proves their place and the absence of leftovers;
  // CheckDiskTree compares their content with the model.
  for (const ItemDetailRecord* record : order) plain.insert(plain.end(), record->thumbnail.begin(), record->thumbnail.end());
  for (const ItemDetailRecord* record : order) plain.insert(plain.end(), record->icon.begin(), record->icon.end());
  // Must come before the resize, which would cut a longer image to the chain's length and hide the
  // missing tail.
  if (plain.size() > size) return where + ": the chain is shorter than the plain image";
  plain.resize(disk.size(), 0);
  const std::string difference = FirstDifference(disk, plain);
  return difference.empty() ? "" : where + ": " + difference;
}

}  // namespace

// Uses up to two bytes, the high one first: 0x01 and 0x2C make 300, which for a bound of 70 gives
// 20. Once the data has run out the result is 0, so a sequence still ends in a defined way. The
// bound must not be 0, and results stay below 65536 however large it is.
uint32_t ByteChoices::Below(uint32_t bound) {
  uint32_t value = 0;
  for (int i = 0; i < 2 && at_ < size_; ++i) value = value << 8 | data_[at_++];
  return value % bound;
}

Sequence::Sequence(std::string path, Choices& choices, Limits limits)
    : path_(std::move(path)), choices_(choices), limits_(limits) {}

// The tag and category stores are global and outlive the sequence. They are emptied and marked
// unmodified after the close, so that the next archive in this process does not take them over.
Sequence::~Sequence() {
  if (fs_) fs_->Close();
  g_tagStore.Clear();
  g_tagStore.modified = false;
  ClearCategories();
  g_categoryModified = false;
}

bool Sequence::Start() {
  // Sequences reuse one path, so both the archive and its journal are removed; a journal left from
  // an earlier run must not lie beside the new file.
  std::filesystem::remove(path_);
  std::filesystem::remove(path_ + kJournalSuffix);
  g_tagStore.Clear();
  g_tagStore.modified = false;
  ClearCategories();
  g_categoryModified = false;
  fs_ = std::make_unique<ArchiveFileSystem>();
  // The counter is shared by all archives of the process, so its value now is the mark that
  // FlushAndCheck compares with.
  refusedAtStart_ = ArchiveFileSystem::RefusedListingPatches();
  return fs_->Create(Utf8ToUtf16(path_), kDefaultArchiveSize);
}

std::vector<uint8_t> Sequence::Bytes(size_t size) {
  std::vector<uint8_t> out(size);
  // The generator below is a xorshift, which would stay at 0 forever from a state of 0; the set
  // low bit prevents that. One choice is drawn even for a size of 0, so the number of choices used
  // does not depend on the size.
  uint32_t x = choices_.Below(1u << 30) | 1;
  for (uint8_t& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return out;
}

// Names of many lengths, so that records of one, two and more long-name records meet in a listing.
std::u16string Sequence::NewName(int length) {
  // The running number makes each name unique, and the letters only pad it: number 12 with length
  // 6 gives `n12def`. A name that is already longer than `length` stays as it is, so callers
  // cannot count on the exact length.
  std::u16string name = u"n" + Utf8ToUtf16(std::to_string(nextName_++));
  while (static_cast<int>(name.size()) < length) name += static_cast<char16_t>(u'a' + name.size() % 26);
  return name;
}

std::u16string Sequence::PickFolder() {
  // Most changes of a flush go to one folder, so that they meet in its listing.
  if (!focus_.empty() && (focus_ == u"\\" || items_.count(focus_)) && choices_.Below(4) != 0) return focus_;
  std::vector<std::u16string> folders{u"\\"};
  for (const auto& [path, item] : items_) {
    if (item.folder) folders.push_back(path);
  }
  // The big folder, when there is one, takes half the changes.
  if (limits_.bigFolderEntries > 0 && items_.count(u"\\big") && choices_.Below(2) == 0) return u"\\big";
  // The root is always in the list, so the bound is at least 1.
  return folders[choices_.Below(static_cast<uint32_t>(folders.size()))];
}

std::optional<std::u16string> Sequence::PickItem(bool deposit, bool folder) {
  const std::u16string in = PickFolder();
  std::vector<const std::u16string*> paths, there;
  for (const auto& [path, item] : items_) {
    if (!(item.folder ? folder : deposit)) continue;
    paths.push_back(&path);
    if (CompareNoCase(ParentOf(path), in) == 0) there.push_back(&path);
  }
  // Prefers items directly in the picked folder and falls back to the whole archive when it holds
  // none of the wanted kind. Nothing is returned only if the model has no such item at all.
  const std::vector<const std::u16string*>& from = there.empty() ? paths : there;
  if (from.empty()) return std::nullopt;
  // Returns a copy of the path. The pointers lead into the keys of `items_`, and the caller's next
  // step may erase that entry.
  return *from[choices_.Below(static_cast<uint32_t>(from.size()))];
}

// `info` only points into the buffers of `item`, so the item is moved into the model after the
// last engine call. Until then a failure leaves the model unchanged.
std::string Sequence::Store(const std::u16string& path, Item item) {
  DepositInfo info;
  info.path = path;
  info.name = LeafOf(path);
  info.data = item.data.empty() ? nullptr : item.data.data();
  info.size = item.data.size();
  info.attributes = 0x20;
  info.creation = info.lastWrite = info.lastAccess = 1700000000;
  info.typeName = item.typeName;
  info.thumbnail = item.thumbnail.empty() ? nullptr : item.thumbnail.data();
  info.thumbnailLength = static_cast<uint32_t>(item.thumbnail.size());
  info.icon = item.icon.empty() ? nullptr : item.icon.data();
  info.iconLength = static_cast<uint32_t>(item.icon.size());
  // An empty deposit is stored although the add says false, as for a disk file of 0 bytes.
  if (!fs_->AddFileAt(path, info) && !item.data.empty()) return "add " + Text(path) + " failed";
  // Since the result of the add says nothing for an empty deposit, the node in the tree is what
  // proves that it was stored.
  if (!NodeExists(fs_->root.get(), path)) return "add " + Text(path) + " left nothing";
  if (!fs_->SetItemDetail(path, info)) return "details of " + Text(path) + " failed";
  item.detailed = true;
  items_[path] = std::move(item);
  return "";
}

std::string Sequence::AddDeposit(const std::u16string& path, size_t bytes, size_t thumbnailBytes) {
  Item item;
  item.data = Bytes(bytes);
  item.typeName = u"Model file";
  item.thumbnail = Bytes(thumbnailBytes);
  // The icon has an eighth of the thumbnail's size: 1000 bytes give 125, and fewer than 8 give no
  // icon at all. Each draw has its own statement, which fixes the order in which choices are used.
  item.icon = Bytes(thumbnailBytes / 8);
  return Store(path, std::move(item));
}

std::string Sequence::AddFolder(const std::u16string& path) {
  if (!fs_->CreateFolder(path + u"\\")) return "new folder " + Text(path) + " failed";
  items_[path].folder = true;
  return "";
}

// `path` must be in the model, or `at` throws, and must not refer to a key of `items_`: the loop
// still compares with it after that entry is erased.
std::string Sequence::Delete(const std::u16string& path) {
  const bool folder = items_.at(path).folder;
  if (!(folder ? fs_->DeleteFolder(path + u"\\") : fs_->DeleteDeposit(path))) return "delete " + Text(path) + " failed";
  const std::u16string below = path + u"\\";
  for (auto it = items_.begin(); it != items_.end();) {
    // The closing backslash in `below` keeps `\ab` from counting as a child of `\a`. The size test
    // leaves out the prefix itself, and the comparison ignores case as the map does.
    const bool under = it->first.size() > below.size() && CompareNoCase(std::u16string_view(it->first).substr(0, below.size()), below) == 0;
    it = it->first == path || under ? items_.erase(it) : std::next(it);
  }
  return "";
}

std::string Sequence::Rename(const std::u16string& path, const std::u16string& newName) {
  if (!fs_->RenameEntry(path, newName, nullptr, 0, nullptr, 0)) return "rename " + Text(path) + " failed";
  const std::u16string to = Join(ParentOf(path), newName);
  const std::u16string below = path + u"\\";
  // Entries are taken out first and put back after the loop; inserted at once, a new key could be
  // met again by the same walk.
  std::vector<std::pair<std::u16string, Item>> moved;
  for (auto it = items_.begin(); it != items_.end();) {
    const bool under = it->first.size() > below.size() && CompareNoCase(std::u16string_view(it->first).substr(0, below.size()), below) == 0;
    if (it->first == path || under) {
      // Only the leading part changes: with `\a` renamed to `b`, the entry `\a\c` becomes `\b\c`,
      // and for the entry itself the rest is empty.
      moved.emplace_back(to + it->first.substr(path.size()), std::move(it->second));
      it = items_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [key, item] : moved) items_[key] = std::move(item);
  // A new extension drops the pictures: those of the old type would not fit.
  Item& renamed = items_.at(to);
  if (!renamed.folder && CompareNoCase(FileExtension(path), FileExtension(newName)) != 0) {
    renamed.thumbnail.clear();
    renamed.icon.clear();
  }
  return "";
}

// A deposit moves as a cut and paste does: stored at the destination with its details, then deleted here.
std::string Sequence::Move(const std::u16string& path, const std::u16string& toFolder) {
  const std::u16string to = Join(toFolder, LeafOf(path));
  // A taken destination makes the step do nothing, which counts as success; storing there would
  // replace the model's entry.
  if (items_.count(to)) return "";
  std::string fault = Store(to, items_.at(path));
  // The source goes only after the copy was stored. Store received its own copy of the item, so
  // deleting the old entry does not touch the new one.
  return fault.empty() ? Delete(path) : fault;
}

std::string Sequence::Details(const std::u16string& path) {
  Item& item = items_.at(path);
  item.detailed = true;
  item.typeName = u"Type " + Utf8ToUtf16(std::to_string(choices_.Below(100)));
  // One time in four both pictures are emptied, so the change from pictures to none is exercised
  // as well as changes of their size.
  const uint32_t bytes = choices_.Below(4) == 0 ? 0 : choices_.Below(1500);
  item.thumbnail = Bytes(bytes);
  item.icon = Bytes(bytes / 8);
  if (!fs_->UpdateDepositDetails(path, item.typeName, item.icon.empty() ? nullptr : item.icon.data(),
                                 static_cast<uint32_t>(item.icon.size()),
                                 item.thumbnail.empty() ? nullptr : item.thumbnail.data(),
                                 static_cast<uint32_t>(item.thumbnail.size()))) {
    return "details of " + Text(path) + " failed";
  }
  return "";
}

// Shrinks only: what a grown deposit holds past its old end is not the model's to say.
std::string Sequence::Resize(const std::u16string& path, uint64_t size) {
  Item& item = items_.at(path);
  // An equal or larger size does nothing and counts as success, so an empty deposit is never
  // resized.
  if (size >= item.data.size()) return "";
  if (!fs_->ResizeDeposit(path, size)) return "resize " + Text(path) + " failed";
  item.data.resize(size);
  return "";
}

std::string Sequence::ChangeTags() {
  // With tags present, one time in three one is removed; otherwise one is added, holding at most
  // one deposit as its folder and leaf name. The first call has no tags and must add.
  if (!g_tagStore.tags.empty() && choices_.Below(3) == 0) {
    g_tagStore.tags.erase(g_tagStore.tags.begin() + choices_.Below(static_cast<uint32_t>(g_tagStore.tags.size())));
  } else {
    const auto item = PickItem(true, false);
    Tag tag{NewName(8), {}};
    if (item) tag.items.push_back({FolderArg(ParentOf(*item)), LeafOf(*item)});
    g_tagStore.tags.push_back(std::move(tag));
  }
  // The list was edited directly, so the flag is set by hand before the save. The serialized text
  // is kept afterwards as what a reopen has to give back.
  g_tagStore.modified = true;
  if (!SaveTagDeposit(*fs_)) return "saving the tags failed";
  tags_ = g_tagStore.Serialize();
  return "";
}

std::string Sequence::ChangeCategories() {
  if (!AddCategory(u"\\C" + NewName(3 + static_cast<int>(choices_.Below(10))))) return "new category failed";
  if (!SaveCategoryDeposit(*fs_)) return "saving the categories failed";
  categories_ = SerializeCategories();
  return "";
}

std::string Sequence::RandomStep() {
  // Of 100 steps about 28 add a deposit, 5 add a folder, 16 delete, 19 rename, 10 move, 12 change
  // details, 5 shrink, 3 change tags and 2 go to categories or the archive size. A step that finds
  // no fitting item does nothing and still counts as done.
  const uint32_t kind = choices_.Below(100);
  const int length = 1 + static_cast<int>(choices_.Below(60));
  // With an empty model the other changes have nothing to work on, so a deposit is added whatever
  // the kind.
  if (kind < 28 || items_.empty()) {
    // One choice a statement: the order in which a call's arguments are made differs between compilers.
    const size_t bytes = choices_.Below(8) == 0 ? 0 : choices_.Below(5000);
    const std::u16string folder = PickFolder();
    const uint32_t thumbnail = choices_.Below(1200);
    return AddDeposit(Join(folder, NewName(length) + u".bin"), bytes, thumbnail);
  }
  if (kind < 33) return AddFolder(Join(PickFolder(), NewName(length)));
  if (kind < 49) {
    const auto item = PickItem(true, choices_.Below(10) == 0);
    return item ? Delete(*item) : "";
  }
  if (kind < 68) {
    const bool folder = choices_.Below(6) == 0;
    const auto item = PickItem(!folder, folder);
    if (!item) return "";
    // One deposit in five gets `.bin`, the others keep their extension. Only the `.jpg` deposits
    // of the big folder can thus change type, which is the case where Rename drops the pictures.
    const std::u16string extension = folder ? u"" : choices_.Below(5) == 0 ? u".bin" : FileExtension(*item);
    return Rename(*item, NewName(length) + extension);
  }
  if (kind < 78) {
    const auto item = PickItem(true, false);
    const std::u16string to = PickFolder();
    return item && ParentOf(*item) != to ? Move(*item, to) : "";
  }
  if (kind < 90) {
    const auto item = PickItem(true, false);
    return item ? Details(*item) : "";
  }
  if (kind < 95) {
    const auto item = PickItem(true, false);
    return item ? Resize(*item, choices_.Below(4000)) : "";
  }
  if (kind < 98) return ChangeTags();
  // The archive is resized only for kind 99, one time in four and if the limits allow it, so about
  // once in 400 steps.
  if (kind == 98 || choices_.Below(4) != 0 || !limits_.archiveResizes) return ChangeCategories();
  // The archive grows or shrinks back: its data area moves under the listings.
  grown_ = !grown_;
  return fs_->Resize(grown_ ? 2 * kDefaultArchiveSize : kDefaultArchiveSize) ? "" : "the archive resize failed";
}

std::string Sequence::CheckImages() {
  for (const auto& [path, folder] : FoldersOf(fs_->root.get())) {
    std::string fault = CheckListing(*fs_->volume, path, *folder);
    if (fault.empty()) fault = CheckDetailDeposit(*fs_, path, *folder);
    if (!fault.empty()) return fault;
  }
  return "";
}

std::string Sequence::CheckDiskTree(const std::map<std::u16string, Item, NoCaseLess>& items, bool sampled) {
  // A second tree is built from the disk and compared, not the one the engine holds in memory; a
  // change that was made in memory but not written shows up here.
  FolderTree disk;
  MakeRootFolder(disk);
  if (!fs_->RebuildFolderTree(disk)) return "the tree cannot be read from the disk";
  std::map<std::u16string, const FolderItemNode*, NoCaseLess> found;
  for (const auto& [path, folder] : FoldersOf(disk.get())) {
    if (folder->damaged) return "the listing of " + Text(path) + " cannot be read";
    ItemDetailCacheEntry details;
    const auto deposit = folder->children.find(std::u16string_view(kItemDetailDepositName));
    if (deposit != folder->children.end()) {
      const std::vector<uint8_t> bytes = ChainBytes(*fs_->volume, deposit->second->entries.FirstCluster());
      if (!ParseFolderDetails(bytes.data(), bytes.size(), details)) {
        return "the item details of " + Text(path) + " cannot be read";
      }
    }
    for (const auto& [name, child] : folder->children) {
      if (EngineOwned(name)) continue;
      const std::u16string full = Join(path, name);
      found.emplace(full, child.get());
      const auto model = items.find(full);
      if (model == items.end()) return Text(full) + " is on disk, not in the model";
      // The lookup ignores case, so the exact spelling needs its own comparison.
      if (model->first != full) return Text(full) + " is on disk as " + Text(full) + ", the model has " + Text(model->first);
      const Item& item = model->second;
      if (item.folder != child->entries.IsFolder()) return Text(full) + " is of the wrong kind";
      if (item.folder) continue;
      if (child->entries.Size() != item.data.size()) return Text(full) + " has the wrong size";
      // In a sampled check one deposit in ten is read in full, drawn from the sequence's own
      // choices, so these draws are part of what a seed repeats. Without sampling every non-empty
      // deposit is read and nothing is drawn.
      if (!item.data.empty() && (!sampled || choices_.Below(10) == 0)) {
        std::vector<uint8_t> data(item.data.size());
        if (fs_->ReadDepositOnce(child->entries, data.data(), data.size(), 0) != data.size() || data != item.data) {
          return Text(full) + " holds other bytes";
        }
      }
      if (!item.detailed) continue;
      const auto record = details.records.find(ItemDetailKey(name));
      if (record == details.records.end()) return Text(full) + " has no item details";
      if (record->second.TypeName() != item.typeName || record->second.thumbnail != item.thumbnail ||
          record->second.icon != item.icon) {
        return Text(full) + " has other item details: type " + Text(record->second.TypeName()) + "/" + Text(item.typeName) +
               ", thumbnail " + std::to_string(record->second.thumbnail.size()) + "/" + std::to_string(item.thumbnail.size()) +
               (record->second.thumbnail == item.thumbnail ? " same" : " other") + ", icon " +
               std::to_string(record->second.icon.size()) + "/" + std::to_string(item.icon.size()) +
               (record->second.icon == item.icon ? " same" : " other");
      }
    }
  }
  // Each entry found on disk was already matched to the model, so different counts mean that the
  // model has more. The loop only looks for the first missing path to name it.
  if (found.size() != items.size()) {
    for (const auto& [path, item] : items) {
      if (!found.count(path)) return Text(path) + " is in the model, not on disk";
    }
  }
  return "";
}

// Lost clusters are accepted only when the caller allows it, as after a flush that was cut short.
// Cross links, shared listings and broken entries are faults in either case.
std::string Sequence::CheckConsistency(bool lostAllowed) {
  std::vector<CrossLinkRecord> crossLinks;
  std::vector<BadFolderRecord> badFolders;
  std::vector<EntryFinding> broken;
  std::vector<uint32_t> lost;
  if (!fs_->CheckCrossLinks(crossLinks) || !fs_->CheckFolderStructure(badFolders) || !fs_->CheckEntries(broken) ||
      !fs_->FindLostClusters(lost)) {
    return "the checks cannot run";
  }
  if (!crossLinks.empty()) return "check: cross link at " + Text(crossLinks.front().path);
  if (!badFolders.empty()) return "check: shared folder listing " + Text(badFolders.front().name);
  if (!broken.empty()) return "check: broken entry " + Text(broken.front().path) + ": " + broken.front().problem;
  if (!lost.empty() && !lostAllowed) return "check: " + std::to_string(lost.size()) + " lost clusters, the first " + std::to_string(lost.front());
  return "";
}

std::string Sequence::FlushAndCheck(bool reopen) {
  if (!fs_->Flush()) return "the flush failed";
  if (ArchiveFileSystem::RefusedListingPatches() != refusedAtStart_) return "a listing patch read back wrong";
  std::string fault = CheckImages();
  // The quick check reads a sample while the archive is still open; after a reopen all content is
  // read.
  if (fault.empty()) fault = CheckDiskTree(true);
  if (!fault.empty() || !reopen) return fault;
  if (!fs_->Close()) return "the close failed";
  fs_ = std::make_unique<ArchiveFileSystem>();
  if (!fs_->Open(Utf8ToUtf16(path_), std::string())) return "the archive does not open again";
  // The stores are emptied before the load, so what is compared comes from the file and not from
  // memory.
  g_tagStore.Clear();
  ClearCategories();
  // While no tags have been saved the store is compared with itself, so only the load has to
  // succeed.
  if (!LoadTagDeposit(*fs_) || g_tagStore.Serialize() != (tags_.empty() ? g_tagStore.Serialize() : tags_)) {
    return "the tags read back otherwise";
  }
  if (!LoadCategoryDeposit(*fs_) || (!categories_.empty() && SerializeCategories() != categories_)) {
    return "the categories read back otherwise";
  }
  fault = CheckConsistency();
  if (fault.empty()) fault = CheckDiskTree(false);
  if (fault.empty()) fault = CheckImages();
  return fault;
}

std::string Sequence::Run(Counts& counts) {
  if (!Start()) return "the archive cannot be made";
  ++counts.sequences;
  std::string fault;
  if (limits_.bigFolderEntries > 0) {
    fault = AddFolder(u"\\big");
    for (int i = 0; fault.empty() && i < limits_.bigFolderEntries; ++i) {
      const std::u16string name = NewName(1 + static_cast<int>(choices_.Below(40)));
      fault = AddDeposit(u"\\big\\" + name + u".jpg", choices_.Below(300), 1000);
    }
    // The filled folder is flushed and opened again first, so that the random batches start from a
    // large listing that is known to be good.
    if (fault.empty()) fault = FlushAndCheck(true);
    ++counts.flushes;
    if (!fault.empty()) return fault;
  }
  static constexpr uint32_t kBatches[] = {1, 1, 2, 2, 3, 4, 6, 10, 20, 50, 100, 300};
  int done = 0;
  while (done < limits_.operations && choices_.More()) {
    // The batch is the smallest of the drawn size, the flush limit and the operations left: 300
    // drawn with a limit of 50 and 20 left gives 20. The limit must be at least 1, or `done` would
    // not advance.
    const uint32_t batch = std::min<uint32_t>({kBatches[choices_.Below(std::size(kBatches))],
                                               static_cast<uint32_t>(limits_.maxFlushChanges),
                                               static_cast<uint32_t>(limits_.operations - done)});
    fault = Steps(static_cast<int>(batch), counts);
    done += static_cast<int>(batch);
    if (!fault.empty()) return fault;
    fault = FlushAndCheck(choices_.Below(4) == 0);
    ++counts.flushes;
    if (!fault.empty()) return fault;
  }
  fault = FlushAndCheck(true);
  ++counts.flushes;
  ++counts.reopens;
  return fault;
}

std::string Sequence::Steps(int operations, Counts& counts) {
  // Cleared first, because PickFolder would otherwise mostly return the folder of the last batch.
  focus_.clear();
  focus_ = PickFolder();
  for (int i = 0; i < operations; ++i) {
    ++counts.operations;
    if (std::string fault = RandomStep(); !fault.empty()) return fault;
  }
  return "";
}

// An interrupted flush must be all or nothing: the reopened tree has to match the state of the
// flush before or the state in `items_`, never a mixture. The second comparison runs only if the
// first fails, and both reasons are reported. Tags and categories are not compared here.
std::string Sequence::ReopenedAsBeforeOrNow(const std::map<std::u16string, Item, NoCaseLess>& before) {
  fs_ = std::make_unique<ArchiveFileSystem>();
  if (!fs_->Open(Utf8ToUtf16(path_), std::string())) return "the archive does not open after the cut";
  std::string fault = CheckConsistency(true);
  if (!fault.empty()) return fault;
  const std::string asBefore = CheckDiskTree(before, false);
  const std::string asNow = asBefore.empty() ? "" : CheckDiskTree(items_, false);
  return asBefore.empty() || asNow.empty() ? "" : "neither the tree before (" + asBefore + ") nor after (" + asNow + ")";
}

std::string CutLastFlush(const std::string& path, uint64_t seed, Limits limits, int cuts, Counts& counts) {
  limits.archiveResizes = false;
  // The sequence up to its last flush, made again from the seed the same each time; `before` gets the tree of
  // the flush before.
  const auto upToTheLastFlush = [&](SeededChoices& choices, Sequence& sequence,
                                    std::map<std::u16string, Item, NoCaseLess>& before) -> std::string {
    if (!sequence.Start()) return "the archive cannot be made";
    std::string fault = sequence.Steps(limits.operations, counts);
    if (fault.empty()) fault = sequence.FlushAndCheck(false);
    // Taken right after the first flush, so this is what must be on disk if none of the last batch
    // arrives.
    before = sequence.Items();
    const uint32_t last = 1 + choices.Below(static_cast<uint32_t>(limits.maxFlushChanges));
    if (fault.empty()) fault = sequence.Steps(static_cast<int>(last), counts);
    return fault;
  };
  std::map<std::u16string, Item, NoCaseLess> before;
  uint64_t changes = 0;
  {
    // A full run counts the file changes of the last flush. The block ends before the cuts begin,
    // so this archive is closed before another is made at the same path.
    SeededChoices choices(seed);
    Sequence sequence(path, choices, limits);
    if (std::string fault = upToTheLastFlush(choices, sequence, before); !fault.empty()) return fault;
    const uint64_t from = file_changes::Count();
    if (!sequence.Fs().Flush()) return "the last flush failed";
    changes = file_changes::Count() - from;
  }
  ++counts.sequences;
  // The cuts have their own generator; drawing them from `choices` would shift the sequence, and
  // the change count would no longer fit.
  std::mt19937_64 rng(seed);
  for (int i = 0; i < cuts; ++i) {
    // Both ends are possible: 0 stops before the first change, and `changes` lets the whole flush
    // through.
    const uint64_t at = rng() % (changes + 1);
    const uint32_t keep = static_cast<uint32_t>(rng()) | 1;
    SeededChoices choices(seed);
    Sequence sequence(path, choices, limits);
    if (std::string fault = upToTheLastFlush(choices, sequence, before); !fault.empty()) return fault;
    // A kill after the change, a kill in the middle of it, or the power going with part of what was not synced.
    const int how = static_cast<int>(rng() % 3);
    // Tearing needs a change to tear, so it is left out when `at` is 0.
    file_changes::StopAfter(static_cast<int64_t>(at), how == 1 && at > 0, how == 2);
    sequence.Fs().Flush();  // cut short: whatever it says
    sequence.Fs().Abandon();
    if (how == 2) file_changes::LoseUnsynced(keep);
    // Ends the cut before the archive is opened again, as the check that follows must run without
    // it.
    file_changes::StopAfter(-1);
    ++counts.flushes;
    if (std::string fault = sequence.ReopenedAsBeforeOrNow(before); !fault.empty()) {
      const char* what[] = {"kill", "kill tearing the last change", "power cut"};
      return std::string(what[how]) + " after " + std::to_string(at) + " of " + std::to_string(changes) +
             " changes (unsynced pieces kept by " + std::to_string(keep) + "): " + fault;
    }
  }
  return "";
}

std::string RunSeeds(const std::string& dir, uint64_t firstSeed, uint64_t sequences, Counts& counts,
                     const std::function<Limits(uint64_t seed)>& limitsOf) {
  // The seeds share one file, which each sequence makes anew. The first fault stops the run and
  // names its seed, which is enough to repeat it alone with the same limits.
  for (uint64_t seed = firstSeed; seed < firstSeed + sequences; ++seed) {
    SeededChoices choices(seed);
    Sequence sequence(dir + "/model.cxa", choices, limitsOf(seed));
    const std::string fault = sequence.Run(counts);
    if (!fault.empty()) return "seed " + std::to_string(seed) + ": " + fault;
  }
  return "";
}

}  // namespace archive_model
