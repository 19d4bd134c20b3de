/*
 * Turns a selection of tag or category items into a transfer that the clipboard or a drag offers.
 * Both routes go through MakeItemSource, which creates the Transfer, asks the request for its
 * descriptor blocks under that transfer's nonce, and registers the finished source with the
 * editing host. The category functions only fill an ItemCopyRequest and pass it to the general
 * ones. Nothing is removed by the call that starts a cut or drag: removal hangs on the completion
 * callback set on the transfer.
 */
#include "browsers/tags/views/ItemCopy.h"

#include <wx/clipbrd.h>
#include <wx/dnd.h>

#include "app/editing/DepositEditing.h"
#include "app/shell/ShellContext.h"
#include "app/tags/CategoryEdits.h"
#include "app/transfer/TransferFormats.h"
#include "app/transfer/TransferSource.h"
#include "app/transfer/wx/TransferDataObject.h"
#include "engine/fs/ArchiveFileSystem.h"

namespace {

// A failed encoding comes back as an empty vector, with partial bytes dropped, so the caller has
// one test for failure.
std::vector<uint8_t> Encoded(const ItemDescriptorBlock& block)
{
    std::vector<uint8_t> bytes;
    if (EncodeItemDescriptorBlock(block, bytes) != TransferError::kNone) bytes.clear();
    return bytes;
}

// Gives null when no archive is open, no paths were given or either block fails to encode. An
// `effect` of 0 offers no preferred drop effect.
std::shared_ptr<TransferSource> MakeItemSource(ShellContext& app, const ItemCopyRequest& request, uint32_t effect)
{
    if (!app.IsArchiveOpen() || request.paths.empty()) return nullptr;
    auto transfer = std::make_shared<Transfer>(request.kind, request.source, app.GetArchive().archivePath,
                                               request.sourcePath, request.paths, effect);
    if (request.removeMoved) {
        // Copied out because the completion can run long after `request`, a reference to the
        // caller's object, is gone.
        auto remove = request.removeMoved;
        transfer->SetCompletion([remove](const Transfer& done) { remove(done.MovedItems()); });
    }
    // Item transfers never touch the archive: the blocks are all they give.
    auto source = std::make_shared<TransferSource>(
        transfer, [](const Transfer&, const std::function<void(ArchiveFileSystem&)>&) { return false; }, std::string());
    // The transfer has to exist first: its nonce is written into both blocks.
    const ItemTransferBlocks blocks = request.blocks(transfer->NonceText());
    std::vector<uint8_t> tagBytes = Encoded(blocks.tagBlock), categoryBytes = Encoded(blocks.categoryBlock);
    if (tagBytes.empty() || categoryBytes.empty()) return nullptr;
    source->OfferBlock(kFormatTagDescriptor, std::move(tagBytes));
    source->OfferBlock(kFormatCategoryDescriptor, std::move(categoryBytes));
    source->OfferBlock(kFormatTransferIdentity, EncodeTransferIdentity(transfer->Nonce()));
    if (effect != 0) {
        const auto bytes = EncodeDropEffect(effect);
        source->OfferBlock(kFormatPreferredDropEffect, {bytes.begin(), bytes.end()});
    }
    // Comes last, so a block that cannot be encoded leaves the host's live source as it was.
    app.Editing().Host().Begin(source);
    return source;
}

}  // namespace

bool CopyItemsToClipboard(ShellContext& app, const ItemCopyRequest& request, bool cut)
{
    std::shared_ptr<TransferSource> source = MakeItemSource(app, request, cut ? kDropEffectMove : kDropEffectCopy);
    if (!source) return false;
    wxClipboardLocker locker;
    if (!locker) return false;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    if (!wxTheClipboard->SetData(new TransferDataObject(source))) return false;
    CClipboardWatch::ThisProgramOffers(source->Formats());
    return true;
}

void DragItems(ShellContext& app, wxWindow* from, const ItemCopyRequest& request)
{
    std::shared_ptr<TransferSource> source = MakeItemSource(app, request, 0);
    if (!source) return;
    TransferDataObject data(source);
    wxDropSource drop(data, from);
    // Blocks until the drag ends, which is why `data` and `drop` can live on the stack.
    drop.DoDragDrop(wxDrag_AllowMove);
}

namespace {

ItemCopyRequest CategoryRequest(ClipboardSourceKind source, const std::u16string& sourceCategory,
                                const std::vector<std::u16string>& paths, bool removeOnMove)
{
    ItemCopyRequest request;
    request.kind = TransferItemKind::kCategoryItems;
    request.source = source;
    request.sourcePath = sourceCategory;
    request.paths = paths;
    // Both callbacks capture `paths` by value, since they are called after this function has
    // returned.
    request.blocks = [paths](const std::u16string& nonce) { return CategoryItemTransferBlocks(paths, nonce); };
    if (removeOnMove)
        request.removeMoved = [paths](const std::vector<std::u16string>& moved) {
            RemoveCategoryItems(MovedCategoryItems(paths, moved));
        };
    return request;
}

}  // namespace

bool CopyCategoryItems(ShellContext& app, ClipboardSourceKind source, const std::u16string& sourceCategory,
                       const std::vector<std::u16string>& paths, bool cut)
{
    return CopyItemsToClipboard(app, CategoryRequest(source, sourceCategory, paths, cut), cut);
}

void DragCategoryItems(ShellContext& app, wxWindow* from, ClipboardSourceKind source, const std::u16string& sourceCategory,
                       const std::vector<std::u16string>& paths)
{
    // A drag moves only when the target reports that it took everything.
    DragItems(app, from, CategoryRequest(source, sourceCategory, paths, true));
}
