/*
 * Looks up, counts, edits, copies and tears down the in-memory folder tree, and keeps for each
 * folder the notes that let its listing be patched instead of written whole. Lookups go through
 * FindNode, which descends one path component at a time; edits go through SplitToParent, which
 * stops one level earlier so that the last component need not exist. Adding and moving nodes
 * changes only the tree: these functions do not call ChildChanged, so the touched slots and names
 * are noted apart from them. A shape counter shared by all trees moves on whenever a folder is
 * made, destroyed or moved.
 */
#include "engine/tree/FolderTree.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>

namespace {

bool IsDetailDeposit(std::u16string_view name) { return CompareNoCase(name, kItemDetailDepositName) == 0; }

// Visits the folder and every folder below it, breadth-first, children in key order.
template <class Visit>
void ForEachFolder(const KoFolder* start, Visit visit) {
  // The start folder is dereferenced unchecked, so callers rule out null first.
  std::deque<const KoFolder*> queue{start};
  while (!queue.empty()) {
    const KoFolder* folder = queue.front();
    queue.pop_front();
    visit(*folder);
    for (const auto& [name, child] : folder->children) {
      if (const KoFolder* sub = AsFolder(child.get())) queue.push_back(sub);
    }
  }
}

// Visits every node strictly below the folder with its name, breadth-first.
template <class Visit>
void ForEachNodeBelow(const KoFolder* start, Visit visit) {
  ForEachFolder(start, [&](const KoFolder& folder) {
    for (const auto& [name, child] : folder.children) visit(name, *child);
  });
}

const KoFolder* FindFolder(const KoFolder* root, std::u16string_view path) {
  return AsFolder(FindNode(root, path));
}

// One counter serves every tree, so a folder made in a clone also outdates a walk kept for another
// tree. Relaxed order keeps increments from being lost but orders no other memory: it does not
// make tree changes visible to another thread.
std::atomic<uint64_t> g_folderShape{0};

}  // namespace

uint64_t FolderShapeGeneration() { return g_folderShape.load(std::memory_order_relaxed); }
void FolderShapeChanged() { g_folderShape.fetch_add(1, std::memory_order_relaxed); }

void KoFolder::ChildChanged(std::u16string_view key, const FolderItemNode& child) {
  // The first change after a write starts new notes. Later changes add to them until NoteListed
  // resets everything.
  if (!listingChanged) {
    listingChanged = true;
    touchedSlots.clear();
    touchedNames.clear();
  }
  // When the whole listing is due, single slots and names are of no use, so none are gathered.
  if (listingWhole) return;
  touchedNames.emplace_back(key);
  // A child that was never written has no old bytes to replace, so only its name is noted. For a
  // listed child the slot pairs its start with its size now, so the entries must still have the
  // size they were listed with: a child at 96 taking 64 bytes gives (96, 64).
  if (child.listedAt != kNotListed) {
    touchedSlots.emplace_back(child.listedAt, static_cast<uint32_t>(child.entries.FlatSize()));
  }
}

void KoFolder::NoteListed(uint32_t cluster, uint64_t childBytes, uint64_t capacity) {
  listingChanged = false;
  // Places are 32-bit and the largest value means not listed, so a listing of 4294967295 bytes or
  // more cannot be described. It stays marked whole and is never patched.
  listingWhole = childBytes >= kNotListed;
  listedBytes = listingWhole ? kNotListed : static_cast<uint32_t>(childBytes);
  listedCluster = cluster;
  listedCapacity = capacity;
  touchedSlots.clear();
  touchedNames.clear();
  listedCount = children.size();
}

KoFolder::~KoFolder() {
  FolderShapeChanged();
  std::vector<std::unique_ptr<FolderItemNode>> pending;
  // Only folders wait their turn; deposits have nothing below them and go with the map.
  auto take = [&pending](ChildMap& map) {
    for (auto& [name, child] : map) {
      if (child->kind == kFolderKind) pending.push_back(std::move(child));
    }
    map.clear();
  };
  take(children);
  // Each folder's children are moved out before the folder itself is freed, so the destructor that
  // then runs for it finds an empty map and goes no deeper. For a chain a, b, c, taking a frees it
  // after b is pending, then b after c is.
  while (!pending.empty()) {
    std::unique_ptr<FolderItemNode> node = std::move(pending.back());
    pending.pop_back();
    if (KoFolder* folder = AsFolder(node.get())) take(folder->children);
  }
}

namespace {

// Calls `visit(part)` for each component SplitPath gives, in order, without copying them; stops when it
// returns false.
template <class Visit>
bool ForEachPathPart(std::u16string_view path, Visit&& visit) {
  size_t start = 0;
  // The bound is inclusive so that an empty tail ends the loop normally. For "\a\\b" the pieces
  // are "", "a", "", "b" and only "a" and "b" are visited; an empty path visits nothing and
  // returns true, which makes FindNode return the root.
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start && !visit(path.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::vector<std::u16string> SplitPath(std::u16string_view path) {
  std::vector<std::u16string> parts;
  ForEachPathPart(path, [&](std::u16string_view part) {
    parts.emplace_back(part);
    return true;
  });
  return parts;
}

FolderItemNode* FindNode(KoFolder* root, std::u16string_view path) {
  // Casting const away is sound because the caller handed in a mutable root.
  return const_cast<FolderItemNode*>(FindNode(static_cast<const KoFolder*>(root), path));
}

const FolderItemNode* FindNode(const KoFolder* root, std::u16string_view path) {
  std::u16string_view listedName;
  return FindNode(root, path, listedName);
}

const FolderItemNode* FindNode(const KoFolder* root, std::u16string_view path, std::u16string_view& listedName) {
  // On success this views the key held in the parent's map, so it lasts only until that child is
  // removed, replaced or moved. It stays empty when the search fails.
  listedName = {};
  if (!root) return nullptr;
  const FolderItemNode* node = root;
  std::u16string_view name;
  const bool found = ForEachPathPart(path, [&](std::u16string_view part) {
    const KoFolder* folder = AsFolder(node);
    if (!folder) return false;
    auto it = folder->children.find(part);
    if (it == folder->children.end()) return false;
    node = it->second.get();
    name = it->first;
    return true;
  });
  if (!found) return nullptr;
  listedName = name;
  return node;
}

bool NodeExists(const KoFolder* root, std::u16string_view path) { return FindNode(root, path) != nullptr; }

bool FolderPathExists(const KoFolder* root, std::u16string_view path) { return FindFolder(root, path) != nullptr; }

bool DepositNodeExists(const KoFolder* root, std::u16string_view path) {
  const FolderItemNode* node = FindNode(root, path);
  return node && node->kind == kDepositKind;
}

bool GetNodeEntries(const KoFolder* root, std::u16string_view path, DirectoryEntrySet& out) {
  const FolderItemNode* node = FindNode(root, path);
  // A false return leaves `out` untouched; a folder at the path counts as a failure here, while
  // GetEntryByPath accepts either kind.
  if (!node || node->kind != kDepositKind) return false;
  out = node->entries;
  return true;
}

bool GetEntryByPath(const KoFolder* root, std::u16string_view path, DirectoryEntrySet& out) {
  const FolderItemNode* node = FindNode(root, path);
  if (!node) return false;
  out = node->entries;
  return true;
}

bool ListChildren(const KoFolder* root, std::u16string_view path, EntryMap& out) {
  const KoFolder* folder = FindFolder(root, path);
  if (!folder) return false;
  out.clear();
  for (const auto& [name, child] : folder->children) out.emplace_hint(out.end(), name, child->entries);
  return true;
}

int64_t ChildCount(const KoFolder* root, std::u16string_view path) {
  const KoFolder* folder = FindFolder(root, path);
  // Counts direct children only, the detail deposit included. The -1 tells a missing folder from
  // an empty one, which gives 0.
  return folder ? static_cast<int64_t>(folder->children.size()) : -1;
}

int64_t CountDeposits(const KoFolder* root, std::u16string_view path) {
  const KoFolder* folder = FindFolder(root, path);
  if (!folder) return -1;
  int64_t count = 0;
  ForEachNodeBelow(folder, [&](std::u16string_view name, const FolderItemNode& node) {
    // Detail deposits are left out at every level, not just the top. A folder holding one file,
    // its detail deposit and a subfolder with the same two deposits counts 2, while ChildCount
    // gives 3.
    if (node.kind == kDepositKind && !IsDetailDeposit(name)) ++count;
  });
  return count;
}

int64_t CountFolders(const KoFolder* root, std::u16string_view path) {
  const KoFolder* folder = FindFolder(root, path);
  if (!folder) return -1;
  int64_t count = 0;
  ForEachNodeBelow(folder, [&](std::u16string_view, const FolderItemNode& node) { count += node.kind == kFolderKind; });
  return count;
}

int64_t TotalDepositSize(const KoFolder* root, std::u16string_view path) {
  const KoFolder* folder = FindFolder(root, path);
  if (!folder) return -1;
  uint64_t total = 0;
  ForEachNodeBelow(folder, [&](std::u16string_view name, const FolderItemNode& node) {
    if (node.kind == kDepositKind && !IsDetailDeposit(name)) total += node.entries.Size();
  });
  return static_cast<int64_t>(total);
}

void MakeRootFolder(FolderTree& tree) {
  tree.reset();
  DirectoryEntrySet entries;
  entries.main.SetAttributes(kFolderAttribute);
  entries.main.SetFirstCluster(kRootCluster);
  tree = std::make_unique<KoFolder>(entries);
}

void DeleteFolderTree(FolderTree& tree) {
  ClearFolderTree(tree.get());
  tree.reset();
}

void ClearFolderTree(KoFolder* root) {
  if (!root) return;
  root->children.clear();
  // The places noted for the old children no longer mean anything, so the next listing has to be
  // written in full. The root node itself survives, and pointers to it stay valid.
  root->listingWhole = true;
  // An empty tree has no listing that failed to read: a new archive made in it may write its root listing.
  root->damaged = false;
}

void DeleteFolderNode(std::unique_ptr<FolderItemNode>& node) { node.reset(); }

std::pair<KoFolder*, std::u16string> SplitToParent(KoFolder* root, std::u16string_view path) {
  std::vector<std::u16string> parts = SplitPath(path);
  // A path without components names the root, which has no parent; the empty leaf marks this, and
  // the add and move functions refuse it.
  if (parts.empty()) return {root, {}};
  KoFolder* folder = root;
  // Stops before the last part: "\a\b\c" gives the folder at "\a\b" and "c", whether or not "c"
  // exists. A missing part or a deposit on the way turns the folder null and ends the loop.
  for (size_t i = 0; folder && i + 1 < parts.size(); ++i) {
    auto it = folder->children.find(parts[i]);
    folder = it == folder->children.end() ? nullptr : AsFolder(it->second.get());
  }
  if (!folder) return {nullptr, {}};
  return {folder, std::move(parts.back())};
}

bool AddFolderNode(KoFolder* root, std::u16string_view path, const DirectoryEntrySet& entries) {
  if (!root) return false;
  KoFolder* folder = root;
  // Every missing folder on the way is created with a copy of the same entries, and a path that
  // already exists succeeds unchanged. Refusals can only come before the first creation, since a
  // new folder is empty and undamaged, so a false return leaves the tree as it was.
  for (std::u16string& part : SplitPath(path)) {
    auto it = folder->children.find(part);
    if (it == folder->children.end()) {
      if (folder->damaged) return false;  // its listing is not written again: a child there would be lost
      auto created = std::make_unique<KoFolder>(entries);
      KoFolder* next = created.get();
      folder->children.emplace(std::move(part), std::move(created));
      folder = next;
      continue;
    }
    folder = AsFolder(it->second.get());
    if (!folder) return false;
  }
  return true;
}

bool AddDepositNode(KoFolder* root, std::u16string_view path, const DirectoryEntrySet& entries, int mode) {
  auto [parent, leaf] = SplitToParent(root, path);
  if (!parent || parent->damaged || leaf.empty()) return false;
  auto it = parent->children.find(leaf);
  if (it != parent->children.end()) {
    // Replacing a folder by a deposit would drop its whole subtree.
    if (mode == 1 || it->second->kind == kFolderKind) return false;
  }
  auto deposit = std::make_unique<Deposit>(entries);
  // The old child is erased rather than overwritten, because a map key cannot change in place: the
  // new deposit is then listed under the spelling given in the path, which may differ in case.
  if (it != parent->children.end()) {
    deposit->listedAt = it->second->listedAt;  // the same place in the listing
    parent->children.erase(it);
  }
  parent->children.emplace(std::move(leaf), std::move(deposit));
  return true;
}

bool MoveNode(KoFolder* root, std::u16string_view source, std::u16string_view destination) {
  auto [sourceParent, sourceLeaf] = SplitToParent(root, source);
  auto [destParent, destLeaf] = SplitToParent(root, destination);
  if (!sourceParent || !destParent || sourceLeaf.empty() || destLeaf.empty() || destParent->damaged) return false;
  auto it = sourceParent->children.find(sourceLeaf);
  if (it == sourceParent->children.end() || destParent->HasChild(destLeaf)) return false;
  FolderItemNode* node = it->second.get();
  if (node->kind == kFolderKind) {
    // The destination's folders must not pass through the moved folder, or it would become its own descendant.
    const FolderItemNode* walk = root;
    std::vector<std::u16string> parts = SplitPath(destination);
    // SplitToParent has already followed these same parts, so each lookup here must succeed and
    // needs no check. Moving "\a" to "\a\b\c" is refused at the first step, where the walk meets
    // the moved node.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      walk = AsFolder(walk)->children.find(parts[i])->second.get();
      if (walk == node) return false;
    }
  }
  // The rename is tried on a copy, so a refused name leaves the node and both folders unchanged.
  DirectoryEntrySet renamed = node->entries;
  try {
    renamed.SetName(destLeaf);
  } catch (const std::bad_exception&) {
    return false;
  }
  std::unique_ptr<FolderItemNode> moved = std::move(it->second);
  sourceParent->children.erase(it);
  moved->entries = std::move(renamed);
  // The old place belongs to the source folder's listing and means nothing in the new one. Once it
  // is reset, ChildChanged can no longer note the old slot, so the source's change has to be noted
  // before the move.
  moved->listedAt = kNotListed;
  // The node is neither built nor destroyed here, so the counter must be advanced by hand.
  // Deposits do not matter to a walk over folders.
  if (moved->kind == kFolderKind) FolderShapeChanged();
  destParent->children.emplace(std::move(destLeaf), std::move(moved));
  return true;
}

std::unique_ptr<KoFolder> CloneFolder(const KoFolder& folder) {
  // The copy takes entries and the damaged mark but no listing state: its nodes start as not
  // listed and its folders as needing a whole write, since nothing has been written for them.
  auto copy = std::make_unique<KoFolder>(folder.entries);
  copy->damaged = folder.damaged;
  std::vector<std::pair<const KoFolder*, KoFolder*>> pending{{&folder, copy.get()}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    for (const auto& [name, child] : from->children) {
      if (const KoFolder* sub = AsFolder(child.get())) {
        auto subCopy = std::make_unique<KoFolder>(sub->entries);
        subCopy->damaged = sub->damaged;
        pending.emplace_back(sub, subCopy.get());
        // Children arrive in the order the target map uses, so the hint at the end spares a search
        // for each one. The pending pointer stays valid because the map owns the node through a
        // unique_ptr.
        to->children.emplace_hint(to->children.end(), name, std::move(subCopy));
      } else {
        to->children.emplace_hint(to->children.end(), name, std::make_unique<Deposit>(child->entries));
      }
    }
  }
  return copy;
}

std::unique_ptr<FolderItemNode> CloneNode(const FolderItemNode* node) {
  if (!node) return nullptr;
  if (const KoFolder* folder = AsFolder(node)) return CloneFolder(*folder);
  return std::make_unique<Deposit>(node->entries);
}

std::u16string ChildPath(std::u16string_view parentPath, std::u16string_view name) {
  std::u16string path(parentPath);
  // Only the root path ends in a separator: "\" and "a" give "\a", while "\a" and "b" give "\a\b".
  if (path != u"\\") path.push_back(u'\\');
  path.append(name);
  return path;
}

bool CollectTree(const KoFolder* root, PathEntryMap& out) {
  if (!root) return false;
  // `out` is not cleared first, and emplace keeps an entry already stored under the same path.
  // CollectFolders differs on both counts: it clears `out` and leaves the root out.
  out.emplace(u"\\", root->entries);
  std::vector<std::pair<const KoFolder*, std::u16string>> pending{{root, u"\\"}};
  while (!pending.empty()) {
    auto [folder, path] = std::move(pending.back());
    pending.pop_back();
    for (const auto& [name, child] : folder->children) {
      std::u16string childPath = ChildPath(path, name);
      // Must come before the next line, which moves the path away.
      out.emplace(childPath, child->entries);
      if (const KoFolder* sub = AsFolder(child.get())) pending.emplace_back(sub, std::move(childPath));
    }
  }
  return true;
}

bool CollectTreeUnordered(const KoFolder* root, std::unordered_map<uint32_t, EntryMap>& out) {
  if (!root) return false;
  ForEachFolder(root, [&](const KoFolder& folder) {
    EntryMap& listing = out[folder.entries.FirstCluster()];
    // Listings are keyed by first cluster, so if two folders share one, the folder visited later
    // replaces the earlier listing. Entries for other clusters already in `out` are kept.
    listing.clear();
    for (const auto& [name, child] : folder.children) listing.emplace_hint(listing.end(), name, child->entries);
  });
  return true;
}

bool CollectFolders(const KoFolder* root, PathEntryMap& out) {
  out.clear();
  if (!root) return false;
  std::deque<std::pair<const KoFolder*, std::u16string>> queue{{root, u"\\"}};
  while (!queue.empty()) {
    auto [folder, path] = std::move(queue.front());
    queue.pop_front();
    for (const auto& [name, child] : folder->children) {
      if (const KoFolder* sub = AsFolder(child.get())) {
        std::u16string childPath = ChildPath(path, name);
        out.emplace(childPath, sub->entries);
        queue.emplace_back(sub, std::move(childPath));
      }
    }
  }
  return true;
}

uint32_t RootFirstCluster(const KoFolder* root) { return root ? root->entries.FirstCluster() : 0; }

uint32_t FolderDetailCluster(const KoFolder* root, std::u16string_view folderPath) {
  DirectoryEntrySet entries;
  // GetNodeEntries accepts only a deposit, so a folder bearing the detail name gives 0, as in the
  // overload below that starts from the folder itself.
  if (!GetNodeEntries(root, WithTrailingSeparator(folderPath) + kItemDetailDepositName, entries)) return 0;
  return entries.FirstCluster();
}

uint32_t FolderDetailCluster(const KoFolder& folder) {
  auto deposit = folder.children.find(kItemDetailDepositName);
  if (deposit == folder.children.end() || deposit->second->kind != kDepositKind) return 0;
  return deposit->second->entries.FirstCluster();
}
