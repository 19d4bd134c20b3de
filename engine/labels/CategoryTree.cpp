/*
 * Holds the category tree in memory, edits and queries it, and converts it to and from the bytes
 * of its deposit. Path lookups go through Walk, which starts at g_categoryRoot, while counts and
 * renames use the two Visit templates. The maps hold raw pointers, so a node must be unlinked and
 * destroyed by the code here, and pointers handed out earlier go stale with it. Edits set
 * g_categoryModified. Writing and reading share one depth-first order and must be changed
 * together.
 */
#include "engine/labels/CategoryTree.h"

#include <deque>

#include "engine/labels/DepositStream.h"
#include "engine/labels/FolderRename.h"
#include "engine/tree/FolderTree.h"

// The root's name takes no part in paths: Walk begins with the root's children.
Category* g_categoryRoot = new Category(u"\\");
bool g_categoryModified = false;

namespace {

// Both the kind byte and the real type must match, so callers can pass any node, or null, and test
// the result.
Category* AsCategory(CategoryItemNode* node) {
  return node != nullptr && node->kind == kCategoryKind ? dynamic_cast<Category*>(node) : nullptr;
}

CategoryDeposit* AsReference(CategoryItemNode* node) {
  return node != nullptr && node->kind == kCategoryDepositKind ? dynamic_cast<CategoryDeposit*>(node) : nullptr;
}

// The node the path names (the root for no components), or null when the walk fails.
CategoryItemNode* Walk(const std::vector<std::u16string>& components) {
  // A reference may only be the last component. In "\Holiday\a.jpg\x" the walk fails at "x",
  // because a.jpg is no category.
  CategoryItemNode* node = g_categoryRoot;
  for (const std::u16string& component : components) {
    Category* category = AsCategory(node);
    if (category == nullptr) return nullptr;
    auto found = category->children.find(component);
    if (found == category->children.end()) return nullptr;
    node = found->second;
  }
  return node;
}

CategoryItemNode* Walk(std::u16string_view path) { return Walk(SplitPath(path)); }

// The root already ends in "\", so "\" and "Holiday" give "\Holiday", while "\Holiday" and "Beach"
// need a separator to give "\Holiday\Beach".
std::u16string ChildPath(const std::u16string& parent, const std::u16string& key) {
  return parent == u"\\" ? parent + key : parent + u"\\" + key;
}

// Destroys a category with everything below it, without recursion.
void DestroySubtree(Category* top) {
  // The caller must already have taken `top` out of its parent's map, or be about to replace that
  // entry. Subcategories are put on the list before their parent is deleted, since its map is the
  // only way to find them.
  std::vector<Category*> pending{top};
  while (!pending.empty()) {
    Category* category = pending.back();
    pending.pop_back();
    for (auto& [key, node] : category->children) {
      if (Category* child = AsCategory(node)) pending.push_back(child);
      else delete node;
    }
    category->children.clear();
    delete category;
  }
}

void DestroyNode(CategoryItemNode* node) {
  if (Category* category = AsCategory(node)) DestroySubtree(category);
  else delete node;
}

// Visits every category below `start` breadth-first, children in key order; `visit` sees `start` too.
template <typename Visit>
void VisitCategories(Category* start, Visit visit) {
  std::deque<Category*> queue{start};
  while (!queue.empty()) {
    Category* category = queue.front();
    queue.pop_front();
    for (auto& [key, node] : category->children)
      if (Category* child = AsCategory(node)) queue.push_back(child);
    // The subcategories are queued before the visit, so `visit` may erase and insert references in
    // this category's map, as RenameDepositInCategories does.
    visit(*category);
  }
}

// `visit` runs while the map is being iterated, so it may change a reference's fields but must not
// add or remove children.
template <typename Visit>
void VisitReferences(Category* start, Visit visit) {
  VisitCategories(start, [&](Category& category) {
    for (auto& [key, node] : category.children)
      if (CategoryDeposit* reference = AsReference(node)) visit(*reference);
  });
}

// Reads what SerializeCategories writes: each child is followed by its own subtree before the next
// sibling. The stack keeps how many children each open category still expects. On false or an
// exception the part read so far hangs below `root`, and the caller destroys it.
bool ReadCategoryTree(DepositReader& reader, Category& root) {
  // Every child takes at least 25 bytes (key, kind, name, count or folder), which bounds each count.
  constexpr uint64_t kSmallestChild = 25;
  struct Frame {
    Category* category;
    uint64_t childrenLeft;
  };
  uint8_t kind = 0;
  uint64_t count = 0;
  if (!reader.GetByte(kind) || !reader.GetString(root.name) || !reader.GetU64(count)) return false;
  // Dividing avoids an overflow that multiplying a huge count could cause. With 100 bytes left, at
  // most 4 children are accepted, so a count of 5 is refused before anything is read for it.
  if (count > reader.Remaining() / kSmallestChild) return false;
  std::vector<Frame> stack{{&root, count}};
  while (!stack.empty()) {
    if (stack.back().childrenLeft == 0) {
      stack.pop_back();
      continue;
    }
    // The count goes down before the child is read, and the parent pointer is copied out, because
    // the push at the end of the loop may move the frames.
    --stack.back().childrenLeft;
    Category* parent = stack.back().category;
    std::u16string key, name;
    if (!reader.GetString(key) || !reader.GetByte(kind) || !reader.GetString(name)) return false;
    // The name is cut at its first zero unit, but the key is used as read.
    if (size_t end = name.find(u'\0'); end != std::u16string::npos) name.resize(end);
    CategoryItemNode* node = nullptr;
    if (kind == kCategoryKind) {
      if (!reader.GetU64(count) || count > reader.Remaining() / kSmallestChild) return false;
      // The stack size equals the depth of the child being read: 1 for a child of the root. Depth
      // kMaxCategoryDepth is still accepted, the same limit AddCategory applies.
      if (stack.size() > kMaxCategoryDepth) return false;
      node = new Category(std::move(name));
    } else if (kind == kCategoryDepositKind) {
      std::u16string folder;
      if (!reader.GetString(folder)) return false;
      auto* reference = new CategoryDeposit;
      reference->name = std::move(name);
      // Lookups join folderPath and name directly, so the separator has to be in place from here
      // on.
      reference->folderPath = WithTrailingSeparator(folder);
      node = reference;
    } else {
      return false;
    }
    // A repeated key keeps the node read last.
    auto [slot, inserted] = parent->children.try_emplace(std::move(key), node);
    // The earlier node can go with everything below it: its subtree was read to the end before
    // this sibling, so no frame on the stack still points into it.
    if (!inserted) {
      DestroyNode(slot->second);
      slot->second = node;
    }
    if (kind == kCategoryKind) stack.push_back({static_cast<Category*>(node), count});
  }
  return true;
}

}  // namespace

bool CategoryPathExists(std::u16string_view path) { return Walk(path) != nullptr; }

bool CategoryExists(std::u16string_view path) { return AsCategory(Walk(path)) != nullptr; }

bool CategoryDepositExists(std::u16string_view path) { return AsReference(Walk(path)) != nullptr; }

Category* FindCategory(std::u16string_view path) { return AsCategory(Walk(path)); }

// The fields are copied, so `out` stays usable after the reference is removed from the tree.
bool GetCategoryDeposit(std::u16string_view path, CategoryDeposit& out) {
  CategoryDeposit* reference = AsReference(Walk(path));
  if (reference == nullptr) return false;
  out.kind = reference->kind;
  out.name = reference->name;
  out.folderPath = reference->folderPath;
  return true;
}

bool GetCategory(std::u16string_view path, Category& out) {
  const std::vector<std::u16string> components = SplitPath(path);
  // The root is not handed out here: a path without components returns false, although
  // FindCategory would find it.
  Category* category = components.empty() ? nullptr : AsCategory(Walk(components));
  if (category == nullptr) return false;
  out.kind = category->kind;
  out.name = category->name;
  out.children = category->children;
  return true;
}

// Appends to `out` in key order without clearing it. The pointers remain the tree's and last only
// as long as the nodes do.
bool ListCategoryChildren(std::u16string_view path, std::vector<CategoryItemNode*>& out) {
  Category* category = FindCategory(path);
  if (category == nullptr) return false;
  for (auto& [key, node] : category->children) out.push_back(node);
  return true;
}

bool ListSubcategories(std::u16string_view path, std::vector<Category*>& out) {
  Category* category = FindCategory(path);
  if (category == nullptr) return false;
  for (auto& [key, node] : category->children)
    if (Category* child = AsCategory(node)) out.push_back(child);
  return true;
}

bool CopyCategorySubtree(std::u16string_view path, CategoryChildren& out) {
  Category* start = FindCategory(path);
  if (start == nullptr) return false;
  // The start path must not end in "\" unless it is the root, since ChildPath adds the separator
  // itself.
  const std::u16string startPath = SplitPath(path).empty() ? u"\\" : StripTrailingSeparators(path);
  std::deque<std::pair<Category*, std::u16string>> queue{{start, startPath}};
  out[startPath] = start;
  while (!queue.empty()) {
    // The pair is moved out of the queue before the pop, which would destroy it.
    auto [category, categoryPath] = std::move(queue.front());
    queue.pop_front();
    for (auto& [key, node] : category->children) {
      std::u16string childPath = ChildPath(categoryPath, key);
      out[childPath] = node;
      if (Category* child = AsCategory(node)) queue.emplace_back(child, std::move(childPath));
    }
  }
  return true;
}

// A missing category, or a path that names a reference, gives -1, which keeps it apart from 0 for
// a category without references.
int64_t CountCategoryDeposits(std::u16string_view path) {
  Category* start = FindCategory(path);
  if (start == nullptr) return -1;
  int64_t count = 0;
  VisitReferences(start, [&](CategoryDeposit&) { ++count; });
  return count;
}

int64_t CountSubcategories(std::u16string_view path) {
  Category* start = FindCategory(path);
  if (start == nullptr) return -1;
  int64_t count = -1;  // the start category is visited too
  VisitCategories(start, [&](Category&) { ++count; });
  return count;
}

int64_t CategoryTotalSize(std::u16string_view path,
                          const std::function<uint64_t(const std::u16string& depositPath)>& depositSize) {
  Category* start = FindCategory(path);
  if (start == nullptr) return -1;
  uint64_t total = 0;
  // The sum is taken per reference, so a deposit referenced in two of the categories is counted
  // twice.
  VisitReferences(start, [&](CategoryDeposit& reference) { total += depositSize(reference.folderPath + reference.name); });
  return int64_t(total);
}

// Only the parent has to exist. For "\Holiday\Beach" the result is the Holiday category and
// "Beach", whether or not Beach is there, so callers look the leaf up themselves.
std::pair<Category*, std::u16string> ResolveCategoryParent(std::u16string_view path) {
  std::vector<std::u16string> components = SplitPath(path);
  if (components.empty()) return {g_categoryRoot, u"\\"};
  std::u16string leaf = std::move(components.back());
  components.pop_back();
  Category* parent = AsCategory(Walk(components));
  if (parent == nullptr) return {nullptr, u""};
  return {parent, std::move(leaf)};
}

bool AddCategory(std::u16string_view path) {
  // A category that is already there counts as success and leaves the modified flag alone.
  if (CategoryExists(path)) return true;
  const std::vector<std::u16string> components = SplitPath(path);
  // The depth is checked before the walk, so a path that is too deep creates none of its
  // components.
  if (components.size() > kMaxCategoryDepth || g_categoryRoot == nullptr) return false;
  Category* current = g_categoryRoot;
  for (const std::u16string& component : components) {
    // Missing components are created along the way: "\Holiday\Beach" on an empty tree makes
    // Holiday first and then Beach inside it.
    auto found = current->children.find(component);
    if (found == current->children.end()) {
      auto* created = new Category(component);
      current->children.emplace(component, created);
      g_categoryModified = true;  // also when a reference further down ends the walk: these stay
      current = created;
    } else if (Category* category = AsCategory(found->second)) {
      current = category;
    } else {
      return false;
    }
  }
  g_categoryModified = true;
  return true;
}

// The key is the entry's name within the category, while folderPath and name locate the deposit.
// Keys compare without regard to case, so "A.jpg" is refused beside "a.jpg". The folder path is
// stored as given and must already end in "\".
bool AddCategoryDeposit(std::u16string_view categoryPath, std::u16string_view key, const CategoryDeposit& deposit) {
  Category* category = FindCategory(categoryPath);
  if (category == nullptr || key.empty() || category->HasChild(key)) return false;
  auto* reference = new CategoryDeposit;  // always of the reference kind, whatever the template says
  reference->name = deposit.name;
  reference->folderPath = deposit.folderPath;
  category->children.emplace(std::u16string(key), reference);
  g_categoryModified = true;
  return true;
}

bool RemoveCategoryItem(std::u16string_view path) {
  // For the root ResolveCategoryParent would return the root itself as the parent, so the path is
  // refused here first.
  if (SplitPath(path).empty()) return false;
  auto [parent, leaf] = ResolveCategoryParent(path);
  if (parent == nullptr) return false;
  auto found = parent->children.find(leaf);
  if (found == parent->children.end()) return false;
  // A category needs its whole subtree destroyed, so it takes the other route. Only a reference
  // may be deleted directly.
  if (AsCategory(found->second) != nullptr) return RemoveCategory(path);
  delete found->second;
  parent->children.erase(found);
  g_categoryModified = true;
  return true;
}

bool RemoveCategory(std::u16string_view path) {
  if (SplitPath(path).empty()) return false;
  auto [parent, leaf] = ResolveCategoryParent(path);
  if (parent == nullptr) return false;
  auto found = parent->children.find(leaf);
  if (found == parent->children.end()) return false;
  Category* category = AsCategory(found->second);
  if (category == nullptr) return false;
  // The entry leaves the map before the node is destroyed, so the tree at no point leads to freed
  // memory.
  parent->children.erase(found);
  DeleteCategoryNode(category);
  return true;
}

// Does not touch the parent's map: the caller unlinks the category first, as RemoveCategory does.
// Null is ignored and leaves the flag unchanged.
void DeleteCategoryNode(Category* category) {
  if (category == nullptr) return;
  DestroySubtree(category);
  g_categoryModified = true;
}

// An existing root object is kept and only emptied, so pointers to the root survive while those to
// other nodes do not.
void ClearCategories() {
  if (g_categoryRoot == nullptr) g_categoryRoot = new Category(u"\\");
  for (auto& [key, node] : g_categoryRoot->children) DestroyNode(node);
  g_categoryRoot->children.clear();
  g_categoryModified = true;
}

bool RenameDepositInCategories(std::u16string_view oldDepositPath, std::u16string_view newName) {
  if (g_categoryRoot == nullptr) return true;
  VisitCategories(g_categoryRoot, [&](Category& category) {
    for (auto it = category.children.begin(); it != category.children.end(); ++it) {
      CategoryDeposit* reference = AsReference(it->second);
      if (reference == nullptr || CompareNoCase(reference->folderPath + reference->name, oldDepositPath) != 0)
        continue;
      std::u16string oldKey = it->first;
      // A map key cannot be changed in place, so the entry is taken out and put back. Erasing
      // first also lets a change of case alone through: renaming "a.jpg" to "A.JPG" would
      // otherwise collide with its own key.
      category.children.erase(it);
      if (category.HasChild(newName)) {
        // The new name belongs to another child here, so the reference returns under its old key
        // with its old name.
        category.children.emplace(std::move(oldKey), reference);
      } else {
        reference->name = newName;
        category.children.emplace(std::u16string(newName), reference);
        g_categoryModified = true;
      }
      // The erase has invalidated the iterator, so the loop cannot go on. This ends the work on
      // one category only, and the others are still visited.
      return;
    }
  });
  return true;
}

bool RenameFolderInCategories(std::u16string_view oldFolderPath, std::u16string_view newName) {
  if (g_categoryRoot == nullptr) return true;
  const FolderRename rename(oldFolderPath, newName);
  VisitReferences(g_categoryRoot, [&](CategoryDeposit& reference) {
    // Only folderPath changes, and keys and names stay, so the maps are untouched and
    // VisitReferences is enough. A reference for which NewFolderOf gives nothing keeps its path.
    if (auto folder = rename.NewFolderOf(reference.folderPath + reference.name)) {
      reference.folderPath = std::move(*folder);
      g_categoryModified = true;
    }
  });
  return true;
}

bool IsDepositInCategories(std::u16string_view depositPath) {
  if (g_categoryRoot == nullptr) return false;
  bool found = false;
  VisitReferences(g_categoryRoot, [&](CategoryDeposit& reference) {
    // The visit cannot be stopped early, but once `found` is set the comparison is skipped for the
    // remaining references.
    found = found || CompareNoCase(reference.folderPath + reference.name, depositPath) == 0;
  });
  return found;
}

std::vector<uint8_t> SerializeCategories() {
  if (g_categoryRoot == nullptr) return {};
  DepositWriter writer;
  writer.PutByte(kCategoryKind);
  writer.PutString(g_categoryRoot->name);
  // The count precedes the children because the reader needs it to know when a category is
  // complete.
  writer.PutU64(g_categoryRoot->children.size());
  using Position = std::pair<const Category*, CategoryChildren::const_iterator>;
  std::vector<Position> stack{{g_categoryRoot, g_categoryRoot->children.begin()}};
  while (!stack.empty()) {
    if (stack.back().second == stack.back().first->children.end()) {
      stack.pop_back();
      continue;
    }
    // The position is advanced before a subcategory is pushed, since the push may move the stack.
    // `key` and `node` refer to the map entry, not to the stack, and stay valid.
    const auto& [key, node] = *stack.back().second++;
    writer.PutString(key);
    if (Category* category = AsCategory(node)) {
      writer.PutByte(kCategoryKind);
      writer.PutString(category->name);
      writer.PutU64(category->children.size());
      stack.emplace_back(category, category->children.begin());
    } else {
      const CategoryDeposit* reference = AsReference(node);
      writer.PutByte(kCategoryDepositKind);
      writer.PutString(node->name);
      // A folder is written even for a node that is not a CategoryDeposit, as the reader expects
      // one after each name of this kind.
      writer.PutString(reference != nullptr ? std::u16string_view(reference->folderPath) : u"\\");
    }
  }
  return writer.Take();
}

bool DeserializeCategories(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return false;
  RefuseOversizedDeposit(size);
  // The size check comes first, while the old tree still stands. After the clearing, the new tree
  // is built aside under its own root and swapped in only when it was read completely.
  ClearCategories();
  DepositReader reader(data, size);
  auto* root = new Category;
  bool ok = false;
  try {
    ok = ReadCategoryTree(reader, *root);
  } catch (...) {
    DestroySubtree(root);
    throw;
  }
  if (!ok) {
    DestroySubtree(root);
    g_categoryModified = false;
    return false;
  }
  // ClearCategories has emptied the old root, so a plain delete leaves no nodes behind.
  delete g_categoryRoot;
  g_categoryRoot = root;
  return true;
}

std::u16string MakeUniqueCategoryName(std::u16string_view parentPath, std::u16string_view name) {
  const std::u16string parent = WithTrailingSeparator(parentPath);
  std::u16string candidate(name);
  // References occupy names as well as categories do. Each number is appended to the previous
  // candidate: if "Beach" and "Beach (1)" both exist, the next one tried is "Beach (1) (2)".
  for (int counter = 1; CategoryPathExists(parent + candidate); ++counter)
    candidate += u" (" + Utf8ToUtf16(std::to_string(counter)) + u")";
  return candidate;
}
