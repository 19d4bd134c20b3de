// Copy, cut and drag of tag items and category items: one transfer whose two descriptor blocks carry its nonce.
// A cut's sources go only when a paste reports that every item arrived.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/tags/ItemTransferBlocks.h"
#include "app/transfer/Transfer.h"

class ShellContext;
class wxWindow;

struct ItemCopyRequest {
    TransferItemKind kind = TransferItemKind::kTagItems;
    ClipboardSourceKind source = kSourceTagItemList;
    std::u16string sourcePath;  // the tag or category the items were taken from
    std::vector<std::u16string> paths;
    // Makes the blocks under the transfer's nonce.
    std::function<ItemTransferBlocks(const std::u16string& nonce)> blocks;
    // Removes the sources of a completed move that the paste really moved, named as their blocks name them
    // (runs on the thread that reported the paste).
    std::function<void(const std::vector<std::u16string>& moved)> removeMoved;
};

// On the clipboard as a copy or, with `cut`, as a move.
bool CopyItemsToClipboard(ShellContext& app, const ItemCopyRequest& request, bool cut);
// Drags them from `from`; returns when the drag has ended.
void DragItems(ShellContext& app, wxWindow* from, const ItemCopyRequest& request);

// Category paths (sub-categories or references) taken from `sourceCategory`; a cut removes them after the paste.
bool CopyCategoryItems(ShellContext& app, ClipboardSourceKind source, const std::u16string& sourceCategory,
                       const std::vector<std::u16string>& paths, bool cut);
void DragCategoryItems(ShellContext& app, wxWindow* from, ClipboardSourceKind source, const std::u16string& sourceCategory,
                       const std::vector<std::u16string>& paths);
