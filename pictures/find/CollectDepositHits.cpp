/*
 * Answers a find by scope: tags and categories are searched in the global tag store and category
 * tree, and every other scope goes to the walk over paths and contents. Both collectors share one
 * matcher and one outcome, and test the cancel flag before each item, so a cancelled search
 * returns the hits gathered so far.
 */
#include <utility>
#include <vector>

#include "app/helpers/MediaKinds.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "pictures/find/ContentWalk.h"
#include "pictures/find/FindCollectors.h"
#include "pictures/find/PathOrder.h"

namespace {

bool Cancelled(const std::atomic<bool>& cancel, FindOutcome& outcome) {
  if (!cancel.load(std::memory_order_relaxed)) return false;
  outcome.cancelled = true;
  return true;
}

void CollectTags(const CTextMatcher& matcher, const std::atomic<bool>& cancel, FindOutcome& outcome) {
  for (const Tag& tag : g_tagStore.tags) {
    for (const TagItem& item : tag.items) {
      if (Cancelled(cancel, outcome)) return;
      ++outcome.examined;
      // Only the deposit's name is matched here, not its folder or the tag, and a special deposit
      // still counts as examined.
      if (IsSpecialDeposit(item.depositName) || !matcher.Matches(item.depositName)) continue;
      outcome.hits.push_back({item.folderPath, item.depositName, u"TAG: \\" + tag.name + u"\\" + item.depositName});
    }
  }
}

// The category tree in place, references in the order of their category paths.
void CollectCategories(const CTextMatcher& matcher, const std::atomic<bool>& cancel, FindOutcome& outcome) {
  // Without a tree the search reports failure, so that it is not mistaken for one that found
  // nothing.
  if (!g_categoryRoot) {
    outcome.failed = true;
    return;
  }
  using Child = std::pair<const std::u16string*, const CategoryItemNode*>;
  struct Frame {
    size_t pathLength;  // of the category's path with its trailing "\"
    std::vector<Child> children;
    size_t next = 0;
  };
  auto enter = [](const Category& category, size_t pathLength) {
    Frame frame{pathLength, {}, 0};
    frame.children.reserve(category.children.size());
    for (const auto& [key, node] : category.children) frame.children.emplace_back(&key, node);
    SortSiblingPaths(
        frame.children, [](const Child& c) -> std::u16string_view { return *c.first; },
        [](const Child& c) { return c.second->kind == kCategoryKind; });
    return frame;
  };
  std::u16string path = u"\\";
  std::vector<Frame> stack;
  stack.push_back(enter(*g_categoryRoot, path.size()));
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.children.size()) {
      stack.pop_back();
      continue;
    }
    // The index advances before the descent, so the walk resumes at the next sibling once the
    // child's frame is popped. The push_back below may reallocate the stack, so `frame` must not
    // be used after it.
    const auto [key, node] = frame.children[frame.next++];
    // One string serves the whole walk: cutting it back to "\Trips\" (length 7) drops the previous
    // sibling's name and anything below it.
    path.resize(frame.pathLength);
    path += *key;
    if (node->kind == kCategoryKind) {
      path += u'\\';
      const size_t length = path.size();
      stack.push_back(enter(static_cast<const Category&>(*node), length));
      continue;
    }
    if (Cancelled(cancel, outcome)) return;
    ++outcome.examined;
    // The whole category path is matched, so a text in a category's name can hit the references
    // beneath it.
    if (IsSpecialDeposit(*key) || !matcher.Matches(path)) continue;
    const auto& reference = static_cast<const CategoryDeposit&>(*node);
    outcome.hits.push_back({WithTrailingSeparator(reference.folderPath), reference.name, u"CATEGORY: " + path});
  }
}

}  // namespace

FindOutcome CollectDepositHits(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel) {
  if (query.scope != kFindScopeTags && query.scope != kFindScopeCategories)
    return WalkPathsAndContents(fs, query, cancel, {});
  FindOutcome outcome;
  if (query.text.empty()) return outcome;
  const CTextMatcher matcher(query.text, query.options);
  if (query.scope == kFindScopeTags)
    CollectTags(matcher, cancel, outcome);
  else
    CollectCategories(matcher, cancel, outcome);
  // Read last, because the count grows as the matcher works.
  outcome.limitHits = matcher.LimitHits();
  return outcome;
}
