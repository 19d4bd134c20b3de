/*
 * Holds the folders in one flat vector whose nodes refer to each other by index, with a map from
 * path to index beside it. Rebuild fills both from the archive through Add, sorts the top level
 * and then looks up the current folder. Find normalises the path it is given, so stored paths must
 * already have that form.
 */
#include "browsers/models/FolderTreeModel.h"

#include <algorithm>

#include "browsers/models/NameCollation.h"
#include "engine/fs/ArchiveFileSystem.h"

std::u16string NormalFolderPath(std::u16string_view path) {
  size_t end = path.size();
  while (end > 0 && (path[end - 1] == u'\\' || path[end - 1] == u'/')) --end;
  std::u16string out(path.substr(0, end));
  out.push_back(u'\\');
  return out;
}

void FolderTreeModel::Clear() {
  m_nodes.clear();
  m_byPath.clear();
  m_current = -1;
}

int FolderTreeModel::Add(std::u16string label, std::u16string path, int parent) {
  const int index = int(m_nodes.size());
  m_byPath[path] = index;
  // The map took its copy of the path above, before the move here. Growing the vector can relocate
  // the nodes, so hold indexes, not references, across Add.
  m_nodes.push_back({std::move(label), std::move(path), parent, {}});
  if (parent >= 0) m_nodes[size_t(parent)].children.push_back(index);
  return index;
}

void FolderTreeModel::Rebuild(ArchiveFileSystem* fs) {
  Clear();
  if (!fs || !fs->IsOpen()) return;
  Add(u"\\", u"\\", -1);
  // Level by level: all children of a folder are known before any of them is listed, and a folder is listed
  // once, so a damaged tree cannot make this loop.
  std::vector<std::u16string> names;
  // The size is read again on each pass because Add extends the vector being walked.
  for (size_t next = 0; next < m_nodes.size(); ++next) {
    m_nodes[next].damaged = fs->FolderListingDamaged(m_nodes[next].path);
    if (!fs->ListFolderNames(m_nodes[next].path, names)) continue;
    for (std::u16string& name : names) {
      std::u16string path = m_nodes[next].path + name + u'\\';
      if (m_byPath.count(path)) continue;
      Add(std::move(name), std::move(path), int(next));
    }
  }
  // Just the child indexes are reordered; the nodes stay put, so parents and map entries remain
  // valid.
  std::vector<int>& top = m_nodes[0].children;
  std::stable_sort(top.begin(), top.end(), [this](int a, int b) {
    return CompareNamesCollated(m_nodes[size_t(a)].label, m_nodes[size_t(b)].label) < 0;
  });
  SetCurrent(fs->currentFolder);
}

int FolderTreeModel::Find(std::u16string_view path) const {
  auto found = m_byPath.find(NormalFolderPath(path));
  return found == m_byPath.end() ? -1 : found->second;
}

int FolderTreeModel::SetCurrent(std::u16string_view path) {
  m_current = Find(path);
  return m_current;
}
