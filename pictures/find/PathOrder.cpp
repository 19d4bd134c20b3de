#include "pictures/find/PathOrder.h"

#include "engine/base/WideString.h"

int CompareSiblingPaths(std::u16string_view a, bool aBranch, std::u16string_view b, bool bBranch) {
  const size_t n = std::min(a.size(), b.size());
  if (const int common = CompareNoCase(a.substr(0, n), b.substr(0, n))) return common;
  // One name is a prefix of the other: what follows it in the full path decides (-1: the path ends there).
  auto next = [n](std::u16string_view name, bool branch) -> int {
    if (name.size() > n) return LowerUnit(name[n]);
    return branch ? u'\\' : -1;
  };
  const int x = next(a, aBranch), y = next(b, bBranch);
  if (x != y) return x < y ? -1 : 1;
  return 0;
}
