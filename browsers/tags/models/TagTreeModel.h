#pragma once
// The tag tree: a root "\" without a path, and one node per tag of the tag store, in the user's collation order.
// Tag paths are "\" + name + "\", compared exactly.
#include "browsers/models/FolderTreeModel.h"

class TagStore;

class TagTreeModel {
 public:
  // The root is there whether or not an archive is open.
  void Rebuild(const TagStore& store);
  size_t Size() const { return m_nodes.size(); }
  const FolderTreeNode& Node(int index) const { return m_nodes[size_t(index)]; }
  int Root() const { return 0; }
  // Node of a tag path (trailing separators allowed); -1 for the root's empty path and for unknown tags.
  int Find(std::u16string_view tagPath) const;

 private:
  std::vector<FolderTreeNode> m_nodes;
};

// A path with exactly one trailing "\"; empty stays "\" (the root, which names no tag).
std::u16string CurrentItemPath(std::u16string_view path);
