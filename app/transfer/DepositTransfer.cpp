/*
 * Turns a selection of archive paths into what a copy, cut or drag offers, and renders the bytes
 * when they are asked for. CollectDepositTransfer flattens the selection into one list, and the
 * descriptor blocks, the item block and both kinds of contents then walk that list in the same
 * order. A receiver depends on this order to match a descriptor to its bytes. Contents are read
 * from the archive again at render time, so rendering can fail for an item that was listed
 * earlier.
 */
#include "app/transfer/DepositTransfer.h"

#include "app/transfer/DepositContents.h"
#include "app/transfer/FileDescriptor.h"
#include "app/transfer/ItemDescriptorBlock.h"
#include "app/transfer/TransferFormats.h"
#include "engine/base/DepositPath.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ItemName.h"
#include "engine/tree/DirectoryRecords.h"
#include "engine/tree/FolderTree.h"

#include <memory>

namespace {

// The record's fixed part (both buffers stay empty, their lengths stay); an item without details is described
// from its entry, so that the paste still gets its kind, size and times.
ItemDetailRecord FixedPart(ArchiveFileSystem& fs, const std::u16string& path, const ItemDetailRecord* record) {
  ItemDetailRecord out;
  if (record != nullptr) {
    // Only the image is taken over; RenderDepositContents fetches the full record again when the
    // buffers are needed.
    out.image = record->image;
  } else if (DirectoryEntrySet entry; GetEntryByPath(fs.root.get(), path, entry)) {
    out.SetName(path.substr(path.rfind(u'\\') + 1));
    out.SetSize(entry.Size());
    out.SetAttributes(entry.Attributes());
    out.SetCreationTime(entry.main.CreationTime());
    out.SetLastWriteTime(entry.main.LastWriteTime());
    out.SetLastAccessTime(entry.main.LastAccessTime());
  }
  return out;
}

// The part after the last separator: "\Trip\beach.jpg" gives "beach.jpg". Without a separator,
// npos + 1 wraps to 0 and the whole path comes back.
std::u16string Leaf(std::u16string_view path) { return std::u16string(path.substr(path.rfind(u'\\') + 1)); }

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

}  // namespace

DepositTransferList CollectDepositTransfer(ArchiveFileSystem& fs, const std::vector<std::u16string>& selection) {
  DepositTransferList list;
  // Appends one item and returns whether it is a folder, which decides below whether to descend
  // into it.
  auto add = [&](const std::u16string& path, const ItemDetailRecord* record) {
    DepositTransferItem item{path, FixedPart(fs, path, record), fs.FolderExists(path)};
    const uint8_t attributes = item.record.Attributes();
    // The bit is forced both ways, so a stored record that disagrees with the tree cannot make a
    // receiver treat a folder as a deposit.
    item.record.SetAttributes(item.isFolder ? attributes | kFolderAttribute : attributes & ~kFolderAttribute);
    list.items.push_back(std::move(item));
    return list.items.back().isFolder;
  };
  for (const std::u16string& path : selection) {
    if (ArchiveFileSystem::IsRootPath(path) || path.empty() || IsReservedItemName(Leaf(path))) continue;
    if (!fs.FolderExists(path) && !fs.Exists(path, CDepositPath::kModeAbsolute)) continue;
    list.selected.push_back(path);
    if (!add(path, fs.GetItemDetail(path).get())) continue;
    std::vector<std::u16string> below;
    std::vector<std::unique_ptr<ItemDetailRecord>> records;
    // The two vectors run in parallel, record i belonging to path i; for a null record FixedPart
    // falls back to the directory entry.
    fs.CollectDepositPaths(path, below, records);
    for (size_t i = 0; i < below.size(); ++i) {
      if (!IsReservedItemName(Leaf(below[i]))) add(below[i], records[i].get());
    }
  }
  return list;
}

std::vector<std::u16string> RootEntryPaths(ArchiveFileSystem& fs) {
  std::vector<std::u16string> folders, paths;
  // Listing the root first brings a tree marked stale up to date.
  if (!fs.ListFolderNames(u"\\", folders) || !fs.root) return paths;
  for (const auto& [name, child] : fs.root->children) {
    if (!IsReservedItemName(name)) paths.push_back(u"\\" + name);
  }
  return paths;
}

TransferError MakeDepositDescriptorBlocks(const DepositTransferList& list, std::u16string_view sourceFolder,
                                          DepositDescriptorBlocks& out) {
  // Both blocks get one descriptor per list item, folders included, so index i means the same item
  // in either block and in the list.
  std::vector<FileDescriptor> program, shell;
  for (const DepositTransferItem& item : list.items) {
    const std::u16string name = RelativeTransferName(sourceFolder, item.path);
    program.push_back(ProgramDepositDescriptor(item.record, name));
    shell.push_back(ShellDepositDescriptor(item.record, name));
  }
  if (TransferError e = EncodeFileGroupDescriptor(program, out.program); e != TransferError::kNone) return e;
  return EncodeFileGroupDescriptor(shell, out.shell);
}

TransferError MakeDepositItemBlock(const DepositTransferList& list, std::u16string_view sourceFolder,
                                   std::u16string_view selectionId, std::vector<uint8_t>& out) {
  out.clear();
  ItemDescriptorBlock block;
  block.selectionId = selectionId;
  for (const DepositTransferItem& item : list.items) {
    // The parent is the path up to its last separator: "\Trip\beach.jpg" gives "\Trip", and
    // "\beach.jpg" gives "", which is how the root is passed. Deposits deeper down are skipped.
    if (item.isFolder || std::u16string_view(item.path).substr(0, item.path.rfind(u'\\')) != sourceFolder) continue;
    block.items.push_back(ItemDescriptor(item.record.Attributes(), item.path));
  }
  if (block.items.empty()) return TransferError::kNone;
  return EncodeItemDescriptorBlock(block, out);
}

// `size` is written only on success, so a caller must check the result before using it.
bool DepositDataSize(ArchiveFileSystem& fs, std::u16string_view path, uint64_t& size) {
  DirectoryEntrySet entry;
  if (!fs.Exists(path, CDepositPath::kModeAbsolute) || !GetEntryByPath(fs.root.get(), path, entry) ||
      entry.IsFolder()) {
    return false;
  }
  size = entry.Size();
  return true;
}

// On failure `out` may hold a partial read and must not be used.
bool ReadWholeDeposit(ArchiveFileSystem& fs, std::u16string_view path, std::vector<uint8_t>& out) {
  out.clear();
  DirectoryEntrySet entry;
  if (!fs.Exists(path, CDepositPath::kModeAbsolute) || !GetEntryByPath(fs.root.get(), path, entry)) return false;
  // ReadDeposit gives 0 for an empty deposit and for an unreadable one alike; the entry's size tells them apart.
  return fs.ReadDeposit(path, out) == entry.Size() && out.size() == entry.Size();
}

bool RenderDepositContents(ArchiveFileSystem& fs, const DepositTransferList& list, std::vector<uint8_t>& out) {
  out.clear();
  std::vector<uint8_t> data;
  for (const DepositTransferItem& item : list.items) {
    // The list keeps only the fixed part of each record, so the complete one is fetched here; an
    // item without details is encoded with an empty record.
    std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(item.path);
    ItemDetailRecord empty;
    if (item.isFolder) {
      if (!fs.FolderExists(item.path)) return false;
      // A folder still takes a place in the stream, because the receiver splits it by item count
      // and would otherwise shift every later item.
      Append(out, EncodeDepositContents(record ? *record : empty, OneByteStream(), true));
      continue;
    }
    if (!ReadWholeDeposit(fs, item.path, data)) return false;
    Append(out, EncodeDepositContents(record ? *record : empty, data));
  }
  return true;
}

// Nothing marks the borders between deposits here: a receiver cuts the bytes by the sizes in the
// shell descriptors, so one short deposit would spoil all that follow. That is why a failed read
// ends the whole rendering.
bool RenderShellContents(ArchiveFileSystem& fs, const DepositTransferList& list, std::vector<uint8_t>& out) {
  out.clear();
  std::vector<uint8_t> data;
  for (const DepositTransferItem& item : list.items) {
    if (item.isFolder) {
      if (!fs.FolderExists(item.path)) return false;
      continue;
    }
    if (!ReadWholeDeposit(fs, item.path, data)) return false;
    Append(out, data);
  }
  return true;
}
