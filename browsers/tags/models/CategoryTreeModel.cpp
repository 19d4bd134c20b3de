/*
 * Flattens the category tree into an indexed list of nodes, breadth first, and keeps a map from
 * lower-cased path to index for lookups. Rebuild empties both and fills them together, so an index
 * taken earlier must not be used after it.
 */
#include "browsers/tags/models/CategoryTreeModel.h"

#include <algorithm>

#include "browsers/models/NameCollation.h"
#include "engine/base/WideString.h"
#include "engine/labels/CategoryTree.h"

void CategoryTreeModel::Rebuild() {
  m_nodes.clear();
  m_byLowerPath.clear();
  if (g_categoryRoot == nullptr) return;
  std::vector<const Category*> categories{g_categoryRoot};
  m_nodes.push_back({u"\\", u"\\", -1, {}});
  m_byLowerPath.emplace(u"\\", 0);
  // Level by level, deepest nesting bounded by the tree itself.
  for (size_t next = 0; next < m_nodes.size(); ++next) {
    for (const auto& [key, node] : categories[next]->children) {
      if (node->kind != kCategoryKind) continue;
      const int index = int(m_nodes.size());
      // `m_nodes` and `categories` grow in step, so `categories[next]` is the source of
      // `m_nodes[next]`. Key "B" under "\A\" gets the path "\A\B\".
      m_nodes.push_back({key, m_nodes[next].path + key + u'\\', int(next), {}});
      m_nodes[next].children.push_back(index);
      m_byLowerPath.emplace(ToLower(m_nodes.back().path), index);
      categories.push_back(static_cast<const Category*>(node));
    }
  }
  // Only the root's list of indices is reordered; the nodes stay put, so the indices in
  // `m_byLowerPath` and in the parent fields remain right.
  std::vector<int>& top = m_nodes[0].children;
  std::stable_sort(top.begin(), top.end(), [this](int a, int b) {
    return CompareNamesCollated(m_nodes[size_t(a)].label, m_nodes[size_t(b)].label) < 0;
  });
}

int CategoryTreeModel::Find(std::u16string_view path) const {
  auto found = m_byLowerPath.find(ToLower(NormalFolderPath(path)));
  return found == m_byLowerPath.end() ? -1 : found->second;
}
