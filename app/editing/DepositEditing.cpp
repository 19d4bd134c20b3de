#include "app/editing/DepositEditing.h"

#include "app/deposits/DepositDelete.h"
#include "app/deposits/SidecarCarry.h"
#include "app/helpers/SidecarName.h"
#include "app/editing/DeleteQuestion.h"
#include "app/editing/model/TransferSidecarPlacing.h"
#include "app/deposits/DepositQuestions.h"
#include "app/deposits/DepositRecords.h"
#include "app/deposits/DiskImport.h"
#include "app/deposits/ImportCheckpoints.h"
#include "app/deposits/ShellInfo.h"
#include "app/deposits/gio/GioShellInfo.h"
#include "imaging/Picture.h"
#include "app/external/PrivateTempFolder.h"
#include "app/dialogs/UserPrompt.h"
#include "app/shell/ShellContext.h"
#include "app/shell/UpdateHint.h"
#include "app/deposits/wx/ImportWaitBox.h"
#include "app/deposits/wx/WorkerDepositQuestions.h"
#include "app/transfer/FileTime.h"
#include "app/transfer/ChannelContents.h"
#include "app/transfer/TransferFormats.h"
#include "app/transfer/wx/ClipboardPayload.h"
#include "app/transfer/wx/TransferDataObject.h"
#include "app/transfer/wx/TransferDropTarget.h"
#include "app/worker/WorkerHost.h"
#include "engine/base/LastError.h"
#include "engine/details/PictureTypes.h"
#include "engine/details/Thumbnail.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ItemName.h"
#include "engine/volume/ArchiveVolume.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

#include <wx/clipbrd.h>
#include <wx/timer.h>

#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The deposit operations' questions, put through to the UI thread.
class BridgeQuestions : public DepositQuestions {
 public:
  BridgeQuestions(UiBridge& ui, IUserPrompt& prompt) : ui_(ui), prompt_(prompt) {}

  int ConfirmDepositReplace(std::u16string_view name, const ReplaceSide& incoming, const ReplaceSide&,
                            bool& all) override {
    return ui_.CallFor([&] {
                DepositReplaceQuestion question;
                question.prompt = FormatResString(IDS_FOLDER_HAS_DEPOSIT, {MessageArg(std::u16string(name))});
                if (incoming.known) question.newSize = wxString::Format("%llu", (unsigned long long)incoming.size);
                return prompt_.ConfirmDepositReplace(question, all);
              })
        .value_or(kAnswerCancel);
  }
  int ConfirmFolderReplace(std::u16string_view path, bool category, bool& all) override {
    return ui_.CallFor([&] {
                return prompt_.ConfirmFolderReplace(
                    FormatResString(category ? IDS_CATEGORY_HAS_SUBCATEGORY : IDS_FOLDER_HAS_SUBFOLDER,
                                    {MessageArg(std::u16string(path))}),
                    all);
              })
        .value_or(kAnswerCancel);
  }
  int Message(uint32_t id, const std::vector<std::u16string>& args, long style) override {
    std::vector<MessageArg> values(args.begin(), args.end());
    return ui_.CallFor([&] { return prompt_.ResMessage(id, style, values); }).value_or(kAnswerCancel);
  }
  bool ChooseFolder(uint32_t titleId, const std::string& start, std::string& folder) override {
    return ui_.CallFor([&] {
                wxString chosen = wxString::FromUTF8(start);
                const bool ok = prompt_.ChooseFolder(LoadResString(titleId), false, chosen) == IDOK;
                folder = chosen.utf8_string();
                return ok;
              })
        .value_or(false);
  }

 private:
  UiBridge& ui_;
  IUserPrompt& prompt_;
};

// The replace questions of a paste, as the deposit operations ask them: the incoming deposit's facts beside
// those of the one it would replace.
class PasteQuestions : public IPasteAnswers {
 public:
  PasteQuestions(DepositQuestions& questions, ArchiveFileSystem& fs) : questions_(questions), fs_(fs) {}

  ReplaceAnswer ConfirmFolderReplace(std::u16string_view destination) override {
    bool all = false;
    return Map(questions_.ConfirmFolderReplace(destination, false, all), all);
  }
  ReplaceAnswer ConfirmDepositReplace(std::u16string_view destination, const FileDescriptor& item) override {
    ReplaceSide incoming;
    incoming.known = true;
    incoming.size = item.size;
    incoming.lastWrite = FileTimeToSeconds(item.lastWriteTime);
    incoming.iconPath = std::u16string(destination);
    incoming.attributes = item.attributes & 0x7F;
    ReplaceSide existing;
    existing.iconPath = std::u16string(destination);
    if (const std::unique_ptr<ItemDetailRecord> record = fs_.GetItemDetail(destination)) {
      existing.known = true;
      existing.size = record->Size();
      existing.lastWrite = record->LastWriteTime();
      existing.attributes = record->Attributes();
    }
    bool all = false;
    const std::u16string name(destination.substr(destination.rfind(u'\\') + 1));
    return Map(questions_.ConfirmDepositReplace(name, incoming, existing, all), all);
  }

 private:
  static ReplaceAnswer Map(int answer, bool all) {
    if (answer == kAnswerCancel) return ReplaceAnswer::kCancel;
    if (all) return ReplaceAnswer::kAll;
    return answer == kAnswerNo ? ReplaceAnswer::kNo : ReplaceAnswer::kYes;
  }

  DepositQuestions& questions_;
  ArchiveFileSystem& fs_;
};

bool HasDiskFiles(const DropPayload& payload) {
  return FindPayloadFormat(payload, kFormatUriList) || FindPayloadFormat(payload, kFormatGnomeCopiedFiles);
}

std::vector<std::string> DiskPaths(const DropPayload& payload) {
  if (const auto* list = FindPayloadFormat(payload, kFormatGnomeCopiedFiles)) {
    bool cut = false;  // a file manager's cut is taken as a copy: nothing on the disk is removed from here
    return ParseGnomeCopiedFiles({reinterpret_cast<const char*>(list->data()), list->size()}, cut);
  }
  const auto* list = FindPayloadFormat(payload, kFormatUriList);
  return list ? ParseUriList({reinterpret_cast<const char*>(list->data()), list->size()}) : std::vector<std::string>{};
}

// Something a paste would write: a listed item or disk path. Only then is an archive made for it.
bool PayloadHoldsItems(const DropPayload& payload) {
  for (const char* format : {kFormatDepositDescriptor, kFormatShellDescriptor}) {
    if (const std::vector<uint8_t>* block = FindPayloadFormat(payload, format)) {
      std::vector<FileDescriptor> items;
      return DecodeFileGroupDescriptor(*block, items) == TransferError::kNone && !items.empty();
    }
  }
  return HasDiskFiles(payload) && !DiskPaths(payload).empty();
}

}  // namespace

bool GetPreferredDropEffect(const DropPayload& payload, uint32_t& effect) {
  const std::vector<uint8_t>* block = FindPayloadFormat(payload, kFormatPreferredDropEffect);
  uint32_t value = 0;
  if (block == nullptr || DecodeDropEffect(*block, value) != TransferError::kNone) return false;
  effect = value;
  return true;
}

CDepositEditing::CDepositEditing(ShellContext& app) : app_(app) {}

CDepositEditing::~CDepositEditing() {
  // The clipboard must not keep a data object that reaches back into this object.
  if (host_.Live() && wxTheClipboard && wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
}

void CDepositEditing::RegisterOperations() {
  app_.Worker().SetOperation(kOpPasteDeposits, [this](WorkerContext& ctx) { return PasteOnWorker(ctx); });
  app_.Worker().SetOperation(kOpDeleteSelection, [this](WorkerContext& ctx) { return DeleteOnWorker(ctx); });
}

bool CDepositEditing::CanEdit() const {
  return app_.MainWindow() != nullptr && app_.IsArchiveOpen() && !app_.Worker().IsBusy();
}

bool CDepositEditing::CanReceive() const {
  return app_.MainWindow() != nullptr && !app_.Worker().IsBusy();
}

bool CDepositEditing::CanPaste() { return CanReceive() && clipboard_.Offers(); }

std::shared_ptr<TransferSource> CDepositEditing::MakeSource(ClipboardSourceKind kind, const std::u16string& sourceFolder,
                                                           const std::vector<std::u16string>& paths,
                                                           uint32_t preferredEffect) {
  if (!app_.IsArchiveOpen()) return nullptr;
  // A pending XMP edit goes into its sidecar first: the sidecar given with the deposits holds it.
  app_.WritePropertiesEdit();
  auto transfer = std::make_shared<Transfer>(TransferItemKind::kDeposits, kind, app_.GetArchive().archivePath,
                                             sourceFolder, paths, preferredEffect);
  transfer->SetCompletion([this](const Transfer& done) { ScheduleRemoval(done); });
  TransferSource::ArchiveAccess access = [this](const Transfer& t, const std::function<void(ArchiveFileSystem&)>& run) {
    if (!app_.IsArchiveOpen() || app_.GetArchive().archivePath != t.ArchiveId()) return false;
    std::unique_lock lock(app_.Worker().Engine(), std::try_to_lock);
    if (!lock.owns_lock()) return false;
    run(app_.GetArchive());
    return true;
  };
  auto source = std::make_shared<TransferSource>(transfer, access, TempFolderBase());
  bool offered = false;
  access(*transfer, [&](ArchiveFileSystem& fs) { offered = source->OfferDeposits(fs, MakeSidecarName); });
  if (!offered) return nullptr;
  // Without a channel, another program of ours can paste nothing of it; this one still can.
  if (CTransferChannelServer* channel = Channel()) {
    const std::string& address = channel->Address();
    source->OfferBlock(kFormatTransferChannel, std::vector<uint8_t>(address.begin(), address.end()));
  }
  return source;
}

CTransferChannelServer* CDepositEditing::Channel() {
  if (!channelTried_) {
    channelTried_ = true;
    auto channel = std::make_unique<CTransferChannelServer>(
        TempFolderBase(),
        [this](const TransferNonce& nonce) -> std::shared_ptr<TransferSource> {
          // Asked on the channel's thread: the live transfer is read on the UI thread only.
          std::shared_ptr<TransferSource> live;
          app_.Worker().Ui().Call([&] {
            if (host_.Live() && host_.Live()->GetTransfer()->Nonce() == nonce) live = host_.Live();
          });
          return live;
        },
        [this](const std::function<void()>& f) { return app_.Worker().Ui().Call(f); });
    channel->SetUnreported([this](const std::shared_ptr<TransferSource>&) {
      // The message comes after this call, and may come after this object.
      ShellContext* app = &app_;
      app->Commands().CallAfter([app] { app->Prompt().ResMessage(IDS_MOVE_NOT_CONFIRMED, mb::kIconExclamation); });
    });
    if (channel->Start()) channel_ = std::move(channel);
  }
  return channel_.get();
}

bool CDepositEditing::CopyToClipboard(ClipboardSourceKind kind, const std::u16string& sourceFolder,
                                      const std::vector<std::u16string>& paths, bool cut) {
  std::shared_ptr<TransferSource> source = MakeSource(kind, sourceFolder, paths, cut ? kDropEffectMove : kDropEffectCopy);
  if (!source) return false;
  wxClipboardLocker locker;
  if (!locker) return false;
  host_.Begin(source);
  if (!wxTheClipboard->SetData(new TransferDataObject(source))) return false;
  CClipboardWatch::ThisProgramOffers(source->Formats());
  return true;
}

std::shared_ptr<TransferSource> CDepositEditing::BeginDrag(ClipboardSourceKind kind, const std::u16string& sourceFolder,
                                                          const std::vector<std::u16string>& paths) {
  std::shared_ptr<TransferSource> source = MakeSource(kind, sourceFolder, paths, 0);
  if (source) host_.Begin(source);
  return source;
}

void CDepositEditing::Drag(wxWindow* from, ClipboardSourceKind kind, const std::u16string& sourceFolder,
                           const std::vector<std::u16string>& paths) {
  std::shared_ptr<TransferSource> source = BeginDrag(kind, sourceFolder, paths);
  if (!source) return;
  TransferDataObject data(source);
  wxDropSource drop(data, from);
  // The answer of a target says nothing about what it wrote; a move completes through its paste's report.
  drop.DoDragDrop(wxDrag_AllowMove);
}

std::shared_ptr<Transfer> CDepositEditing::TransferOf(const DropPayload& payload) const {
  const std::vector<uint8_t>* identity = FindPayloadFormat(payload, kFormatTransferIdentity);
  if (identity == nullptr) return nullptr;
  std::optional<TransferNonce> nonce = DecodeTransferIdentity(*identity);
  return nonce ? LiveTransfers().Find(*nonce) : nullptr;
}

void CDepositEditing::PasteFromClipboard(const std::u16string& target) {
  if (!CanReceive()) return;
  DropPayload payload;
  if (!ReadClipboardPayload(payload)) return;
  if (!app_.IsArchiveOpen()) {
    // An empty clipboard makes no archive; a cancelled creation pastes nothing.
    if (!PayloadHoldsItems(payload) || !app_.CreateNewArchive()) return;
    StartPaste(u"", std::move(payload), true);
    return;
  }
  StartPaste(target, std::move(payload), true);
}

bool CDepositEditing::Drop(const std::u16string& target, DropPayload payload) {
  if (!CanReceive()) return false;
  if (!app_.IsArchiveOpen()) {
    if (!PayloadHoldsItems(payload)) return false;
    // The drag has to end before the creation's dialogs can run.
    app_.Commands().CallAfter([this, payload = std::move(payload)]() mutable {
      if (CanReceive() && app_.CreateNewArchive()) StartPaste(u"", std::move(payload), false);
    });
    return true;
  }
  if (std::shared_ptr<Transfer> transfer = TransferOf(payload);
      transfer && transfer->ArchiveId() == app_.GetArchive().archivePath) {
    for (const std::u16string& path : transfer->Paths()) {
      if (!IsSameOrBelow(target, path)) continue;
      // Onto itself is a slip of the pointer; below itself was meant and cannot be done. The drag ends first.
      if (!IsSameOrBelow(path, target))
        app_.Commands().CallAfter([this] { app_.Prompt().ResMessage(IDS_FOLDER_NOT_INTO_ITSELF, mb::kIconExclamation); });
      return false;
    }
    // Dropped back onto the folder it came from: nothing to do, and nothing to say.
    if (transfer->Kind() == TransferItemKind::kDeposits &&
        CompareNoCase(WithTrailingSeparator(transfer->SourceFolder()), WithTrailingSeparator(target)) == 0) {
      return false;
    }
  }
  return StartPaste(target, std::move(payload), false);
}

bool CDepositEditing::StartPaste(const std::u16string& target, DropPayload payload, bool fromClipboard) {
  PendingPaste paste;
  paste.fromClipboard = fromClipboard;
  uint32_t effect = payload.effect;
  if (effect == 0 && !GetPreferredDropEffect(payload, effect)) effect = kDropEffectCopy;
  paste.move = (effect & kDropEffectMove) != 0;
  paste.transfer = TransferOf(payload);
  if (paste.transfer && paste.transfer->Kind() == TransferItemKind::kDeposits &&
      paste.transfer->ArchiveId() == app_.GetArchive().archivePath) {
    paste.sourceFolder = paste.transfer->SourceFolder();
  }
  if (!shell_) shell_ = MakeGioShellInfo();  // made here: it reads the desktop's settings on the UI thread
  copyPrefix_ = FromWx(LoadResString(IDS_COPY));
  if (copyPrefix_.empty()) copyPrefix_ = u"Copy";
  // A move within this archive removes its sources after the paste; a source a tag or a category refers to
  // could not go, and the move would end as a silent copy. Such a move is refused before anything is written.
  if (paste.move && paste.sourceFolder) {
    const ReferenceKind reference = FindReferenceBelow(app_.GetArchive(), paste.transfer->Paths());
    if (reference != ReferenceKind::kNone) {
      app_.Prompt().ResMessage(reference == ReferenceKind::kTag ? IDS_MOVE_REFERENCED_BY_TAG : IDS_MOVE_REFERENCED_BY_CATEGORY,
                               mb::kIconExclamation);
      return false;
    }
  }
  // A pending XMP edit goes into its sidecar now, which then moves with its deposit.
  if (paste.move && paste.sourceFolder) app_.WritePropertiesEdit();
  pending_ = paste;
  const std::u16string folder = target.empty() ? app_.GetArchive().currentFolder : target;
  return app_.Worker().StartDrop(kOpPasteDeposits, DropRequest{folder, std::move(payload)}, [this] {
    NotifyPasteResult(pending_);
    for (const auto& [from, to] : moved_) app_.ItemMoved(from, to);
    moved_.clear();
    pending_ = {};
    app_.BroadcastUpdate(nullptr, kHintArchiveChanged);
  });
}

bool CDepositEditing::PasteOnWorker(WorkerContext& ctx) {
  lastPaste_ = {};
  keptSidecars_.clear();
  moved_.clear();
  if (ctx.drop == nullptr || !shell_) return true;
  ArchiveFileSystem& fs = app_.GetArchive();
  const DropPayload& payload = ctx.drop->payload;
  CDepositRecords records(*shell_, [this](uint16_t id, bool alpha) { return app_.LoadBitmapImage(id, alpha); });
  CWorkerDepositQuestions questions(ctx.ui, app_.Prompt(), records);
  if (!FindPayloadFormat(payload, kFormatDepositDescriptor) && HasDiskFiles(payload)) {
    // Disk files and folders through the import, with its questions, growth and report.
    CDiskImport import(fs, records, questions);
    import.stopRequested = [&ctx] { return ctx.StopRequested(); };
    std::vector<std::string> existing;
    for (const std::string& path : DiskPaths(payload)) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0) existing.push_back(path);  // a vanished file is passed over
    }
    lastPaste_.offered = true;
    lastPaste_.ok = existing.empty() || import.ImportPaths(existing, PasteTargetFolder(ctx.drop->target));
    ctx.writeFailureSaid = import.Report().needsReplay;
    return true;
  }
  PasteQuestions answers(questions, fs);
  const ShellDetailMaker shellDetails = [&](std::u16string_view destination, std::span<const uint8_t> data) {
    ShellItemDetails details;
    const uint32_t format = static_cast<uint32_t>(fs.thumbnailFormat);
    details.typeName = records.GetShellTypeName(destination, kNormalFileAttribute);
    details.icon = records.MakeIconData(destination, kNormalFileAttribute, format);
    const int type = ImageTypeFromExtension(destination);
    if (data.empty() || type == 0 || !MakeThumbnail(data.data(), data.size(), type, format, details.thumbnail)) {
      details.thumbnail = records.MakeTypeThumbnail(destination, kNormalFileAttribute, format);
    }
    return details;
  };
  // The box's Cancel stops the copy between pieces; a deposit stopped half way is not kept.
  CImportWaitBox* box = nullptr;
  ctx.ui.Call([&] { box = CImportWaitBox::Show(IDS_PASTING, app_.MainWindow(), [this] { app_.Worker().RequestStop(); }); });
  const bool ok = PasteDescriptors(ctx, answers, shellDetails);
  ctx.ui.Call([&] {
    if (box) box->Destroy();
  });
  return ok;
}

bool CDepositEditing::PasteDescriptors(WorkerContext& ctx, IPasteAnswers& answers, const ShellDetailMaker& shellDetails) {
  ArchiveFileSystem& fs = app_.GetArchive();
  const DropPayload& payload = ctx.drop->payload;
  DepositPasteInput input{.target = ctx.drop->target,
                          .payload = payload,
                          .sourceFolder = pending_.sourceFolder,
                          .move = pending_.move,
                          .copyPrefix = copyPrefix_,
                          .answers = &answers,
                          .shellDetails = shellDetails,
                          .stop = &ctx.stop};
  // A transfer of ours carries descriptors only: the bytes come deposit to deposit, from this archive through
  // the engine, or from the program that gave them through its channel.
  std::optional<ArchiveContentSource> local;
  CTransferChannelClient client;
  std::optional<ChannelContentSource> remote;
  if (FindPayloadFormat(payload, kFormatDepositDescriptor) && !FindPayloadFormat(payload, kFormatDepositContents)) {
    const std::vector<uint8_t>* identity = FindPayloadFormat(payload, kFormatTransferIdentity);
    const std::vector<uint8_t>* address = FindPayloadFormat(payload, kFormatTransferChannel);
    const std::optional<TransferNonce> nonce = identity ? DecodeTransferIdentity(*identity) : std::nullopt;
    if (pending_.transfer && pending_.sourceFolder) {
      local.emplace(fs, pending_.transfer->ItemPaths());
      input.contents = &*local;
    } else if (!pending_.transfer && nonce && address &&
               client.Connect(std::string(address->begin(), address->end()), *nonce)) {
      remote.emplace(client, &ctx.stop, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
      input.contents = &*remote;
    } else {
      lastPaste_.offered = true;
      ctx.pendingMessageId = IDS_TRANSFER_SOURCE_GONE;
      return false;
    }
  }
  CImportCheckpoints checkpoints(fs, checkpointRule_);
  input.stored = [&](uint64_t bytes) {
    if (checkpoints.Due(bytes)) checkpoints.Take();
  };
  lastPaste_ = PasteDepositsFromPayload(fs, input);
  if (lastPaste_.plan.refused) {
    ctx.pendingMessageId = IDS_FOLDER_NOT_INTO_ITSELF;
    return false;
  }
  if (pending_.transfer && pending_.sourceFolder && lastPaste_.EverythingWritten()) CarrySidecars(fs);
  std::vector<size_t> placed;
  if (remote) {
    const SidecarFetch fetch = [&](size_t index, std::vector<uint8_t>& out) { return remote->Sidecar(index, out); };
    placed = PlaceTransferSidecars(fs, payload, lastPaste_, fetch, ctx.stop);
  }
  // The other program removes a cut's sources only on this report, made once every item is on the disk here:
  // a program killed before its flush must not take the only copy with it. It removes a sidecar with its
  // deposit only when told that it was placed here.
  if (remote && pending_.move && lastPaste_.EverythingWritten()) {
    if (FlushArchiveWithStores(fs)) {
      for (size_t index : placed) remote->SidecarPlaced(index);
      client.Report(kDropEffectMove);
    } else {
      lastPaste_.ok = false;
      ctx.pendingMessageId = GetLastErrorId();
      return false;
    }
  }
  if (lastPaste_.failed > 0) {
    ctx.pendingMessageId = GetLastErrorId();
    if (remote && ctx.pendingMessageId == 0) ctx.pendingMessageId = IDS_TRANSFER_SOURCE_GONE;
    return ctx.pendingMessageId == 0;
  }
  return true;
}

void CDepositEditing::CarrySidecars(ArchiveFileSystem& fs) {
  const std::vector<std::u16string> items = pending_.transfer->ItemPaths();
  const std::set<std::u16string, NoCaseLess> moving(items.begin(), items.end());
  for (const PasteAction& action : lastPaste_.plan.actions) {
    if (action.kind == PasteActionKind::kSkip || action.index >= items.size()) continue;
    const std::u16string& from = items[action.index];
    if (pending_.move) moved_.emplace_back(from, action.destination);
    if (action.isFolder) continue;
    // A copy takes a copy of the sidecar too, as a copy into another program does; only a move removes the old.
    if (CopySidecarAlong(fs, from, action.destination, action.replaces, moving) == SidecarCarry::kKept &&
        pending_.move)
      keptSidecars_.push_back(MakeSidecarName(from));
  }
}

void CDepositEditing::NotifyPasteResult(const PendingPaste& paste) {
  // A move is reported only when every item was written; otherwise the source keeps everything.
  if (!paste.move || !lastPaste_.EverythingWritten()) return;
  // Another program's transfer was told through its channel, on the worker.
  if (paste.transfer) {
    carriedHere_ = paste.sourceFolder.has_value();
    paste.transfer->SetPerformedEffect(kDropEffectMove);
    paste.transfer->OnPasteSucceeded();
    carriedHere_ = false;
  }
}

void CDepositEditing::DeleteItems(const std::vector<std::u16string>& paths) {
  std::vector<std::u16string> deletable;
  for (const std::u16string& path : paths) {
    if (!ArchiveFileSystem::IsRootPath(path) && !path.empty()) deletable.push_back(path);
  }
  if (deletable.empty() || !CanEdit()) return;
  // Said before the question: a read-only archive would refuse the deletion only after the user agreed.
  ArchiveFileSystem& fs = app_.GetArchive();
  if (!fs.volume->Writable()) {
    app_.Prompt().ResMessage(GetLastErrorId(), mb::kIconExclamation);
    return;
  }
  std::vector<std::u16string> names;
  for (const std::u16string& path : deletable) {
    const std::u16string trimmed = StripTrailingSeparators(path);
    names.push_back(trimmed.substr(trimmed.rfind(u'\\') + 1));
  }
  if (!ConfirmDeleteOf(app_.Prompt(), names)) return;
  app_.Worker().Selection().SetSelectedDeposits(deletable);
  removalKeep_.clear();
  app_.Worker().Start(kOpDeleteSelection, [this] { app_.BroadcastUpdate(nullptr, kHintArchiveChanged); });
}

bool CDepositEditing::DeleteOnWorker(WorkerContext& ctx) {
  // Never the root, never the engine's own deposits; a deposit a tag or a category refers to stops it all.
  std::vector<std::u16string> paths;
  for (const std::u16string& path : ctx.selection.Deposits()) {
    if (!ArchiveFileSystem::IsRootPath(path) && !path.empty() &&
        !IsReservedItemName(path.substr(path.rfind(u'\\') + 1))) {
      paths.push_back(path);
    }
  }
  BridgeQuestions questions(ctx.ui, app_.Prompt());
  DeleteSelectedDeposits(app_.GetArchive(), questions, paths, removalKeep_);
  return true;
}

void CDepositEditing::ScheduleRemoval(const Transfer& transfer) {
  // This archive's own paste carried the sidecars along. A move into another program goes with the sidecars
  // it said it placed; any other target's report takes the deposits without them: those sidecars stay here.
  std::vector<std::u16string> keep;
  if (carriedHere_) {
    keep = std::move(keptSidecars_);
    keptSidecars_.clear();
  } else {
    const std::vector<std::u16string> carriedList = transfer.CarriedSidecars();
    const std::set<std::u16string, NoCaseLess> carried(carriedList.begin(), carriedList.end());
    for (const std::u16string& path : transfer.Paths()) {
      std::u16string sidecar = MakeSidecarName(path);
      if (!carried.count(sidecar)) keep.push_back(std::move(sidecar));
    }
  }
  removals_.push_back({transfer.ArchiveId(), transfer.Paths(), std::move(keep)});
  RemoveWhenIdle();
}

void CDepositEditing::RemoveWhenIdle() {
  if (removals_.empty() || removalPosted_) return;
  if (app_.Worker().IsBusy()) {
    // The paste that reported the move may still be ending: remove once the worker is free.
    if (!removalTimer_) {
      removalTimer_ = std::make_unique<wxTimer>();
      removalTimer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        removalPosted_ = false;
        RemoveWhenIdle();
      });
    }
    removalPosted_ = true;
    removalTimer_->StartOnce(100);
    return;
  }
  Removal removal = std::move(removals_.front());
  removals_.erase(removals_.begin());
  // Only in the archive the transfer came from; after it was closed nothing is removed.
  if (!app_.IsArchiveOpen() || app_.GetArchive().archivePath != removal.archive) return RemoveWhenIdle();
  app_.Worker().Selection().SetSelectedDeposits(removal.paths);
  removalKeep_ = std::move(removal.keptSidecars);
  app_.Worker().Start(kOpDeleteSelection, [this] {
    app_.BroadcastUpdate(nullptr, kHintArchiveChanged);
    RemoveWhenIdle();
  });
}

void BindEditCommands(ShellContext& app) {
  app.Commands().Bind(wxEVT_MENU, [&app](wxCommandEvent&) { app.Editing().PasteFromClipboard(u""); }, ID_EDIT_PASTE);
  app.Commands().Bind(wxEVT_UPDATE_UI, [&app](wxUpdateUIEvent& event) { event.Enable(app.Editing().CanPaste()); }, ID_EDIT_PASTE);
}
