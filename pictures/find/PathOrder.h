#pragma once
// The archive's order of full paths (CompareNoCase of "\a\b\c") without building the paths: siblings compare
// by name, a folder (or category) as if its name ended in "\", since its contents follow it that way. So a
// walk that visits siblings in this order and each folder's contents at its place lists the entries in the
// order of their full paths: "\a b.txt" before "\a\x.txt".
#include <algorithm>
#include <string_view>
#include <vector>

// Negative, zero or positive as a's full path sorts before, with or after b's (both children of one parent).
int CompareSiblingPaths(std::u16string_view a, bool aBranch, std::u16string_view b, bool bBranch);

// Sorts the siblings (already in name order, so mostly left as they are) into full-path order.
template <class Node, class NameOf, class IsBranch>
void SortSiblingPaths(std::vector<Node>& siblings, NameOf nameOf, IsBranch isBranch) {
  auto less = [&](const Node& a, const Node& b) {
    return CompareSiblingPaths(nameOf(a), isBranch(a), nameOf(b), isBranch(b)) < 0;
  };
  if (!std::is_sorted(siblings.begin(), siblings.end(), less)) std::stable_sort(siblings.begin(), siblings.end(), less);
}
