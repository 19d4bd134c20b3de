/*
 * Builds a two-level tree from the tag store, with the root at index 0 and the tags as its
 * children. Rebuild renumbers the nodes, so indices do not outlive it.
 */
#include "browsers/tags/models/TagTreeModel.h"

#include <algorithm>

#include "browsers/models/NameCollation.h"
#include "engine/labels/TagStore.h"

void TagTreeModel::Rebuild(const TagStore& store) {
  m_nodes.clear();
  m_nodes.push_back({u"\\", u"", -1, {}});
  for (const Tag& tag : store.tags) {
    const int index = int(m_nodes.size());
    m_nodes.push_back({tag.name, u"\\" + tag.name + u"\\", 0, {}});
    m_nodes[0].children.push_back(index);
  }
  std::vector<int>& top = m_nodes[0].children;
  // Sorts the child indices alone; the nodes stay in store order, so traversal must follow the
  // root's children.
  std::stable_sort(top.begin(), top.end(), [this](int a, int b) {
    return CompareNamesCollated(m_nodes[size_t(a)].label, m_nodes[size_t(b)].label) < 0;
  });
}

int TagTreeModel::Find(std::u16string_view tagPath) const {
  const std::u16string path = NormalFolderPath(tagPath);
  // Starts at 1, so the root is never a match.
  for (size_t i = 1; i < m_nodes.size(); ++i)
    if (m_nodes[i].path == path) return int(i);
  return -1;
}

std::u16string CurrentItemPath(std::u16string_view path) { return NormalFolderPath(path); }
