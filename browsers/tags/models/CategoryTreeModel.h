#pragma once
// The category tree: the root "\" and every sub-category level by level. The root's children stand in the
// user's collation order, deeper levels in the tree's own (case-insensitive) order. References are not nodes.
#include "browsers/models/FolderTreeModel.h"

#include <unordered_map>

class CategoryTreeModel {
 public:
  // Empty when there is no category root.
  void Rebuild();
  bool Empty() const { return m_nodes.empty(); }
  size_t Size() const { return m_nodes.size(); }
  const FolderTreeNode& Node(int index) const { return m_nodes[size_t(index)]; }
  int Root() const { return m_nodes.empty() ? -1 : 0; }
  // Node of a category path in any letter case (trailing separators allowed), or -1.
  int Find(std::u16string_view path) const;

 private:
  std::vector<FolderTreeNode> m_nodes;
  std::unordered_map<std::u16string, int> m_byLowerPath;
};
