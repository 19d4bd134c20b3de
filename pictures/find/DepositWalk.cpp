/*
 * Goes through the tree depth first on an explicit stack instead of by recursion. Each frame holds
 * one folder's sorted children and its place among them, and the frames share one path buffer.
 * They point into the tree, so it must not change during a walk.
 */
#include "pictures/find/DepositWalk.h"

#include <utility>
#include <vector>

#include "pictures/find/PathOrder.h"

namespace {

struct Frame {
  const KoFolder* folder;
  size_t pathLength;  // of the folder's path with its trailing "\"
  // Keyed as the listing keys them, in full-path order.
  std::vector<std::pair<const std::u16string*, const FolderItemNode*>> children;
  size_t next = 0;
};

Frame Enter(const KoFolder* folder, size_t pathLength) {
  Frame frame{folder, pathLength, {}, 0};
  frame.children.reserve(folder->children.size());
  for (const auto& [name, child] : folder->children) frame.children.emplace_back(&name, child.get());
  using Child = std::pair<const std::u16string*, const FolderItemNode*>;
  SortSiblingPaths(
      frame.children, [](const Child& c) -> std::u16string_view { return *c.first; },
      [](const Child& c) { return c.second->kind == kFolderKind; });
  return frame;
}

}  // namespace

bool WalkDeposits(const KoFolder* root, const DepositWalkHooks& hooks) {
  if (!root) return false;
  std::u16string path = u"\\";
  std::vector<Frame> stack;
  stack.push_back(Enter(root, path.size()));
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.children.size()) {
      if (hooks.leave) hooks.leave(*frame.folder);
      stack.pop_back();
      continue;
    }
    const auto [name, child] = frame.children[frame.next++];
    // Cuts off what the previous child left: back in "\a\" (length 3), "\a\x.txt" shrinks to "\a\"
    // before the next name.
    path.resize(frame.pathLength);
    path += *name;
    if (const KoFolder* sub = AsFolder(child)) {
      path += u'\\';
      const size_t length = path.size();
      stack.push_back(Enter(sub, length));  // `frame` is not used past this point
      continue;
    }
    // A stop returns at once, without calling `leave` for the folders still on the stack.
    if (hooks.visit && !hooks.visit({path, frame.pathLength, child->entries, *frame.folder})) return false;
  }
  return true;
}
