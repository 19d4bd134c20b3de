#pragma once
// engine/tree/: a folder's listing as directory records on disk, and the archive's folders as a tree in memory.
// May include volume/ and base/.

// The open archive's folders and deposits mirrored in memory. Every walk here is iterative, so deep nesting
// cannot exhaust the stack; a child lookup is one ordered-map search.
#include "engine/base/WideString.h"
#include "engine/tree/DirectoryRecords.h"
#include "engine/volume/ArchiveLayout.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

inline constexpr int32_t kFolderKind = 0;
inline constexpr int32_t kDepositKind = 1;
inline constexpr char16_t kItemDetailDepositName[] = u"pelio_item_detail.deposit";
inline constexpr uint32_t kNotListed = UINT32_MAX;

// Changes whenever a folder node is made, destroyed or moved, so that a walk over every folder can be kept
// while the tree keeps its shape.
uint64_t FolderShapeGeneration();
void FolderShapeChanged();

// A node of kind kFolderKind is always a KoFolder: only the two subclasses construct nodes. A node's name is its
// key in its folder's `children`, held only there: a large folder's tree then costs one string less per child.
struct FolderItemNode {
  int32_t kind;
  // Where its records start in its folder's listing as last written; kNotListed when not written there.
  uint32_t listedAt = kNotListed;
  DirectoryEntrySet entries;

  virtual ~FolderItemNode() = default;

 protected:
  FolderItemNode(int32_t kind, DirectoryEntrySet entries) : kind(kind), entries(std::move(entries)) {}
};

struct Deposit : FolderItemNode {
  explicit Deposit(DirectoryEntrySet entries) : FolderItemNode(kDepositKind, std::move(entries)) {}
};

using ChildMap = std::map<std::u16string, std::unique_ptr<FolderItemNode>, NoCaseLess>;

struct KoFolder : FolderItemNode {
  ChildMap children;
  // Set when the folder's listing could not be read: its children are unknown, so its listing is never
  // rewritten from the (empty) tree.
  bool damaged = false;
  bool listingChanged = false;  // its listing must be written at the next flush
  // A listing is patched where it changed when every child's place in it is as its last write left it:
  // `listingWhole` says that is not known.
  bool listingWhole = true;
  // Where the children changed or removed since the last write were listed, and their bytes there; and the
  // names of all children changed, added or removed since.
  std::vector<std::pair<uint32_t, uint32_t>> touchedSlots;
  std::vector<std::u16string> touchedNames;
  uint32_t listedBytes = kNotListed;  // the children's bytes in the listing last written, 0 byte excluded
  size_t listedCount = 0;             // the children in that listing
  uint32_t listedCluster = 0;
  uint64_t listedCapacity = 0;

  explicit KoFolder(DirectoryEntrySet entries) : FolderItemNode(kFolderKind, std::move(entries)) {
    FolderShapeChanged();
  }
  ~KoFolder() override;  // tears the subtree down without recursion

  // The child under `key` changed, was added, or is about to go.
  void ChildChanged(std::u16string_view key, const FolderItemNode& child);
  void WholeListingChanged() { listingChanged = listingWhole = true; }
  // Its listing in the chain at `cluster` of `capacity` bytes holds exactly its children, at their `listedAt`,
  // in `childBytes` bytes before the closing 0 byte: the next change patches it.
  void NoteListed(uint32_t cluster, uint64_t childBytes, uint64_t capacity);

  bool HasChild(std::u16string_view name) const { return children.find(name) != children.end(); }
};

inline KoFolder* AsFolder(FolderItemNode* node) {
  return node && node->kind == kFolderKind ? static_cast<KoFolder*>(node) : nullptr;
}
inline const KoFolder* AsFolder(const FolderItemNode* node) {
  return node && node->kind == kFolderKind ? static_cast<const KoFolder*>(node) : nullptr;
}

// The tree is held in a slot: the root folder, or null.
using FolderTree = std::unique_ptr<KoFolder>;

// Components of an archive, tag or category path: cut at every "\", empty pieces dropped; "/" is no separator.
std::vector<std::u16string> SplitPath(std::u16string_view path);

// The node at `path`, the root for a path without components; null when a component is missing or a deposit
// stands before the last component.
const FolderItemNode* FindNode(const KoFolder* root, std::u16string_view path);
FolderItemNode* FindNode(KoFolder* root, std::u16string_view path);
// The same, with the name as its folder lists it ("" for the root): the case of the path given need not match.
const FolderItemNode* FindNode(const KoFolder* root, std::u16string_view path, std::u16string_view& listedName);

bool NodeExists(const KoFolder* root, std::u16string_view path);
bool FolderPathExists(const KoFolder* root, std::u16string_view path);
bool DepositNodeExists(const KoFolder* root, std::u16string_view path);
bool GetNodeEntries(const KoFolder* root, std::u16string_view path, DirectoryEntrySet& out);
bool GetEntryByPath(const KoFolder* root, std::u16string_view path, DirectoryEntrySet& out);
bool ListChildren(const KoFolder* root, std::u16string_view path, EntryMap& out);
int64_t ChildCount(const KoFolder* root, std::u16string_view path);
int64_t CountDeposits(const KoFolder* root, std::u16string_view path);
int64_t CountFolders(const KoFolder* root, std::u16string_view path);
int64_t TotalDepositSize(const KoFolder* root, std::u16string_view path);

// A root "\" of attribute 0x10 and first cluster 2.
void MakeRootFolder(FolderTree& tree);
void DeleteFolderTree(FolderTree& tree);
void ClearFolderTree(KoFolder* root);
void DeleteFolderNode(std::unique_ptr<FolderItemNode>& node);

std::pair<KoFolder*, std::u16string> SplitToParent(KoFolder* root, std::u16string_view path);
bool AddFolderNode(KoFolder* root, std::u16string_view path, const DirectoryEntrySet& entries);
// Mode 1 refuses an existing name; any other mode replaces an existing deposit (never a folder).
bool AddDepositNode(KoFolder* root, std::u16string_view path, const DirectoryEntrySet& entries, int mode);
// Refuses a destination inside the moved folder's own subtree, and a name SetName refuses.
bool MoveNode(KoFolder* root, std::u16string_view source, std::u16string_view destination);
std::unique_ptr<FolderItemNode> CloneNode(const FolderItemNode* node);
std::unique_ptr<KoFolder> CloneFolder(const KoFolder& folder);

using PathEntryMap = std::map<std::u16string, DirectoryEntrySet, NoCaseLess>;
bool CollectTree(const KoFolder* root, PathEntryMap& out);
bool CollectTreeUnordered(const KoFolder* root, std::unordered_map<uint32_t, EntryMap>& out);
bool CollectFolders(const KoFolder* root, PathEntryMap& out);
uint32_t RootFirstCluster(const KoFolder* root);
// The first cluster of the folder's item-detail deposit, 0 when it has none.
uint32_t FolderDetailCluster(const KoFolder* root, std::u16string_view folderPath);
uint32_t FolderDetailCluster(const KoFolder& folder);

// Full path of a child below the folder at `parentPath` ("\" for the root).
std::u16string ChildPath(std::u16string_view parentPath, std::u16string_view name);

// Breadth first over folders, children in name order; `visit` gets each child with its name and its parent's path.
template <class Folder, class Visit>
void WalkBreadthFirst(Folder* root, Visit visit) {
  std::deque<std::pair<Folder*, std::u16string>> queue{{root, u"\\"}};
  while (!queue.empty()) {
    auto [folder, path] = std::move(queue.front());
    queue.pop_front();
    for (auto& [name, child] : folder->children) {
      if (visit(*child, name, path) && child->kind == kFolderKind) {
        queue.emplace_back(static_cast<Folder*>(child.get()), ChildPath(path, name));
      }
    }
  }
}
