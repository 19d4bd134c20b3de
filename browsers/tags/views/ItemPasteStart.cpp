#include "browsers/tags/views/ItemPasteStart.h"

#include <cstring>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/window.h>

#include "app/dialogs/UserPrompt.h"
#include "app/editing/DepositEditing.h"
#include "app/shell/ShellContext.h"
#include "app/tags/ItemPasteFromPayload.h"
#include "app/transfer/Transfer.h"
#include "app/transfer/TransferFormats.h"
#include "app/helpers/CurrentPaths.h"
#include "app/transfer/TransferSource.h"
#include "app/transfer/wx/ClipboardWatch.h"
#include "app/transfer/wx/TransferDropTarget.h"
#include "app/worker/WorkerHost.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr uint32_t kMoveEffect = 2, kCopyEffect = 1;

// `transfer` is the program's live transfer when the paste started, null when there was none.
bool RunItemPaste(ShellContext& app, int op, WorkerContext& ctx, const std::shared_ptr<Transfer>& transfer) {
    if (ctx.drop == nullptr || !app.IsArchiveOpen()) return true;
    const DropPayload& payload = ctx.drop->payload;
    const std::u16string nonce = transfer ? transfer->NonceText() : std::u16string();
    PayloadPasteOutcome outcome;
    if (op == kOpPasteTags) {
        outcome = PasteTagsFromPayload(g_tagStore, ctx.drop->target, payload, nonce, &ctx.stop);
    } else {
        const MergeQuestion ask = [&](const std::u16string& name) {
            std::optional<int> answer = ctx.ui.CallFor([&] {
                bool all = false;
                const int result = app.Prompt().ConfirmFolderReplace(
                    FormatResString(IDS_CATEGORY_HAS_SUBCATEGORY, {name}), all);
                return result == IDOK && all ? IDOK : result == IDOK ? IDYES : result;
            });
            if (!answer) return MergeAnswer::kCancel;
            switch (*answer) {
                case IDYES: return MergeAnswer::kMerge;
                case IDOK: return MergeAnswer::kMergeAll;
                case IDNO: return MergeAnswer::kSkip;
                default: return MergeAnswer::kCancel;
            }
        };
        outcome = PasteCategoriesFromPayload(ctx.drop->target, payload, nonce, &ctx.stop, ask);
    }
    if (outcome.messageId == 0 && outcome.result.status == ItemPasteStatus::kRefused)
        outcome.messageId = IDS_CATEGORY_NOT_PASTED_THERE;
    if (outcome.messageId == 0 && outcome.result.status == ItemPasteStatus::kNoTarget)
        outcome.messageId = op == kOpPasteTags ? IDS_NO_CURRENT_TAG : IDS_NO_CURRENT_CATEGORY;
    if (outcome.messageId != 0)
        ctx.ui.Call([&] { app.Prompt().ResMessage(outcome.messageId, mb::kIconExclamation); });
    // A move removes from its sources only the items this paste put into the target: one the target already
    // held stays where it was (the target may be the source itself). References never move deposits.
    if (transfer && transfer->Kind() != TransferItemKind::kDeposits && payload.effect == kMoveEffect &&
        !outcome.result.moved.empty()) {
        transfer->SetMovedItems(outcome.result.moved);
        transfer->SetPerformedEffect(kMoveEffect);
        transfer->OnPasteSucceeded();
    }
    return true;
}

}  // namespace

const std::vector<const char*>& ItemPasteFormats(int op) {
    static const std::vector<const char*> tags{kFormatTagDescriptor};
    static const std::vector<const char*> categories{kFormatCategoryDescriptor, kFormatTagDescriptor};
    return op == kOpPasteTags ? tags : categories;
}

bool ClipboardOffersItems(int op) {
    // Asked on every idle turn: the answer comes in the background, so a slow clipboard owner never holds the
    // window up. The watches live as long as the program.
    static CClipboardWatch* const tags = new CClipboardWatch(ItemPasteFormats(kOpPasteTags));
    static CClipboardWatch* const categories = new CClipboardWatch(ItemPasteFormats(kOpPasteCategories));
    return (op == kOpPasteTags ? tags : categories)->Offers();
}

DropPayload ReadClipboardItems(int op) {
    DropPayload payload;
    payload.effect = kCopyEffect;
    wxClipboardLocker lock;
    if (!lock) return payload;
    for (const char* format : ItemPasteFormats(op)) {
        wxCustomDataObject data{wxDataFormat(format)};
        if (!wxTheClipboard->IsSupported(data.GetFormat()) || !wxTheClipboard->GetData(data)) continue;
        const auto* begin = static_cast<const uint8_t*>(data.GetData());
        payload.formats.emplace_back(format, std::vector<uint8_t>(begin, begin + data.GetSize()));
    }
    wxCustomDataObject effect{wxDataFormat(kFormatPreferredDropEffect)};
    if (wxTheClipboard->IsSupported(effect.GetFormat()) && wxTheClipboard->GetData(effect) && effect.GetSize() >= 4)
        std::memcpy(&payload.effect, effect.GetData(), 4);
    return payload;
}

void StartItemPaste(ShellContext& app, int op, std::u16string target, DropPayload payload, UpdateHint after) {
    // A paste that does not run says why: the user asked for it and would otherwise see nothing happen.
    if (app.Worker().IsBusy()) {
        app.Prompt().ResMessage(IDS_ARCHIVE_BUSY, mb::kIconExclamation);
        return;
    }
    // No current tag or category, the tag root (which is no tag), or one deleted since it was made current.
    const bool targetExists = op == kOpPasteTags ? g_tagStore.FindTag(target) != nullptr
                                                 : !target.empty() && CategoryExists(target);
    if (!targetExists) {
        app.Prompt().ResMessage(op == kOpPasteTags ? IDS_NO_CURRENT_TAG : IDS_NO_CURRENT_CATEGORY,
                                mb::kIconExclamation);
        return;
    }
    if (payload.formats.empty()) {
        app.Prompt().ResMessage(IDS_NOTHING_TO_PASTE_HERE, mb::kIconExclamation);
        return;
    }
    // Only the transfer live now is accepted: it is read here, on the UI thread, and handed to the worker.
    const std::shared_ptr<TransferSource>& live = app.Editing().Host().Live();
    std::shared_ptr<Transfer> transfer = live ? live->GetTransfer() : nullptr;
    if (transfer && transfer->ArchiveId() != app.GetArchive().archivePath) transfer = nullptr;
    app.Worker().SetOperation(op, [&app, op, transfer](WorkerContext& ctx) { return RunItemPaste(app, op, ctx, transfer); });
    app.Worker().StartDrop(op, DropRequest{std::move(target), std::move(payload)},
                           [&app, after] { app.BroadcastUpdate(nullptr, after); });
}

void AttachItemDropTarget(ShellContext& app, wxWindow& window, int op, std::function<std::u16string(wxCoord, wxCoord)> targetAt,
                          UpdateHint after) {
    const std::vector<const char*>& taken = ItemPasteFormats(op);
    auto* dropTarget = new TransferDropTarget(
        std::vector<std::string>(taken.begin(), taken.end()),
        [&app](wxCoord, wxCoord) { return app.IsArchiveOpen() && !app.Worker().IsBusy(); },
        [&app, op, targetAt, after](wxCoord x, wxCoord y, DropPayload payload) {
            std::u16string target = targetAt(x, y);
            if (target.empty()) target = op == kOpPasteTags ? g_currentTagPath : g_currentCategoryPath;
            StartItemPaste(app, op, std::move(target), std::move(payload), after);
        });
    // Deposits from the folder tree or the deposit list become references; a move would take them away.
    dropTarget->RefuseMovesOf({kFormatDepositDescriptor, kFormatShellDescriptor});
    window.SetDropTarget(dropTarget);
}
