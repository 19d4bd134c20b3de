/*
 * Deletes selected deposits and folders once it is known that no tag or category refers to what
 * would go. RemovablePaths filters the selection and gathers the doomed deposits, FindReferenceIn
 * checks them against the global tag store and category tree, and only then does
 * DeleteSelectedDeposits add the sidecars and remove path by path. RemovablePaths also refreshes
 * the tree, so it has to run before the lookups through fs.root that follow it.
 */
#include "app/deposits/DepositDelete.h"

#include <set>

#include "app/deposits/DepositQuestions.h"
#include "app/helpers/SidecarName.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ItemName.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "engine/tree/FolderTree.h"

namespace {

// Every deposit at or below `node`, by full path.
void CollectDeposits(const FolderItemNode* node, const std::u16string& path, std::vector<std::u16string>& out) {
  if (const KoFolder* folder = AsFolder(node)) {
    for (const auto& [name, child] : folder->children) {
      // The deposit named kItemDetailDepositName is skipped at every level, so it neither adds to
      // the progress total nor takes part in the reference check.
      if (CompareNoCase(name, kItemDetailDepositName) != 0) CollectDeposits(child.get(), ChildPath(path, name), out);
    }
  } else if (node) {
    out.push_back(path);
  }
}

// Searches depth first and stops at the first hit. A null category, or one deeper than
// kMaxCategoryDepth, counts as holding no reference, which bounds the recursion.
bool CategoryRefersTo(const Category* category, const std::set<std::u16string, NoCaseLess>& paths, size_t depth) {
  if (!category || depth > kMaxCategoryDepth) return false;
  for (const auto& [key, child] : category->children) {
    // The kind must be tested before either cast: references and subcategories hang in the same
    // child map, and whatever is not a reference is taken for a subcategory.
    if (child->kind == kCategoryDepositKind) {
      const auto* reference = static_cast<const CategoryDeposit*>(child);
      // The two parts are joined as they are, so folderPath has to end in a separator to match a
      // full path.
      if (paths.count(reference->folderPath + reference->name)) return true;
    } else if (CategoryRefersTo(static_cast<const Category*>(child), paths, depth + 1)) {
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// The paths a removal takes (never the root, never the engine's own deposits) and every deposit at or below them.
std::vector<std::u16string> RemovablePaths(ArchiveFileSystem& fs, const std::vector<std::u16string>& selected,
                                           std::vector<std::u16string>& doomed) {
  fs.FolderExists(u"\\");  // brings a stale tree up to date
  std::vector<std::u16string> paths;
  for (const std::u16string& path : selected) {
    if (path.empty() || ArchiveFileSystem::IsRootPath(path) || IsReservedItemName(FileNamePart(path))) continue;
    paths.push_back(path);
    // A folder selected together with a deposit inside it puts that deposit into `doomed` twice;
    // the sets built from the list fold the two.
    CollectDeposits(FindNode(fs.root.get(), path), path, doomed);
  }
  return paths;
}

// Tags are matched in exact case and categories in any case, hence the two sets. Tags are searched
// first, so a deposit that both refer to is reported as kTag.
ReferenceKind FindReferenceIn(const std::vector<std::u16string>& doomed) {
  const std::set<std::u16string> exact(doomed.begin(), doomed.end());
  const std::set<std::u16string, NoCaseLess> anyCase(doomed.begin(), doomed.end());
  for (const Tag& tag : g_tagStore.tags) {
    for (const TagItem& item : tag.items) {
      if (exact.count(item.folderPath + item.depositName)) return ReferenceKind::kTag;
    }
  }
  return CategoryRefersTo(g_categoryRoot, anyCase, 0) ? ReferenceKind::kCategory : ReferenceKind::kNone;
}

// The sidecars that go with the selected deposits: a deposit's XMP sidecar beside it, unless it is selected
// itself, it is to stay (`keep`), or SidecarStaysBehind.
std::vector<std::u16string> SidecarsGoingWith(ArchiveFileSystem& fs, const std::vector<std::u16string>& paths,
                                              const std::set<std::u16string, NoCaseLess>& doomed,
                                              const std::vector<std::u16string>& keep) {
  std::vector<std::u16string> out;
  // Starting from `keep` and adding each find means that a.jpg and a.png, which share one sidecar,
  // yield it once.
  std::set<std::u16string, NoCaseLess> taken(keep.begin(), keep.end());
  for (const std::u16string& path : paths) {
    const FolderItemNode* node = FindNode(fs.root.get(), path);
    if (!node || node->kind == kFolderKind) continue;
    const std::u16string sidecar = MakeSidecarName(path);
    const FolderItemNode* pair = FindNode(fs.root.get(), sidecar);
    if (!pair || pair->kind == kFolderKind || doomed.count(sidecar) || taken.count(sidecar)) continue;
    if (SidecarStaysBehind(fs, sidecar, doomed)) continue;
    taken.insert(sidecar);
    out.push_back(sidecar);
  }
  return out;
}

}  // namespace

bool SidecarStaysBehind(ArchiveFileSystem& fs, const std::u16string& sidecar,
                        const std::set<std::u16string, NoCaseLess>& leaving) {
  const size_t slash = sidecar.rfind(u'\\');
  const std::u16string folder = sidecar.substr(0, slash + 1);
  // For "\x\a.xmp" the folder is "\x\" and loses its trailing separator for the lookup; for
  // "\a.xmp" it is the root "\" and is kept whole.
  if (const KoFolder* parent = AsFolder(FindNode(fs.root.get(), folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder))) {
    for (const auto& [name, child] : parent->children) {
      const std::u16string other = folder + name;
      // Folders have no sidecar, deposits that are leaving no longer need theirs, and the sidecar
      // must not count as its own partner.
      if (child->kind == kFolderKind || leaving.count(other) || CompareNoCase(other, sidecar) == 0) continue;
      if (CompareNoCase(MakeSidecarName(other), sidecar) == 0) return true;
    }
  }
  return FindReferenceIn({sidecar}) != ReferenceKind::kNone;
}

ReferenceKind FindReferenceBelow(ArchiveFileSystem& fs, const std::vector<std::u16string>& selected) {
  std::vector<std::u16string> doomed;
  RemovablePaths(fs, selected, doomed);
  return FindReferenceIn(doomed);
}

bool DeleteSelectedDeposits(ArchiveFileSystem& fs, DepositQuestions& questions,
                            const std::vector<std::u16string>& selected, const std::vector<std::u16string>& keep) {
  if (selected.empty()) return true;
  std::vector<std::u16string> doomed;
  const std::vector<std::u16string> paths = RemovablePaths(fs, selected, doomed);
  switch (FindReferenceIn(doomed)) {
    case ReferenceKind::kTag: questions.Message(kIdsDepositInTag, {}, kStyleExclamation); return false;
    case ReferenceKind::kCategory: questions.Message(kIdsDepositInCategory, {}, kStyleExclamation); return false;
    case ReferenceKind::kNone: break;
  }
  std::set<std::u16string, NoCaseLess> anyCase(doomed.begin(), doomed.end());
  std::vector<std::u16string> removed = paths;
  // SidecarsGoingWith has returned its whole list before the first pass, so the insertions into
  // anyCase do not sway its choice; they only serve the progress total below.
  for (std::u16string& sidecar : SidecarsGoingWith(fs, paths, anyCase, keep)) {
    anyCase.insert(sidecar);
    removed.push_back(std::move(sidecar));
  }

  fs.progressPercent = 0;
  fs.progressDone = 0;
  fs.progressTotal = anyCase.size();  // a deposit selected twice goes once
  std::string failed;
  for (const std::u16string& path : removed) {
    // Looked up afresh for each path, because a node pointer taken before an earlier deletion
    // might no longer be valid.
    const FolderItemNode* node = FindNode(fs.root.get(), path);
    if (!node) continue;  // gone with a folder selected before it
    const bool ok = node->kind == kFolderKind ? fs.DeleteFolder(WithTrailingSeparator(path)) : fs.DeleteDeposit(path);
    // A failure is noted and the loop goes on, so one stubborn path does not keep the others from
    // being deleted.
    if (!ok) failed += PrintableName(Utf16ToUtf8(path)) + "\n";
  }
  if (failed.empty()) return true;
  questions.Message(kIdsDeleteIncomplete, {Utf8ToUtf16(failed)}, kStyleExclamation);
  return false;
}

