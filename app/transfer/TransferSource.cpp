/*
 * Serves one transfer out of an archive in three ways: ready-made blocks, file lists that point at
 * staged copies, and pieces or sidecars asked for through the channel. OfferDeposits comes first,
 * since it collects the items and sizes the per-item state that the other calls index. Archive
 * reads after that go through `access_`, which may fail to reach the archive; the channel calls
 * then answer kBusy, as opposed to kRefused for an item that cannot be given. The marks of what
 * was served decide whether a reported move is accepted.
 */
#include "app/transfer/TransferSource.h"

#include "app/transfer/DepositContents.h"
#include "app/transfer/FileDescriptor.h"
#include "app/transfer/TransferBundle.h"
#include "app/transfer/TransferFormats.h"
#include "app/transfer/TransferSidecars.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/DepositExtract.h"
#include "engine/tree/FolderTree.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string_view>
#include <utility>

namespace {

size_t BytesHash(const std::vector<uint8_t>& bytes) {
  return std::hash<std::string_view>{}({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace

TransferSource::TransferSource(std::shared_ptr<Transfer> transfer, ArchiveAccess access, std::string stagingBase)
    : transfer_(std::move(transfer)), access_(std::move(access)), staging_(std::move(stagingBase)) {}

bool TransferSource::OfferDeposits(ArchiveFileSystem& fs, const SidecarNaming& sidecarOf) {
  list_ = CollectDepositTransfer(fs, transfer_->Paths());
  DepositDescriptorBlocks blocks;
  if (list_.items.empty() ||
      MakeDepositDescriptorBlocks(list_, transfer_->SourceFolder(), blocks) != TransferError::kNone) {
    return false;
  }
  std::vector<std::u16string> itemPaths;
  for (const DepositTransferItem& item : list_.items) itemPaths.push_back(item.path);
  transfer_->SetItemPaths(std::move(itemPaths));
  // Both lists run parallel to `list_.items`: whether an item was given in full, and how far an
  // unbroken read from its start has come.
  served_.assign(list_.items.size(), false);
  servedUpTo_.assign(list_.items.size(), 0);
  OfferBlock(kFormatDepositDescriptor, std::move(blocks.program));
  OfferBlock(kFormatShellDescriptor, std::move(blocks.shell));
  // Needs `list_` filled, as the indexes in this block are positions in it.
  if (std::vector<uint32_t> items = FindSidecars(fs, sidecarOf); !items.empty()) {
    OfferBlock(kFormatTransferSidecars, EncodeSidecarItems(items));
  }
  // A copy or a drag of deposits can also become tag items or category references; a cut cannot.
  if (transfer_->PreferredEffect() != kDropEffectMove) {
    std::vector<uint8_t> items;
    if (MakeDepositItemBlock(list_, transfer_->SourceFolder(), transfer_->NonceText(), items) == TransferError::kNone &&
        !items.empty()) {
      OfferBlock(kFormatTagDescriptor, items);
      OfferBlock(kFormatCategoryDescriptor, std::move(items));
    }
  }
  OfferBlock(kFormatTransferIdentity, EncodeTransferIdentity(transfer_->Nonce()));
  if (!transfer_->IsDrag()) {
    const auto effect = EncodeDropEffect(transfer_->PreferredEffect());
    OfferBlock(kFormatPreferredDropEffect, {effect.begin(), effect.end()});
  }
  // No format carries the deposits' bytes: a paste of this program copies them deposit to deposit, through
  // the engine or the transfer's channel, and a reader that fetches every format costs nothing.
  for (const char* format : {kFormatUriList, kFormatGnomeCopiedFiles}) rendered_.push_back(format);
  return true;
}

std::vector<uint32_t> TransferSource::FindSidecars(ArchiveFileSystem& fs, const SidecarNaming& sidecarOf) {
  // One entry per item, so the item index works here too; an empty path means the item has no
  // sidecar to give.
  sidecars_.assign(list_.items.size(), {});
  if (!sidecarOf) return {};
  // Compared without regard to case, so a sidecar that is already among the items is found even if
  // the naming function spells it differently.
  std::set<std::u16string, NoCaseLess> given;
  for (const DepositTransferItem& item : list_.items) given.insert(item.path);
  std::vector<uint32_t> items;
  for (size_t i = 0; i < list_.items.size() && i <= UINT32_MAX; ++i) {
    if (list_.items[i].isFolder) continue;
    // A sidecar that is given itself (selected, or below a given folder) travels as a deposit of its own.
    std::u16string sidecar = sidecarOf(list_.items[i].path);
    const FolderItemNode* node = FindNode(fs.root.get(), sidecar);
    if (given.count(sidecar) || !node || node->kind == kFolderKind) continue;
    sidecars_[i].path = std::move(sidecar);
    items.push_back(static_cast<uint32_t>(i));
  }
  return items;
}

void TransferSource::OfferBlock(std::string format, std::vector<uint8_t> bytes) {
  blocks_.emplace_back(std::move(format), std::move(bytes));
  // The bundle is added once, with the first block, and goes to the front of the rendered formats,
  // ahead of the file lists.
  if (std::find(rendered_.begin(), rendered_.end(), kFormatTransferBundle) == rendered_.end()) {
    rendered_.insert(rendered_.begin(), kFormatTransferBundle);
  }
}

std::vector<std::string> TransferSource::Formats() const {
  std::vector<std::string> formats;
  for (const auto& [name, bytes] : blocks_) formats.push_back(name);
  formats.insert(formats.end(), rendered_.begin(), rendered_.end());
  return formats;
}

bool TransferSource::Offers(const std::string& format) const {
  const std::vector<std::string> formats = Formats();
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

bool TransferSource::Render(const std::string& format, std::vector<uint8_t>& out) {
  out.clear();
  for (const auto& [name, bytes] : blocks_) {
    if (name == format) {
      out = bytes;
      return true;
    }
  }
  // A format that was not offered is turned away here, before any staging work starts.
  if (std::find(rendered_.begin(), rendered_.end(), format) == rendered_.end()) return false;
  if (format == kFormatTransferBundle) {
    // Built on request from the blocks alone, so it holds neither itself nor the file lists.
    out = EncodeTransferBundle(blocks_);
    return true;
  }
  // Only the two file lists get this far. The files are copied out when a reader first asks for a
  // list, not when the transfer is offered.
  if (!Stage()) return false;
  // Always a copy: a file manager never tells us it took the files, so nothing here may be removed.
  const std::string text = format == kFormatUriList ? MakeUriList(staging_.TopLevel())
                                                    : MakeGnomeCopiedFiles(staging_.TopLevel(), false);
  out.assign(text.begin(), text.end());
  return true;
}

ChannelStatus TransferSource::RenderItemDetails(size_t index, std::vector<uint8_t>& out) {
  out.clear();
  if (index >= list_.items.size()) return ChannelStatus::kRefused;
  const DepositTransferItem& item = list_.items[index];
  bool ok = false;
  // Two flags keep two failures apart: `reached` is false when the archive could not be used now,
  // `ok` is false when it could but the item is gone.
  const bool reached = access_(*transfer_, [&](ArchiveFileSystem& fs) {
    uint64_t size = 0;
    if (item.isFolder ? !fs.FolderExists(item.path) : !DepositDataSize(fs, item.path, size)) return;
    const std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(item.path);
    out = EncodeDepositDetails(record ? *record : ItemDetailRecord{}, size);
    ok = true;
    // A folder or an empty deposit has no bytes to read, so its details alone count as giving it.
    // Without this a cut that contains one could not be reported as a move unless an empty item
    // were also read.
    if (item.isFolder || size == 0) served_[index] = true;
  });
  if (!reached) return ChannelStatus::kBusy;
  return ok ? ChannelStatus::kOk : ChannelStatus::kRefused;
}

ChannelStatus TransferSource::ReadItem(size_t index, uint64_t offset, uint64_t length, std::vector<uint8_t>& out) {
  out.clear();
  if (index >= list_.items.size() || list_.items[index].isFolder) return ChannelStatus::kRefused;
  const std::u16string& path = list_.items[index].path;
  bool ok = false;
  const bool reached = access_(*transfer_, [&](ArchiveFileSystem& fs) {
    uint64_t size = 0;
    // An offset equal to the size is allowed and yields an empty piece; a larger one is refused,
    // which also keeps the subtraction below from wrapping.
    if (!DepositDataSize(fs, path, size) || offset > size) return;
    // Cut at the end of the item: with a size of 10, an offset of 8 and a length of 4, the piece
    // has 2 bytes.
    out.resize(static_cast<size_t>(std::min(length, size - offset)));
    ok = out.empty() || fs.ReadDepositAt(path, out.data(), out.size(), offset) == out.size();
    // Only a read from the start to the end, piece after piece, counts as given.
    if (ok && offset == servedUpTo_[index]) servedUpTo_[index] += out.size();
    // For 10 bytes read in pieces of 4, the mark goes 4, 8, 10 and the item counts as given. A
    // read at 8 before the others leaves the mark at 0, and repeating a piece does not move it.
    if (ok && servedUpTo_[index] == size) served_[index] = true;
  });
  if (!ok) out.clear();
  if (!reached) return ChannelStatus::kBusy;
  return ok ? ChannelStatus::kOk : ChannelStatus::kRefused;
}

ChannelStatus TransferSource::RenderItemSidecar(size_t index, std::vector<uint8_t>& out) {
  out.clear();
  if (index >= sidecars_.size() || sidecars_[index].path.empty()) return ChannelStatus::kRefused;
  Sidecar& sidecar = sidecars_[index];
  bool ok = false;
  const bool reached = access_(*transfer_, [&](ArchiveFileSystem& fs) {
    std::vector<uint8_t> data;
    uint64_t size = 0;
    // The size is checked before the whole deposit is read into memory.
    if (!DepositDataSize(fs, sidecar.path, size) || size > kTransferSidecarLimit ||
        !ReadWholeDeposit(fs, sidecar.path, data)) {
      return;
    }
    const std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(sidecar.path);
    // Without a backslash rfind gives npos, and adding 1 wraps to 0, so the whole path is the
    // name.
    const std::u16string name = sidecar.path.substr(sidecar.path.rfind(u'\\') + 1);
    if (!EncodeTransferSidecar(record ? *record : ItemDetailRecord{}, name, data, out)) return;
    // The hash covers the data and not the encoded stream, because OnChannelReport compares it
    // with a hash of the deposit's data.
    sidecar.served = BytesHash(data);
    ok = true;
  });
  if (!ok) out.clear();
  if (!reached) return ChannelStatus::kBusy;
  return ok ? ChannelStatus::kOk : ChannelStatus::kRefused;
}

ChannelStatus TransferSource::OnSidecarPlaced(size_t index) {
  // Only a sidecar that was given can be placed, so wherever `placed` is set `served` holds a
  // hash, and OnChannelReport can dereference it without a test.
  if (index >= sidecars_.size() || !sidecars_[index].served) return ChannelStatus::kRefused;
  sidecars_[index].placed = true;
  return ChannelStatus::kOk;
}

bool TransferSource::OnChannelReport(uint32_t effect) {
  const bool move = (effect & kDropEffectMove) != 0;
  // A move is refused while even one item was not given in full, and the transfer is left
  // untouched. A copy needs no such proof.
  if (move && std::find(served_.begin(), served_.end(), false) != served_.end()) return false;
  // A sidecar changed since it was given (an edit here) stays: the target holds the older one.
  std::vector<std::u16string> carried;
  if (move && std::any_of(sidecars_.begin(), sidecars_.end(), [](const Sidecar& s) { return s.placed; })) {
    const bool reached = access_(*transfer_, [&](ArchiveFileSystem& fs) {
      std::vector<uint8_t> data;
      for (const Sidecar& sidecar : sidecars_) {
        if (sidecar.placed && ReadWholeDeposit(fs, sidecar.path, data) && BytesHash(data) == *sidecar.served) {
          carried.push_back(sidecar.path);
        }
      }
    });
    // If the archive was not reached, no sidecar is named as carried, though the report itself
    // still goes on.
    if (!reached) carried.clear();
  }
  // The carried sidecars and the effect are set before OnPasteSucceeded, which completes the paste
  // and whose result is the answer to the report.
  transfer_->SetCarriedSidecars(std::move(carried));
  transfer_->SetPerformedEffect(effect);
  return transfer_->OnPasteSucceeded();
}

bool TransferSource::AwaitsMoveReport() const {
  // The test for an empty list is needed because a search for an unserved item finds none there,
  // which would look like everything having been given.
  return transfer_->PreferredEffect() == kDropEffectMove && !transfer_->Completed() && !served_.empty() &&
         std::find(served_.begin(), served_.end(), false) == served_.end();
}

bool TransferSource::Stage() {
  if (staged_) return true;
  bool ok = false;
  // The items are staged in list order under their names relative to the source folder, and the
  // first failure stops the loop.
  const bool reached = access_(*transfer_, [&](ArchiveFileSystem& fs) {
    ok = true;
    DepositCopier copier;
    for (const DepositTransferItem& item : list_.items) {
      const std::u16string name = RelativeTransferName(transfer_->SourceFolder(), item.path);
      uint64_t size = 0;
      // Streamed out in pieces, so a big deposit never sits in memory whole.
      ok = item.isFolder ? staging_.StageFolder(name)
                         : DepositDataSize(fs, item.path, size) && staging_.StageFileWith(name, [&](int fd) {
                             return copier.Copy(fs, item.path, size, fd) == DepositCopy::kDone;
                           });
      if (!ok) break;
    }
  });
  if (!reached || !ok) {
    // Removes a partly staged tree; `staged_` stays false, so the next request starts again from
    // the first item.
    staging_.Remove();
    return false;
  }
  staged_ = true;
  return true;
}

void TransferSource::SetData(const std::string& format, std::span<const uint8_t> bytes) {
  uint32_t effect = 0;
  // The effect is only stored here; "Paste Succeeded" then acts on whatever has been set, so a
  // target has to send the effect first. An effect block of fewer than 4 bytes is ignored.
  if (format == kFormatPerformedDropEffect && DecodeDropEffect(bytes, effect) == TransferError::kNone) {
    transfer_->SetPerformedEffect(effect);
  } else if (format == kFormatPasteSucceeded) {
    transfer_->OnPasteSucceeded();
  }
}

void TransferSource::EndStaging() {
  staging_.Remove();
  // Cleared with the files, so a later request for a file list stages them again and does not
  // point at removed paths.
  staged_ = false;
}
