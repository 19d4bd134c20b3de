#pragma once
// The folders of the open archive as a tree: the root "\", below it every folder level by level. The root's
// children stand in the user's collation order, deeper levels in the archive's name order. Nodes are found by
// path (one trailing "\", compared exactly) and carry which one is the current folder.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ArchiveFileSystem;

struct FolderTreeNode {
  std::u16string label;  // the folder's name; "\" for the root
  std::u16string path;   // one trailing "\"
  int parent = -1;
  std::vector<int> children;
  bool damaged = false;  // its listing could not be read: its children are unknown, not absent
};

class FolderTreeModel {
 public:
  // The whole tree again; empty when no archive is open. The current node is the archive's current folder.
  void Rebuild(ArchiveFileSystem* fs);
  void Clear();

  bool Empty() const { return m_nodes.empty(); }
  size_t Size() const { return m_nodes.size(); }
  const FolderTreeNode& Node(int index) const { return m_nodes[size_t(index)]; }
  // The root's index, or -1 for an empty tree.
  int Root() const { return m_nodes.empty() ? -1 : 0; }
  // Node of a path with any trailing separators; -1 when none.
  int Find(std::u16string_view path) const;
  // The node shown as current, or -1.
  int Current() const { return m_current; }
  // Makes the node of `path` current (-1 when it has none); the highlighted node of the old one goes.
  int SetCurrent(std::u16string_view path);

 private:
  int Add(std::u16string label, std::u16string path, int parent);

  std::vector<FolderTreeNode> m_nodes;
  std::unordered_map<std::u16string, int> m_byPath;
  int m_current = -1;
};

// A path with its trailing "\" and "/" replaced by exactly one "\"; "" becomes "\".
std::u16string NormalFolderPath(std::u16string_view path);
