/*
 * Keeps the per-item detail records of an archive's folders, which lie in a deposit entry inside
 * the folder: a header, a table of fixed-size records, then the thumbnails and icons. Calls by
 * path resolve to the deposit's first cluster and go through detailCache, while the read and write
 * functions below move whole deposits or changed pieces between the volume and an entry. Reading
 * checks the sizes the deposit claims against its cluster chain before using them. Writing back
 * reuses the slots noted at the last write, and falls back to a whole image when those notes no
 * longer fit. Record names may be cut to the record's width, so folder-level reads put the
 * children's full names back.
 */
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/DetailRecordSpans.h"
#include "engine/base/LastError.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

bool IsDetailDepositName(std::u16string_view name) { return CompareNoCase(name, kItemDetailDepositName) == 0; }

// Records of children whose names were cut to fit the record go back under the child's full name.
void KeyByFullNames(const KoFolder* folder, ItemDetailMap& records) {
  if (!folder) return;
  for (const auto& [name, child] : folder->children) {
    if (name.size() < kDetailNameUnits) continue;
    auto it = records.find(ItemDetailKey(name));
    // A key already as long as the child's name needs no change, so only a shorter, cut key goes
    // on to be replaced.
    if (it == records.end() || it->first.size() >= name.size()) continue;
    // A map key can't be changed in place. Extracting the node lets the key be replaced without
    // copying the record and its pictures. If the full name is already a key, the insert leaves
    // that entry alone and the extracted record is dropped.
    auto node = records.extract(it);
    node.key() = name;
    records.insert(std::move(node));
  }
}

// The children whose records hold their names cut to fit, by the key the records are stored under.
class CutNames {
 public:
  // Holds pointers to the names in the folder's child map, so the folder must outlive this object
  // and its children must not change meanwhile. When two long names cut to the same key, the first
  // one met keeps it.
  explicit CutNames(const KoFolder& folder) {
    for (const auto& [name, child] : folder.children) {
      if (name.size() >= kDetailNameUnits) names_.emplace(ItemDetailKey(name), &name);
    }
  }
  bool Empty() const { return names_.empty(); }
  // The name a record stored under `key` goes by, as GetFolderDetails keys it: the child's full name.
  std::u16string_view FullName(std::u16string_view key) const {
    if (names_.empty()) return key;
    auto full = names_.find(key);
    // The result views either the caller's key or the child's own name, so it lasts no longer than
    // whichever of them it points to.
    return full != names_.end() && full->second->size() > key.size() ? std::u16string_view(*full->second) : key;
  }

 private:
  std::map<std::u16string, const std::u16string*, NoCaseLess> names_;
};

// One picture read alone, through the cluster cache: the pictures of neighbouring records share its clusters.
bool ReadPicture(ArchiveVolume& volume, const ClusterRuns& runs, uint64_t at, uint32_t length,
                 std::vector<uint8_t>& out) {
  // Reads into a buffer of its own, so a short or failed read leaves out as it was. A length of 0
  // gives an empty picture without touching the volume.
  std::vector<uint8_t> bytes(length);
  bool ok = true;
  if (length != 0 && (volume.ReadRuns(runs, bytes.data(), length, at, &ok) != length || !ok)) return false;
  out = std::move(bytes);
  return true;
}

// Called after deposit writes, so that a table marked stale is loaded again before anyone relies
// on it.
void RefreshTable(ArchiveVolume& volume) {
  if (volume.fatStale) volume.LoadFat();
}

// Zeros the half-open range from..to of the chain, at most four clusters at a time: ten clusters
// go out as 4, 4 and 2. Nothing is written when from is not below to, which callers use for ranges
// that may be empty.
bool WriteZeros(ArchiveVolume& volume, const ClusterRuns& runs, uint64_t from, uint64_t to) {
  static const std::vector<uint8_t> zeros(4 * kClusterSize, 0);
  for (uint64_t at = from; at < to;) {
    const uint64_t step = std::min<uint64_t>(to - at, zeros.size());
    if (!volume.WriteRunsAt(runs, at, zeros.data(), step, false, true)) return false;
    at += step;
  }
  return true;
}

}  // namespace

// No path given means the current folder. An empty path is still a path and is looked up as such.
uint32_t ArchiveFileSystem::FolderDetailClusterOf(OptionalFolder folderPath) const {
  return FolderDetailCluster(root.get(), folderPath ? *folderPath : std::u16string_view(currentFolder));
}

std::unique_ptr<ItemDetailRecord> ArchiveFileSystem::GetItemDetail(std::u16string_view path) {
  SetLastErrorId(0);
  // Trailing separators go first, so that a folder written with one at its end still yields its
  // own name. The root itself has no name and so no record.
  const std::u16string trimmed = StripTrailingSeparators(path);
  const std::u16string name = FileNamePart(trimmed);
  if (name.empty() || trimmed == u"\\") return nullptr;
  // A bare name lies in the root.
  return FindItemDetail(name, FolderDetailCluster(root.get(), DirectoryPart(trimmed)));
}

// Works on a copy, because the records are then keyed by full names while the cache goes on using
// the cut keys. out changes only on success.
bool ArchiveFileSystem::GetFolderDetails(OptionalFolder folderPath, ItemDetailCacheEntry& out) {
  const uint32_t cluster = FolderDetailClusterOf(folderPath);
  ItemDetailCacheEntry copy;
  if (!CopyFolderDetailMap(cluster, copy)) return false;
  KeyByFullNames(AsFolder(FindNode(root.get(), folderPath ? *folderPath : std::u16string_view(currentFolder))),
                 copy.records);
  out = std::move(copy);
  return true;
}

bool ArchiveFileSystem::GetFolderDetails(OptionalFolder folderPath, ItemDetailMap& out) {
  ItemDetailCacheEntry entry;
  if (!GetFolderDetails(folderPath, entry)) return false;
  out = std::move(entry.records);
  return true;
}

// Puts the record into the detail cache; the deposit itself is changed by a later write-back. The
// record is built from the leaf name and the given info, replacing whatever the caller had there
// before.
bool ArchiveFileSystem::SetItemDetail(std::u16string_view path, const DepositInfo& info) {
  if (IsOpen() && !volume->Writable()) return false;
  SetLastErrorId(0);
  auto [folder, leaf] = SplitEntryPath(path);
  if (leaf.empty()) return false;
  if (IsDetailDepositName(leaf)) return true;  // the deposit never has a record of its own
  return PutItemDetail(leaf, FolderDetailCluster(root.get(), folder), ItemDetailRecordOf(leaf, info));
}

bool ArchiveFileSystem::DeleteItemDetail(std::u16string_view path) {
  if (IsOpen() && !volume->Writable()) return false;
  SetLastErrorId(0);
  auto [folder, leaf] = SplitEntryPath(path);
  // As when setting, a request for the deposit's own name succeeds without doing anything, so
  // callers walking a whole folder need not leave it out.
  if (IsDetailDepositName(leaf)) return true;
  const uint32_t cluster = FolderDetailCluster(root.get(), folder);
  // A folder without a usable deposit cluster has nothing to remove, and that counts as failure
  // here.
  if (cluster < kFirstCluster || cluster == kRootCluster) return false;
  return detailCache.Remove(leaf, cluster);
}

// Returns the first cluster of the new deposit, or 0 on failure. A deposit that already exists is
// a failure with its own error id, not a reason to return its cluster.
uint32_t ArchiveFileSystem::CreateDetailDeposit(std::u16string_view folderPath) {
  if (IsOpen() && !volume->Writable()) return 0;
  SetLastErrorId(0);
  if (!IsOpen() || !FolderPathExists(root.get(), folderPath)) return 0;
  const std::u16string path = WithTrailingSeparator(folderPath) + kItemDetailDepositName;
  if (NodeExists(root.get(), path)) {
    SetLastErrorId(kIdsDepositAlreadyExists);
    return 0;
  }
  // One cluster is enough to start with; the write functions lengthen the chain when the records
  // need more.
  ClusterRuns runs;
  if (allocator->Allocate(kClusterSize, runs) == 0 || runs.empty()) {
    SetLastErrorId(kIdsCannotCreateDeposit);
    return 0;
  }
  DirectoryEntrySet entries;
  entries.SetName(kItemDetailDepositName);
  entries.main.SetAttributes(kDetailDepositAttributes);
  entries.main.SetFirstCluster(runs.front().first);
  if (!AddDepositNode(root.get(), path, entries, 1)) {
    // No entry refers to the clusters yet, so they must be given back here or they would stay
    // allocated with no owner.
    allocator->ReleaseRuns(runs);
    SetLastErrorId(kIdsCannotCreateDeposit);
    return 0;
  }
  ListingChanged(path);
  return entries.FirstCluster();
}

// Writes the whole entry, records and pictures included, not the header alone. An entry holding
// just a header therefore leaves the folder without records.
bool ArchiveFileSystem::SetFolderDetailHeader(OptionalFolder folderPath, const ItemDetailCacheEntry& entry) {
  if (IsOpen() && !volume->Writable()) return false;
  return WriteFolderDetailsNow(FolderDetailClusterOf(folderPath), entry);
}

bool ArchiveFileSystem::ReloadFolderDetails(OptionalFolder folderPath, ItemDetailCacheEntry& out) {
  // Pending changes go to the volume before the folder's cached details are dropped; otherwise the
  // read below would return the older state and the changes would be gone. The fresh details go to
  // out and are not put back into the cache here.
  WriteBackAllFolderDetails();
  TrimFolderDetailCache();
  const uint32_t cluster = FolderDetailClusterOf(folderPath);
  DropFolderDetails(cluster);
  out.cluster = cluster;
  return ReadFolderDetailsStrict(cluster, out);
}

bool ArchiveFileSystem::LoadFolderDetails(uint32_t cluster) {
  // Values below kFirstCluster, among them the 0 that stands for no deposit, are turned away
  // before they reach the cache. The calls for whole folders let kRootCluster through, while those
  // for single items refuse it.
  return cluster >= kFirstCluster && detailCache.Load(cluster);
}

bool ArchiveFileSystem::CopyFolderDetailMap(uint32_t cluster, ItemDetailCacheEntry& out) {
  return cluster >= kFirstCluster && detailCache.Copy(cluster, out);
}

bool ArchiveFileSystem::ReplaceFolderDetailMap(uint32_t cluster, const ItemDetailCacheEntry& entry) {
  return cluster >= kFirstCluster && detailCache.Replace(cluster, entry);
}

std::unique_ptr<ItemDetailRecord> ArchiveFileSystem::FindItemDetail(std::u16string_view name, uint32_t cluster) {
  if (cluster < kFirstCluster || cluster == kRootCluster) return nullptr;
  return detailCache.Find(name, cluster);
}

bool ArchiveFileSystem::PutItemDetail(std::u16string_view name, uint32_t cluster, ItemDetailRecord record) {
  return cluster >= kFirstCluster && cluster != kRootCluster && detailCache.Put(name, cluster, std::move(record));
}

bool ArchiveFileSystem::WriteBackFolderDetails(uint32_t cluster) { return detailCache.WriteBack(cluster); }
bool ArchiveFileSystem::WriteBackAllFolderDetails() { return detailCache.WriteBackAll(); }
void ArchiveFileSystem::EvictFolderDetails(uint32_t cluster) { detailCache.Evict(cluster); }
void ArchiveFileSystem::TrimFolderDetailCache() { detailCache.Trim(); }
void ArchiveFileSystem::DropFolderDetails(uint32_t cluster) { detailCache.Drop(cluster); }
void ArchiveFileSystem::DropFolderDetailCache() { detailCache.DropAll(); }
// Pinning and unpinning go by cluster like the calls around them, but pinning can fail, so its
// result has to be looked at before relying on the pin.
bool ArchiveFileSystem::PinFolderDetails(uint32_t cluster) {
  return cluster >= kFirstCluster && detailCache.Pin(cluster);
}
void ArchiveFileSystem::UnpinFolderDetails(uint32_t cluster) { detailCache.Unpin(cluster); }

// The plain read streams past the cluster cache, while the strict one asks the volume for a direct
// read and also fails on a short count or a cleared ok flag.
bool ArchiveFileSystem::ReadFolderDetails(uint32_t cluster, ItemDetailCacheEntry& out) {
  return ReadFolderDetailsFrom(cluster, out, false);
}

bool ArchiveFileSystem::ReadFolderDetailsStrict(uint32_t cluster, ItemDetailCacheEntry& out) {
  return ReadFolderDetailsFrom(cluster, out, true);
}

// Reads header, records and then exactly the thumbnail and icon bytes they claim, each checked against the
// chain before it is read, so a damaged count or length costs neither an over-read nor a huge allocation.
bool ArchiveFileSystem::ReadFolderDetailsFrom(uint32_t cluster, ItemDetailCacheEntry& out, bool direct,
                                              bool withPictures, ItemDetailTimes* times, uint64_t expectedRecords) {
  SetLastErrorId(0);
  // Emptied before the first check, so a failed call never leaves records of an earlier folder in
  // out.
  out.records.clear();
  out.table.Clear();
  if (!IsOpen()) return false;
  // For contents that contradict themselves or the chain: empties out and sets an error id. A
  // plain read failure returns false without this id, so callers can tell the two apart.
  auto invalid = [&out] {
    out.records.clear();
    out.table.Clear();
    out.header.SetCount(0);
    SetLastErrorId(kIdsInvalidThumb);
    return false;
  };
  ClusterRuns runs;
  // A number that is no cluster gets a capacity of 0 and is turned away by the header size check
  // below.
  const uint64_t capacity = volume->IsCluster(cluster) ? volume->ChainToRuns(cluster, runs) : 0;
  auto readAt = [&](uint64_t offset, uint8_t* into, uint64_t count) {
    if (count == 0) return true;  // a count of 0 would mean the whole chain
    if (!direct) {
      // Past the cluster cache: a folder's details are kept parsed in the detail cache, and a large folder's
      // pictures would otherwise sit in memory a second time, deciphered, pushing out every other cluster.
      return volume->StreamRunsIn(runs, offset, into, count);
    }
    bool ok = true;
    const uint64_t got = volume->ReadRunsDirect(runs, into, count, offset, &ok);
    return ok && got == count;
  };
  std::vector<uint8_t> image;
  // Appends the next bytes of the chain, so image is at all times an unbroken copy of the chain
  // from offset 0 and its size is the next offset to read.
  auto readMore = [&](uint64_t count) {
    const uint64_t offset = image.size();
    image.resize(offset + count);
    return readAt(offset, image.data() + offset, count);
  };
  if (capacity < kFolderDetailHeaderSize) return invalid();
  constexpr uint64_t kPieceRecords = 1024;
  const uint64_t fit = (capacity - kFolderDetailHeaderSize) / kItemDetailRecordSize;
  // expectedRecords is only a guess that saves a second read; it is held to what the chain can
  // contain and to one piece. With 3000 expected and room for them, 1024 records come with the
  // header. Reads with pictures take none ahead.
  const uint64_t ahead = withPictures ? 0 : std::min({expectedRecords, fit, kPieceRecords});
  if (!readMore(kFolderDetailHeaderSize + ahead * kItemDetailRecordSize)) return false;
  FolderDetailHeader header;
  std::memcpy(header.bytes.data(), image.data(), kFolderDetailHeaderSize);
  if (header.Marker() != kFolderDetailMarker) return invalid();
  out.header = header;
  // These two members describe the last deposit whose marker was accepted, whichever folder it
  // belonged to, even if its records are refused afterwards.
  thumbnailFormat = static_cast<int32_t>(header.Format());
  detailVersion = header.Version();
  // Multiplied in 64 bits, since a 32-bit product could wrap for a damaged count and pass the
  // check. The subtraction below can't go under zero, because the capacity was already found to
  // hold a header.
  const uint64_t records = uint64_t{header.Count()} * kItemDetailRecordSize;
  if (records > capacity - kFolderDetailHeaderSize) return invalid();
  if (!withPictures) {
    // The records read with the header, then the rest of the table a piece at a time, straight into the
    // records: a large folder's table is never held whole beside them.
    FolderDetailRecordParser parser =
        times ? FolderDetailRecordParser(out, *times) : FolderDetailRecordParser(out, true);
    if (!parser.Begin(header.bytes.data())) return false;
    // The count is within the chain.
    if (times) {
      times->Reserve(header.Count());
    } else {
      out.table.Reserve(header.Count());
    }
    // The guess may exceed the true count, and what was read past the table is ignored. Having
    // read 1024 ahead, a table of 2500 continues with pieces of 1024 and 452; having read 40
    // ahead, a table of 25 needs no further read.
    uint64_t done = std::min<uint64_t>(ahead, header.Count());
    if (!parser.Add(image.data() + kFolderDetailHeaderSize, done)) return false;
    std::vector<uint8_t> piece;
    while (done < header.Count()) {
      const uint64_t count = std::min<uint64_t>(kPieceRecords, header.Count() - done);
      piece.resize(count * kItemDetailRecordSize);
      if (!readAt(kFolderDetailHeaderSize + done * kItemDetailRecordSize, piece.data(), piece.size())) {
        // Records of earlier pieces have already been added, so they are cleared: a partly read
        // table must not pass for a small folder.
        out.table.Clear();
        if (times) times->Clear();
        return false;
      }
      if (!parser.Add(piece.data(), count)) return false;
      done += count;
    }
    if (!parser.Finish(capacity - kFolderDetailHeaderSize - records)) return false;
    if (!times) {
      // The size and capacity found now are what a later write-back compares the chain with. A
      // read for times alone fills no such notes, as its entry is not meant for writing.
      out.changes = FolderDetailChanges{};
      out.changes.asRead = true;
      out.changes.pictureBytes = parser.Claimed();
      out.changes.writtenSize = kFolderDetailHeaderSize + records + parser.Claimed();
      out.changes.writtenCapacity = capacity;
    }
    return true;
  }
  // Nothing was read ahead in this mode, so image holds just the header and the whole table
  // follows it.
  if (!readMore(records)) return false;
  uint64_t extra = 0;
  for (uint64_t at = kFolderDetailHeaderSize; at < image.size(); at += kItemDetailRecordSize) {
    extra += ClaimedBlobBytes(&image[at]);
  }
  // The table was found to fit the chain, so the subtraction can't wrap. Checking before readMore
  // keeps false lengths from growing the buffer.
  if (extra > capacity - image.size()) return invalid();
  if (!readMore(extra)) return false;
  if (!ParseFolderDetails(image.data(), image.size(), out)) return invalid();
  return true;
}

bool ArchiveFileSystem::ReadDetailPictures(uint32_t cluster, ItemDetailMap& records, bool one) {
  if (!IsOpen() || !volume->IsCluster(cluster)) return false;
  ClusterRuns runs;
  volume->ChainToRuns(cluster, runs);
  // A single picture pair is worth two small reads, since the span between a thumbnail and its
  // icon may hold the pictures of the whole folder.
  if (one && records.size() == 1) {
    ItemDetailRecord& record = records.begin()->second;
    return ReadPicture(*volume, runs, record.thumbnailAt, record.ThumbnailLength(), record.thumbnail) &&
           ReadPicture(*volume, runs, record.iconAt, record.IconLength(), record.icon);
  }
  // A folder's pictures come from one read of the span they share.
  uint64_t begin = UINT64_MAX, end = 0;
  // Thumbnails and icons lie in separate areas, so the span runs from the first byte wanted to the
  // last. A thumbnail at 1000 to 1100 and an icon at 5000 to 5040 give one read of 4040 bytes from
  // 1000.
  for (const auto& [key, record] : records) {
    if (record.ThumbnailLength() != 0) {
      begin = std::min(begin, record.thumbnailAt);
      end = std::max(end, record.thumbnailAt + record.ThumbnailLength());
    }
    if (record.IconLength() != 0) {
      begin = std::min(begin, record.iconAt);
      end = std::max(end, record.iconAt + record.IconLength());
    }
  }
  // No record claims a picture, and begin still holds its starting maximum, so no span can be
  // worked out.
  if (end == 0) return true;
  std::vector<uint8_t> span(end - begin);
  if (!volume->StreamRunsIn(runs, begin, span.data(), span.size())) return false;
  for (auto& [key, record] : records) {
    // Without a picture the stored offset may lie before begin and the difference would wrap, so
    // the start of the span is used and zero bytes are copied from it.
    const uint8_t* thumbnail = span.data() + (record.ThumbnailLength() ? record.thumbnailAt - begin : 0);
    const uint8_t* icon = span.data() + (record.IconLength() ? record.iconAt - begin : 0);
    record.thumbnail.assign(thumbnail, thumbnail + record.ThumbnailLength());
    record.icon.assign(icon, icon + record.IconLength());
  }
  return true;
}

bool ArchiveFileSystem::WriteFolderDetailsAt(const ItemDetailCacheEntry& entry, const ClusterRuns& runs) {
  SetLastErrorId(0);
  const std::vector<uint8_t> image = BuildFolderDetails(entry);
  // The runs must already be long enough, as this function does not lengthen the chain; callers
  // get them from ChainWithCapacity first.
  if (RunsByteSize(runs) < image.size() || !volume->WriteRuns(image.data(), image.size(), runs)) return false;
  RefreshTable(*volume);
  return true;
}

bool ArchiveFileSystem::FitsSpareLayout(const ItemDetailCacheEntry& entry) const {
  return !entry.records.empty() && FolderDetailsSize(entry) >= spareDetailsFrom;
}

bool ArchiveFileSystem::WriteBackDetailChanges(ItemDetailCacheEntry& entry) {
  FolderDetailChanges& changes = entry.changes;
  bool known = changes.known;
  changes.known = false;  // until this write has gone through
  if (known && changes.spare) {
    ClusterRuns runs;
    uint64_t capacityBefore = 0;
    if (!ChainWithCapacity(entry.cluster, changes.writtenSize, runs, &capacityBefore)) return false;
    std::vector<ItemDetailRecord*> bySlot;
    std::map<uint32_t, DetailSlotLengths> standIns;
    std::vector<DetailSlotLengths> slotLengths;
    const DetailWrite written = capacityBefore == changes.writtenCapacity
                                    ? WriteDetailStandIns(entry, runs, bySlot, standIns, slotLengths)
                                    : DetailWrite::kWhole;
    if (written == DetailWrite::kFailed) return false;
    if (written == DetailWrite::kWritten) {
      // The notes are replaced only now that the write has succeeded. The rest of changes, such as
      // the written size, still holds, because this layout was updated within the size it had.
      changes.touched.clear();
      changes.added.clear();
      changes.bySlot = std::move(bySlot);
      changes.standIns = std::move(standIns);
      changes.slotLengths = std::move(slotLengths);
      changes.known = true;
      return true;
    }
    known = false;
  }
  // A folder grown past the size for room gets it with this write.
  if (FitsSpareLayout(entry)) return WriteSpareDetails(entry);
  const uint64_t recordsEnd = kFolderDetailHeaderSize + entry.records.size() * uint64_t{kItemDetailRecordSize};
  // With valid notes the running total of picture bytes saves going through the records.
  // WriteDetailSpans compares that total with the real bytes whenever it rewrites the pictures.
  const uint64_t size = known ? recordsEnd + changes.pictureBytes : FolderDetailsSize(entry);
  ClusterRuns runs;
  uint64_t capacityBefore = 0;
  if (!ChainWithCapacity(entry.cluster, size, runs, &capacityBefore)) return false;
  std::vector<ItemDetailRecord*> bySlot;
  // A chain that is not the one last written gets the whole image, in name order.
  DetailWrite written = known && capacityBefore == changes.writtenCapacity
                            ? WriteDetailSpans(entry, runs, size, capacityBefore, bySlot)
                            : DetailWrite::kWhole;
  if (written == DetailWrite::kWhole) {
    if (!WriteFolderDetailsAt(entry, runs)) return false;
    bySlot.clear();
    // The image holds the records in map order, so the slots are numbered again from 0 in that
    // order. The pointers stay good as long as their records remain in the map.
    bySlot.reserve(entry.records.size());
    for (auto& [key, record] : entry.records) {
      record.slot = static_cast<uint32_t>(bySlot.size());
      bySlot.push_back(&record);
    }
    written = DetailWrite::kWritten;
  }
  if (written != DetailWrite::kWritten) return false;
  // Starting from fresh notes drops the touched and added lists, which this write has dealt with.
  changes = FolderDetailChanges{};
  changes.known = true;
  changes.writtenSize = size;
  changes.writtenCapacity = RunsByteSize(runs);
  changes.pictureBytes = size - recordsEnd;
  changes.bySlot = std::move(bySlot);
  return true;
}

namespace {

// No held pictures means the slot had none noted before, so a record without pictures counts as
// the same and one with a picture as changed.
bool SamePictures(const FolderDetailChanges::SlotPictures* held, const ItemDetailRecord& record) {
  return held ? held->thumbnail == record.thumbnail && held->icon == record.icon
              : record.thumbnail.empty() && record.icon.empty();
}

}  // namespace

// Each record keeps the slot it was last written in: a changed record is written over its slot, a new one takes
// the slot of one that went or goes after the last, and records from the end move into the slots left empty.
// A rename or a delete in a large folder then writes a record or two, not the records from it on. The records
// end up out of name order; readers take them in any order. The pictures follow the records' slots: they are
// written again only when a record more or fewer moves them all, or a slot's pictures changed.
ArchiveFileSystem::DetailWrite ArchiveFileSystem::WriteDetailSpans(ItemDetailCacheEntry& entry, const ClusterRuns& runs,
                                                                   uint64_t size, uint64_t capacityBefore,
                                                                   std::vector<ItemDetailRecord*>& bySlot) {
  SetLastErrorId(0);
  ArchiveVolume& v = *volume;
  const FolderDetailChanges& changes = entry.changes;
  // Counts the slots as last written, including those whose record has since gone and left a null
  // pointer.
  const size_t before = changes.bySlot.size();
  bySlot = changes.bySlot;
  std::vector<ItemDetailRecord*> newcomers;
  for (const std::u16string& key : changes.added) {
    const auto it = entry.records.find(key);
    // An added key may since have been deleted, or its record may already have a slot; neither
    // needs a new one.
    if (it != entry.records.end() && it->second.slot == kNoDetailSlot) newcomers.push_back(&it->second);
  }
  // A key can be noted more than once, and a record listed twice would take two slots. Sorting by
  // address is only there to bring duplicates together.
  std::sort(newcomers.begin(), newcomers.end());
  newcomers.erase(std::unique(newcomers.begin(), newcomers.end()), newcomers.end());
  std::vector<uint32_t> gaps, changed;
  for (const auto& [slot, held] : changes.touched) {
    changed.push_back(slot);
    if (slot < bySlot.size() && !bySlot[slot]) gaps.push_back(slot);
  }
  // A record that came or went unnoted would be missed: then the deposit is written whole.
  if (before < gaps.size() || before - gaps.size() + newcomers.size() != entry.records.size()) return DetailWrite::kWhole;
  // With slots 0 to 9, gaps at 3 and 7 and one newcomer, nine records are expected. The newcomer
  // takes 3, the record from 9 moves into 7, and the table ends at 8 with slots 3 and 7 to write.
  size_t nextGap = 0;
  for (ItemDetailRecord* record : newcomers) {
    const uint32_t slot = nextGap < gaps.size() ? gaps[nextGap++] : static_cast<uint32_t>(bySlot.size());
    if (slot < bySlot.size()) {
      bySlot[slot] = record;
    } else {
      bySlot.push_back(record);
    }
    changed.push_back(slot);
  }
  for (; nextGap < gaps.size(); ++nextGap) {
    while (!bySlot.empty() && !bySlot.back()) bySlot.pop_back();
    const uint32_t gap = gaps[nextGap];
    // This gap was at the end and went when the empty tail was cut off, so there is nothing to
    // fill.
    if (gap >= bySlot.size()) break;
    bySlot[gap] = bySlot.back();
    bySlot.pop_back();
    bySlot[gap]->slot = gap;
    changed.push_back(gap);
  }
  while (!bySlot.empty() && !bySlot.back()) bySlot.pop_back();
  if (bySlot.size() != entry.records.size()) return DetailWrite::kWhole;
  const uint64_t recordsEnd = kFolderDetailHeaderSize + bySlot.size() * uint64_t{kItemDetailRecordSize};
  // What remains of the last written size after its records is the room its pictures took.
  const uint64_t picturesBefore = changes.writtenSize - (kFolderDetailHeaderSize + uint64_t{before} * kItemDetailRecordSize);
  // The pictures start right after the last record, so a different number of records shifts them
  // all. Without pictures before or after there is nothing to shift.
  bool picturesMoved = bySlot.size() != before && (picturesBefore != 0 || size != recordsEnd);
  // Ascending order lets the loop that writes the records stop at the first slot past the end, and
  // removing duplicates keeps a slot from being written twice.
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  for (uint32_t slot : changed) {
    if (slot >= bySlot.size() || picturesMoved) continue;
    const auto held = changes.touched.find(slot);
    picturesMoved = !SamePictures(held == changes.touched.end() ? nullptr : &held->second, *bySlot[slot]);
  }
  // Newcomers get their slot numbers here, after the last return of kWhole, since a whole write
  // would number everything again.
  for (uint32_t slot : changed) {
    if (slot < bySlot.size()) bySlot[slot]->slot = slot;
  }

  CDetailRecordSpans spans(v, runs);
  if (!spans.WriteHeader(entry.header, static_cast<uint32_t>(bySlot.size()))) return DetailWrite::kFailed;
  for (uint32_t slot : changed) {
    if (slot >= bySlot.size()) break;
    if (!spans.Add(slot, bySlot[slot]->image)) return DetailWrite::kFailed;
  }
  if (!spans.Flush()) return DetailWrite::kFailed;
  if (picturesMoved) {
    std::vector<uint8_t> pictures;
    pictures.reserve(size - recordsEnd);
    // The thumbnails of all slots come first, then the icons, both in slot order, so the pictures
    // follow the same order as the records on the volume.
    for (const ItemDetailRecord* record : bySlot) pictures.insert(pictures.end(), record->thumbnail.begin(), record->thumbnail.end());
    for (const ItemDetailRecord* record : bySlot) pictures.insert(pictures.end(), record->icon.begin(), record->icon.end());
    // A picture total that had drifted from the real bytes would put the end of the image in the
    // wrong place, so a mismatch fails the write.
    if (pictures.size() != size - recordsEnd ||
        !v.WriteRunsAt(runs, recordsEnd, pictures.data(), pictures.size(), false, true)) {
      return DetailWrite::kFailed;
    }
  }
  // Clears what the longer earlier image left behind, then any clusters the chain has gained.
  // Shrinking from 5000 to 4200 bytes zeros 4200 to 5000; a chain grown from 8192 to 12288 for
  // 9000 bytes zeros 9000 to 12288.
  if (!WriteZeros(v, runs, size, std::max(size, changes.writtenSize)) ||
      !WriteZeros(v, runs, std::max(size, capacityBefore), RunsByteSize(runs))) {
    return DetailWrite::kFailed;
  }
  RefreshTable(v);
  return DetailWrite::kWritten;
}

bool ArchiveFileSystem::WriteFolderDetails(const ItemDetailCacheEntry& entry, const ClusterRuns& runs) {
  // Through the cache, committed with the table and the listings at the next flush: a deposit of several
  // clusters is never left half written, and a new folder costs no commit of its own.
  return WriteFolderDetailsAt(entry, runs);
}

bool ArchiveFileSystem::WriteFolderDetailsNow(uint32_t cluster, const ItemDetailCacheEntry& entry) {
  if (!IsOpen()) return false;
  // Other folders' pending changes are written and the cache trimmed first; the cached details of
  // this cluster are then evicted by WriteNewFolderDetails.
  WriteBackAllFolderDetails();
  TrimFolderDetailCache();
  return WriteNewFolderDetails(cluster, entry);
}

bool ArchiveFileSystem::WriteNewFolderDetails(uint32_t cluster, const ItemDetailCacheEntry& entry) {
  if (!IsOpen()) return false;
  // The cached details would no longer match the deposit after this write, so they leave the cache
  // first.
  EvictFolderDetails(cluster);
  ClusterRuns runs;
  return ChainWithCapacity(cluster, FolderDetailsSize(entry), runs) && WriteFolderDetails(entry, runs);
}

bool ArchiveFileSystem::GetFolderSummaries(OptionalFolder folderPath, std::vector<ItemDetailSummary>& out) {
  std::vector<ItemDetailSummary> rows;
  auto expect = [&rows](size_t count) { rows.reserve(count); };
  // The view's strings are reused for the next row, so each row is turned into one that owns its
  // text.
  auto add = [&rows](const ItemDetailView& view) { rows.push_back(view.As<std::u16string>()); };
  if (!VisitFolderSummaries(folderPath, expect, add)) return false;
  out = std::move(rows);
  return true;
}

const KoFolder* ArchiveFileSystem::DetailFolder(OptionalFolder folderPath) {
  SetLastErrorId(0);
  if (!IsOpen()) return nullptr;
  // The tree is refreshed before the lookup because the returned pointer leads into it; a later
  // refresh may make that pointer stale.
  RefreshTree();
  const std::u16string_view folder = folderPath ? *folderPath : std::u16string_view(currentFolder);
  return AsFolder(FindNode(root.get(), ResolveFolderPath(folder)));
}

bool ArchiveFileSystem::VisitFolderSummaries(OptionalFolder folderPath, const std::function<void(size_t rows)>& expect,
                                             const std::function<void(const ItemDetailView& row)>& visit) {
  const KoFolder* node = DetailFolder(folderPath);
  return node && VisitSummariesOf(*node, expect, visit);
}

// Calls expect once with the number of rows, if it is set, then visit once for each record. The
// row and its strings are good only during the call, and visit must leave the detail cache alone,
// since the loop walks the cached entry itself.
bool ArchiveFileSystem::VisitSummariesOf(const KoFolder& folder, const std::function<void(size_t rows)>& expect,
                                         const std::function<void(const ItemDetailView& row)>& visit) {
  const uint32_t cluster = FolderDetailCluster(folder);
  // A folder without a deposit is a success with no rows, unlike a deposit that can't be loaded.
  if (cluster == 0) {
    if (expect) expect(0);
    return true;
  }
  if (!LoadFolderDetails(cluster)) return false;
  const ItemDetailCacheEntry* entry = detailCache.Peek(cluster);
  if (!entry) return false;
  const CutNames cut(folder);
  // Records may be held in the packed table or in the map, so both are counted and both are
  // walked.
  if (expect) expect(entry->table.Size() + entry->records.size());
  ItemDetailView view;
  auto hand = [&](std::u16string_view key) {
    view.name = cut.FullName(key);
    visit(view);
  };
  std::u16string key, typeName;
  for (size_t i = 0; i < entry->table.Size(); ++i) {
    entry->table.View(i, key, typeName, view);
    hand(key);
  }
  for (const auto& [recordKey, record] : entry->records) {
    // The numbers follow the name field, whose UTF-16 units take two bytes each.
    ReadDetailNumbers(record.image.data() + 2 * kDetailNameUnits, view);
    ReadDetailUnits(record.image.data() + kDetailTypeNameOffset, 2 * kDetailTypeNameUnits, typeName);
    // Set again for each record, because refilling typeName may move its buffer and change its
    // length.
    view.typeName = typeName;
    hand(recordKey);
  }
  return true;
}

bool ArchiveFileSystem::GetFolderLastWrites(OptionalFolder folderPath, ItemDetailTimeList& out) {
  const KoFolder* node = DetailFolder(folderPath);
  return node && GetFolderLastWrites(*node, out);
}

bool ArchiveFileSystem::GetFolderLastWrites(const KoFolder& folder, ItemDetailTimeList& out) {
  SetLastErrorId(0);
  if (!IsOpen()) return false;
  const uint32_t cluster = FolderDetailCluster(folder);
  // Details already in the cache are used from there, as they may hold changes not yet written.
  // Otherwise the times are read straight from the deposit, without filling the cache with records
  // nobody asked for.
  if (cluster == 0 || detailCache.Contains(cluster)) {
    ItemDetailTimeList rows;
    auto expect = [&rows](size_t count) { rows.reserve(count); };
    auto add = [&rows](const ItemDetailView& view) { rows.emplace_back(view.name, view.lastWrite); };
    if (!VisitSummariesOf(folder, expect, add)) return false;
    out = std::move(rows);
    return true;
  }
  if (cluster < kFirstCluster) return false;
  ItemDetailCacheEntry header;
  ItemDetailTimes times;
  // The listing names the deposit itself besides the children: about as many records as the table holds.
  const uint64_t expected = folder.children.empty() ? 0 : folder.children.size() - 1;
  if (!ReadFolderDetailsFrom(cluster, header, false, false, &times, expected)) return false;
  const CutNames cut(folder);
  if (!cut.Empty()) {
    for (auto& [name, lastWrite] : times.Rows()) {
      const std::u16string_view full = cut.FullName(name);
      // FullName gives back either the key itself or a longer name, so comparing sizes is enough
      // to see whether the row must change.
      if (full.size() != name.size()) name = std::u16string(full);
    }
  }
  out = std::move(times.Rows());
  return true;
}

// Returns true with an empty out when the record exists but has no such picture, and false when
// there is no record or the read fails.
bool ArchiveFileSystem::GetItemPicture(std::u16string_view path, bool icon, std::vector<uint8_t>& out) {
  SetLastErrorId(0);
  out.clear();
  if (!IsOpen()) return false;
  const std::u16string trimmed = StripTrailingSeparators(path);
  const std::u16string name = FileNamePart(trimmed);
  if (name.empty() || trimmed == u"\\") return false;
  const uint32_t cluster = FolderDetailCluster(root.get(), DirectoryPart(trimmed));
  if (cluster < kFirstCluster || cluster == kRootCluster || !LoadFolderDetails(cluster)) return false;
  const ItemDetailCacheEntry* entry = detailCache.Peek(cluster);
  if (!entry) return false;
  const std::u16string key = ItemDetailKey(name);
  // Declared out here because found may point to it after the search block ends.
  ItemDetailRecord unpacked;
  const ItemDetailRecord* found = nullptr;
  if (!entry->table.Empty()) {
    const size_t position = entry->table.Find(key);
    if (position != PackedDetailTable::npos) {
      entry->table.Unpack(position, unpacked);
      found = &unpacked;
    }
  } else if (auto it = entry->records.find(key); it != entry->records.end()) {
    found = &it->second;
  }
  if (!found) return false;
  const ItemDetailRecord& record = *found;
  // Pictures held in memory are the current ones and are copied from the record. Otherwise the
  // record gives just their offset and length, and the bytes are read from the deposit's chain.
  if (!entry->picturesOnDisk) {
    out = icon ? record.icon : record.thumbnail;
    return true;
  }
  ClusterRuns runs;
  volume->ChainToRuns(cluster, runs);
  return icon ? ReadPicture(*volume, runs, record.iconAt, record.IconLength(), out)
              : ReadPicture(*volume, runs, record.thumbnailAt, record.ThumbnailLength(), out);
}
