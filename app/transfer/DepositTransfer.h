#pragma once
// The deposits and folders a copy, cut or drag gives: the list its blocks describe, the two descriptor blocks and
// the tag and category item block (made at once) and the contents (made only when a target asks for them).
#include "app/transfer/TransferError.h"
#include "engine/details/ItemDetails.h"

#include <cstdint>
#include <string>
#include <vector>

class ArchiveFileSystem;

struct DepositTransferItem {
  std::u16string path;
  ItemDetailRecord record;  // fixed part only; an item without details gets its name, size, attributes and times
                            // from its entry
  bool isFolder = false;
};

struct DepositTransferList {
  std::vector<DepositTransferItem> items;  // selected items, each folder followed by everything below it
  std::vector<std::u16string> selected;    // the selected paths that made it into the list
};

// A selected path that names nothing is left out; an item without details stays in, described from its entry;
// the root and the reserved deposits are never given, and the folder mark comes from the tree, whatever a
// record says.
DepositTransferList CollectDepositTransfer(ArchiveFileSystem& fs, const std::vector<std::u16string>& selection);
// What a copy of the root gives in its place: the folders and deposits directly in it, in name order, the
// archive's own deposits left out.
std::vector<std::u16string> RootEntryPaths(ArchiveFileSystem& fs);

struct DepositDescriptorBlocks {
  std::vector<uint8_t> program;  // "CFCFX_FILEDESCRIPTOR"
  std::vector<uint8_t> shell;    // "FileGroupDescriptorW"
};

// Names relative to `sourceFolder` (no trailing separator, "" for the root). kTooLong when a name does not
// fit its field: the whole transfer is refused.
TransferError MakeDepositDescriptorBlocks(const DepositTransferList& list, std::u16string_view sourceFolder,
                                          DepositDescriptorBlocks& out);

// The "CFTAG_FILEDESCRIPTOR" and "CFCAT_FILEDESCRIPTOR" block of a deposit copy: the deposits (not folders)
// directly in `sourceFolder`, named by their full paths, under `selectionId`. kTooLong when a path does not
// fit; an empty `out` when no such deposit is in the list.
TransferError MakeDepositItemBlock(const DepositTransferList& list, std::u16string_view sourceFolder,
                                   std::u16string_view selectionId, std::vector<uint8_t>& out);

// The contents of every item in list order, back to back: the program's own format gives each item (a folder
// as a one-byte stream with its record), the shell's the deposits' bytes alone. False when an item has vanished
// or its content cannot be read whole: a target must never get an empty stand-in for a deposit it may then take
// as moved.
bool RenderDepositContents(ArchiveFileSystem& fs, const DepositTransferList& list, std::vector<uint8_t>& out);
bool RenderShellContents(ArchiveFileSystem& fs, const DepositTransferList& list, std::vector<uint8_t>& out);
// The size of the deposit at `path` as its entry says; false when there is no deposit there.
bool DepositDataSize(ArchiveFileSystem& fs, std::u16string_view path, uint64_t& size);
// One deposit's bytes, read whole; false when it is gone or shorter than its entry says.
bool ReadWholeDeposit(ArchiveFileSystem& fs, std::u16string_view path, std::vector<uint8_t>& out);
