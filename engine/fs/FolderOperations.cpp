// Folder operations: existence, creation, deletion, the current folder, listings and the tree from disk.
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/base/ArchiveTime.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/details/ItemDetails.h"
#include "engine/fs/ItemName.h"
#include "engine/fs/LostFolderRecords.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

#include <deque>
#include <set>
#include <unordered_set>

namespace {

bool IsDetailName(std::u16string_view name) { return CompareNoCase(name, kItemDetailDepositName) == 0; }

std::u16string TrimBlank(std::u16string_view text) {
  const std::u16string_view blanks = u" \t\r\n";
  const size_t a = text.find_first_not_of(blanks);
  if (a == std::u16string_view::npos) return {};
  const size_t b = text.find_last_not_of(blanks);
  return std::u16string(text.substr(a, b - a + 1));
}


// After a folder's listing was read, its children's listedAt set from where they were read.
void NoteListingAsRead(KoFolder& folder, uint32_t cluster, uint64_t childBytes, size_t listed, uint64_t capacity) {
  // The places hold only when every record read is a child still: a later child of a name replacing an
  // earlier one leaves a record on disk that no child owns, which a patch could move behind its successor.
  // A change still pending, or a chain that cannot be walked, leaves the next write whole.
  if (folder.listingChanged || listed != folder.children.size() || capacity == 0 || childBytes + 1 > capacity) {
    folder.listingWhole = true;
    return;
  }
  folder.NoteListed(cluster, childBytes, capacity);
}

}  // namespace

void ArchiveFileSystem::RefreshTree() {
  if (treeStale && IsOpen() && RebuildFolderTree(root)) treeStale = false;
}

bool ArchiveFileSystem::IsCurrentFolder(std::u16string_view path) const {
  return CompareNoCase(WithTrailingSeparator(path), currentFolder) == 0;
}

bool ArchiveFileSystem::FolderExists(std::u16string_view path) {
  RefreshTree();
  const std::u16string p = TrimBlank(WithTrailingSeparator(path));
  return !p.empty() && FolderPathExists(root.get(), p);
}

bool ArchiveFileSystem::FolderExistsRelative(std::u16string_view path) {
  RefreshTree();
  return FolderPathExists(root.get(), ResolveFolderPath(path));
}

bool ArchiveFileSystem::IsFolderInCurrent(std::u16string_view name) {
  RefreshTree();
  return AsFolder(FindNode(root.get(), currentFolder + std::u16string(name))) != nullptr;
}

bool ArchiveFileSystem::CreateFolderChain(std::u16string_view folderPath) {
  // Every missing folder on the way gets an entry, a listing cluster and item details of its own.
  std::u16string prefix = u"\\";
  KoFolder* folder = root.get();
  for (const std::u16string& part : SplitPath(folderPath)) {
    const std::u16string path = prefix + part + u"\\";
    auto it = folder->children.find(part);
    if (it != folder->children.end()) {
      folder = AsFolder(it->second.get());
      if (!folder) return false;  // a deposit on the way
      prefix = path;
      continue;
    }
    if (!ValidateItemName(part)) return false;
    if (folder->damaged) {
      SetLastErrorId(kIdsFolderListingUnreadable);
      return false;
    }
    ClusterRuns runs;
    if (allocator->Allocate(kClusterSize, runs) == 0) return false;
    const std::vector<uint8_t> empty(kClusterSize, 0);
    volume->WriteClusterCached(empty.data(), runs.front().first);  // an empty listing
    DirectoryEntrySet entries;
    entries.SetName(part);
    const uint64_t now = ArchiveTimeNow();
    entries.SetCreationTime(now);
    entries.SetLastAccessTime(now);
    entries.SetLastWriteTime(now);
    entries.main.SetAttributes(kFolderAttribute);
    entries.main.SetSize(0);
    entries.main.SetFirstCluster(runs.front().first);
    auto created = std::make_unique<KoFolder>(entries);
    KoFolder* next = created.get();
    folder->children.emplace(part, std::move(created));
    ListingChanged(folder, part);
    ListingChanged(next);
    if (FolderDetailCluster(root.get(), path) == 0) {
      if (CreateDetailDeposit(path) == 0) return false;
      ItemDetailCacheEntry header;
      header.header.SetCount(0);
      header.header.SetFormat(static_cast<uint32_t>(thumbnailFormat));
      header.header.SetVersion(detailVersion);
      if (!WriteNewFolderDetails(FolderDetailCluster(root.get(), path), header)) return false;
    }
    folder = next;
    prefix = path;
  }
  return true;
}

bool ArchiveFileSystem::CreateFolder(std::u16string_view path) {
  if (IsOpen() && !volume->Writable()) return false;
  RefreshTree();
  SetLastErrorId(0);
  if (path == u"\\") return true;
  const std::u16string stripped = StripTrailingSeparators(path);
  if (FileNamePart(stripped).size() >= kNameLimit) {
    SetLastErrorId(kIdsNameTooLong);
    return false;
  }
  if (!IsOpen() || stripped.empty()) return false;
  // The folder part of the path is what is created: "\A\B\" creates B, "\A\B" (a file path) creates A.
  const std::u16string target = ResolveFolderPath(path.back() == u'\\' || path.back() == u'/' ? stripped
                                                                                            : DirectoryPart(stripped));
  if (FolderPathExists(root.get(), target)) return true;
  // Check the whole path before changing anything: no deposit on the way, every new name storable.
  const KoFolder* walk = root.get();
  for (const std::u16string& part : SplitPath(target)) {
    if (!walk) {
      if (!ValidateItemName(part)) return false;
      continue;
    }
    auto it = walk->children.find(part);
    if (it == walk->children.end()) {
      if (!ValidateItemName(part)) return false;
      walk = nullptr;
      continue;
    }
    walk = AsFolder(it->second.get());
    if (!walk) return false;
  }
  return CreateFolderChain(target);
}

bool ArchiveFileSystem::DeleteFolderContent(const std::u16string& folderPath, bool keepFolder) {
  // Post-order without recursion: folders deepest first, so deep trees cannot exhaust the stack.
  std::vector<std::u16string> order;
  std::vector<std::u16string> pending{folderPath};
  while (!pending.empty()) {
    std::u16string path = std::move(pending.back());
    pending.pop_back();
    const KoFolder* folder = AsFolder(FindNode(root.get(), path));
    if (!folder) return false;
    for (const auto& [name, child] : folder->children) {
      if (child->kind == kFolderKind) pending.push_back(path + name + u"\\");
    }
    order.push_back(std::move(path));
  }
  for (size_t k = order.size(); k-- > 0;) {
    const std::u16string& path = order[k];
    const KoFolder* folder = AsFolder(FindNode(root.get(), path));
    if (!folder) return false;
    std::vector<std::u16string> deposits;
    for (const auto& [name, child] : folder->children) {
      if (child->kind == kDepositKind && !IsDetailName(name)) deposits.push_back(name);
    }
    for (const std::u16string& name : deposits) DeleteDeposit(path + name);
    if (k == 0 && keepFolder) break;
    DeleteDeposit(path + kItemDetailDepositName);
    ProgressStep(1);
    auto [parent, leaf] = SplitToParent(root.get(), StripTrailingSeparators(path));
    if (!parent) return false;
    auto it = parent->children.find(leaf);
    if (it == parent->children.end()) return false;
    const uint32_t chain = it->second->entries.FirstCluster();
    ListingChanged(parent, it->first);
    parent->children.erase(it);
    ReleaseChain(chain);
    DeleteItemDetail(StripTrailingSeparators(path));
  }
  return true;
}

bool ArchiveFileSystem::DeleteFolder(std::u16string_view path) {
  if (IsOpen() && !volume->Writable()) return false;
  RefreshTree();
  SetLastErrorId(0);
  if (!IsOpen()) return false;
  const std::u16string folder = ResolveFolderPath(path);
  if (!FolderPathExists(root.get(), folder)) return false;
  const bool isRoot = folder == u"\\";
  const bool wasCurrent = !isRoot && currentFolder.size() >= folder.size() &&
                          CompareNoCase(std::u16string_view(currentFolder).substr(0, folder.size()), folder) == 0;
  const std::u16string parent = isRoot ? u"\\" : WithTrailingSeparator(DirectoryPart(StripTrailingSeparators(folder)));
  if (wasCurrent) SetCurrentFolder(parent);
  const bool ok = DeleteFolderContent(folder, isRoot);
  SetLastErrorId(0);
  return ok;
}

bool ArchiveFileSystem::SetCurrentFolder(std::u16string_view path) {
  RefreshTree();
  SetLastErrorId(0);
  const std::u16string target = ResolveFolderPath(path);
  if (IsCurrentFolder(target)) return true;
  if (!FolderPathExists(root.get(), target)) return false;
  const uint32_t oldCluster = FolderDetailCluster(root.get(), currentFolder);
  const uint32_t newCluster = FolderDetailCluster(root.get(), target);
  if (newCluster != 0 && !LoadFolderDetails(newCluster)) return false;
  if (oldCluster != 0) UnpinFolderDetails(oldCluster);
  if (newCluster != 0) PinFolderDetails(newCluster);
  currentFolder = target;
  return true;
}

bool ArchiveFileSystem::ListFolderNames(std::u16string_view path, std::vector<std::u16string>& out) {
  RefreshTree();
  out.clear();
  const KoFolder* folder = AsFolder(FindNode(root.get(), ResolveFolderPath(path)));
  if (!folder) return false;
  for (const auto& [name, child] : folder->children) {
    if (child->kind == kFolderKind) out.push_back(name);
  }
  return true;
}

bool ArchiveFileSystem::FolderListingDamaged(std::u16string_view path) {
  RefreshTree();
  const KoFolder* folder = AsFolder(FindNode(root.get(), ResolveFolderPath(path)));
  return folder && folder->damaged;
}

bool ArchiveFileSystem::CollectDepositPaths(std::u16string_view path, std::vector<std::u16string>& paths,
                                            std::vector<std::unique_ptr<ItemDetailRecord>>& records) {
  RefreshTree();
  const std::u16string start = ResolveFolderPath(path);
  const KoFolder* top = AsFolder(FindNode(root.get(), start));
  if (!top) return false;
  // Depth first in name order; a folder's content follows the folder before its next sibling.
  struct Frame {
    const KoFolder* folder;
    std::u16string path;
    ChildMap::const_iterator next;
  };
  std::vector<Frame> stack{{top, start, top->children.begin()}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.folder->children.end()) {
      stack.pop_back();
      continue;
    }
    const auto& [name, child] = *frame.next++;
    if (IsDetailName(name)) continue;
    const std::u16string full = frame.path + name;
    paths.push_back(full);
    records.push_back(GetItemDetail(full));
    if (const KoFolder* sub = AsFolder(child.get())) {
      stack.push_back({sub, full + u"\\", sub->children.begin()});
    }
  }
  return true;
}

namespace {

// Breadth first over the listings on disk. A folder entry naming a cluster already walked (its own ancestor's,
// say) is kept as an entry but not walked again, so a damaged archive cannot make the walk endless.
bool CollectFromDisk(ArchiveFileSystem& fs, PathEntryMap& out, std::set<std::u16string>& unreadable) {
  out.clear();
  std::unordered_set<uint32_t> walked{kRootCluster};
  std::deque<std::pair<uint32_t, std::u16string>> queue{{kRootCluster, u"\\"}};
  while (!queue.empty()) {
    auto [cluster, path] = std::move(queue.front());
    queue.pop_front();
    EntryMap children;
    if (!fs.LoadDirectory(cluster, children)) {
      unreadable.insert(path);
      continue;
    }
    for (auto& [name, set] : children) {
      if (set.IsFolder()) {
        std::u16string key = path + name + u"\\";
        if (walked.insert(set.FirstCluster()).second) queue.emplace_back(set.FirstCluster(), key);
        out.emplace(std::move(key), std::move(set));
      } else {
        out.emplace(path + name, std::move(set));
      }
    }
  }
  return true;
}

}  // namespace

bool ArchiveFileSystem::CollectAllEntries(PathEntryMap& out) {
  std::set<std::u16string> unreadable;
  CollectFromDisk(*this, out, unreadable);
  if (!unreadable.empty()) SetLastErrorId(kIdsInvalidFolderEntry);
  return unreadable.empty();
}

bool ArchiveFileSystem::RebuildFolderTree(FolderTree& tree) {
  if (!IsOpen() || !tree) return true;
  ClearFolderTree(tree.get());
  tree->damaged = false;
  // Breadth first from the root, each child placed in its parent's node as read: a listed name that no path
  // can spell ("a\b", say) is still kept, so a rewrite of its listing keeps it too. A folder naming a cluster
  // already walked is kept but not walked again.
  std::unordered_set<uint32_t> walked{kRootCluster};
  std::deque<std::pair<uint32_t, KoFolder*>> queue{{kRootCluster, tree.get()}};
  std::vector<KoFolder*> listingNothing;
  while (!queue.empty()) {
    auto [cluster, folder] = queue.front();
    queue.pop_front();
    // Children go straight into the folder's node, with no listing map between.
    ChildMap& children = folder->children;
    // Each child's place in the listing, so that the first change after an open patches the listing.
    uint64_t at = 0, listed = 0, capacity = 0;
    const bool ok = ReadListing(
        cluster,
        [&](DirectoryEntrySet&& set, std::u16string&& name) {
          std::unique_ptr<FolderItemNode> node;
          const uint64_t bytes = set.FlatSize();
          if (set.IsFolder()) node = std::make_unique<KoFolder>(std::move(set));
          else node = std::make_unique<Deposit>(std::move(set));
          node->listedAt = at < kNotListed ? static_cast<uint32_t>(at) : kNotListed;
          at += bytes;
          ++listed;
          PutListedChild(children, std::move(name), std::move(node));
        },
        &capacity);
    if (!ok) {
      children.clear();
      folder->damaged = true;
      continue;
    }
    NoteListingAsRead(*folder, cluster, at, listed, capacity);
    if (children.empty()) listingNothing.push_back(folder);
    // Walked once the whole listing stands, so a child replaced by a later one of the same name is not walked.
    for (auto& [name, child] : children) {
      if (KoFolder* sub = AsFolder(child.get())) {
        if (walked.insert(sub->entries.FirstCluster()).second) queue.emplace_back(sub->entries.FirstCluster(), sub);
      }
    }
  }
  // A listing overwritten with zeros reads as an empty one. Every folder lists its own item details, so a folder
  // listing nothing at all is suspect, and it is taken as damaged when a chain no listing reaches holds a
  // folder's records (a listing, or item details) by their markers: a folder's children then lost their place.
  // Without such records nothing tells it from a sound empty folder.
  if (!listingNothing.empty() && (!volume->fatStale || volume->LoadFat()) &&
      !FindLostFolderChains(*volume, *tree).empty()) {
    for (KoFolder* folder : listingNothing) folder->damaged = true;
  }
  return true;
}
