/*
 * Brings a deposit's sidecar to where the deposit went, by a rename, by a copy or by writing one
 * handed in. Each entry point derives the sidecar names from the deposit paths, returns early when
 * there is nothing to carry, checks that the new name may be taken, and only then writes. A copy
 * leaves the old sidecar in place; the result tells the caller whether it has to stay.
 */
#include "app/deposits/SidecarCarry.h"

#include <memory>
#include <vector>

#include "app/deposits/DepositDelete.h"
#include "app/helpers/SidecarName.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/base/DepositPath.h"
#include "engine/tree/FolderTree.h"
#include "engine/fs/ItemName.h"

namespace {

// A missing node and a folder both count as no deposit, so a folder bearing a sidecar's name is
// not carried.
bool IsDeposit(ArchiveFileSystem& fs, const std::u16string& path) {
  const FolderItemNode* node = FindNode(fs.root.get(), path);
  return node && node->kind != kFolderKind;
}

// A sidecar's bytes and details at `to`; an existing one there is replaced.
bool WriteSidecar(ArchiveFileSystem& fs, const std::u16string& to, DepositInfo info) {
  // `info` is a copy, so the caller's path and name stay as they were.
  info.path = to;
  info.name = FileNamePart(to);
  // The details are set only once the bytes are written; both must succeed.
  return WriteDeposit(fs, to, info) && fs.SetItemDetail(to, info);
}

// The new place `now` beside the deposit written at `to` may take a sidecar: it holds none, or only the one of
// the deposit this write replaced, and that one's alone.
bool MayTakeSidecar(ArchiveFileSystem& fs, const std::u16string& now, const std::u16string& to, bool replaced) {
  // A folder at the new name rules the sidecar out, whatever `replaced` says.
  if (fs.FolderExists(now)) return false;
  return !fs.Exists(now, CDepositPath::kModeAbsolute) || (replaced && !SidecarStaysBehind(fs, now, {to}));
}

// The old sidecar's bytes and details under the new name; an existing one there is replaced.
bool CopySidecar(ArchiveFileSystem& fs, const std::u16string& from, const std::u16string& to) {
  std::vector<uint8_t> bytes;
  const std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(from);
  // A byte count that differs from the record's size is taken as a failed read, and nothing is
  // written.
  if (!record || fs.ReadDeposit(from, bytes) != record->Size()) return false;
  DepositInfo info;
  // `info` points into `bytes` and `record`, so both must live until WriteSidecar has returned.
  info.data = bytes.data();
  info.size = bytes.size();
  info.attributes = record->Attributes();
  info.typeName = record->TypeName();
  info.creation = record->CreationTime();
  info.lastWrite = record->LastWriteTime();
  info.lastAccess = record->LastAccessTime();
  info.icon = record->icon.empty() ? nullptr : record->icon.data();
  info.iconLength = record->IconLength();
  info.thumbnail = record->thumbnail.empty() ? nullptr : record->thumbnail.data();
  info.thumbnailLength = record->ThumbnailLength();
  return WriteSidecar(fs, to, info);
}

}  // namespace

SidecarCarry RenameSidecarAlong(ArchiveFileSystem& fs, const std::u16string& from, const std::u16string& to) {
  const std::u16string old = MakeSidecarName(from), now = MakeSidecarName(to);
  // Equal `old` and `now` mean the deposit keeps its sidecar; `old` equal to `from` means the
  // deposit itself bears the sidecar name. Case makes no difference in either test.
  if (CompareNoCase(old, now) == 0 || CompareNoCase(old, from) == 0 || !IsDeposit(fs, old)) return SidecarCarry::kNone;
  // Unlike a move, a rename replaces nothing: whatever holds the new name leaves the old sidecar
  // where it is.
  if (fs.FolderExists(now) || fs.Exists(now, CDepositPath::kModeAbsolute)) return SidecarCarry::kKept;
  if (SidecarStaysBehind(fs, old, {})) return CopySidecar(fs, old, now) ? SidecarCarry::kCopied : SidecarCarry::kKept;
  const std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(old);
  // The record's icon and thumbnail go along with the new name; without a record the entry is
  // still renamed, with neither.
  const bool renamed = record ? fs.RenameEntry(old, FileNamePart(now), record->icon.data(), record->IconLength(),
                                               record->thumbnail.data(), record->ThumbnailLength())
                              : fs.RenameEntry(old, FileNamePart(now), nullptr, 0, nullptr, 0);
  return renamed ? SidecarCarry::kCarried : SidecarCarry::kKept;
}

SidecarCarry CopySidecarAlong(ArchiveFileSystem& fs, const std::u16string& from, const std::u16string& to,
                              bool replaced, const std::set<std::u16string, NoCaseLess>& moving) {
  const std::u16string old = MakeSidecarName(from), now = MakeSidecarName(to);
  // A sidecar that is moved itself (selected, or inside a moved folder) needs no carrying.
  if (CompareNoCase(old, now) == 0 || CompareNoCase(old, from) == 0 || moving.count(old) || !IsDeposit(fs, old))
    return SidecarCarry::kNone;
  // The check must come first, as CopySidecar replaces a deposit already at `now`.
  if (!MayTakeSidecar(fs, now, to, replaced) || !CopySidecar(fs, old, now)) return SidecarCarry::kKept;
  return SidecarStaysBehind(fs, old, moving) ? SidecarCarry::kCopied : SidecarCarry::kCarried;
}

SidecarCarry PlaceSidecarAlong(ArchiveFileSystem& fs, const std::u16string& to, bool replaced,
                               const DepositInfo& sidecar) {
  const std::u16string now = MakeSidecarName(to);
  // `to` must already be a deposit in the archive, so the caller writes it before its sidecar.
  if (CompareNoCase(now, to) == 0 || !IsDeposit(fs, to)) return SidecarCarry::kNone;
  return MayTakeSidecar(fs, now, to, replaced) && WriteSidecar(fs, now, sidecar) ? SidecarCarry::kCarried
                                                                                 : SidecarCarry::kKept;
}
