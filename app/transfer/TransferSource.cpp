#include "app/transfer/TransferSource.h"

#include "app/transfer/DepositContents.h"
#include "app/transfer/FileDescriptor.h"
#include "app/transfer/TransferBundle.h"
#include "app/transfer/TransferFormats.h"
#include "engine/ArchiveFileSystem.h"

#include <algorithm>
#include <utility>

TransferSource::TransferSource(std::shared_ptr<Transfer> transfer, ArchiveAccess access, std::string stagingBase)
    : transfer_(std::move(transfer)), access_(std::move(access)), staging_(std::move(stagingBase)) {}

bool TransferSource::OfferDeposits(ArchiveFileSystem& fs) {
  list_ = CollectDepositTransfer(fs, transfer_->Paths());
  DepositDescriptorBlocks blocks;
  if (list_.items.empty() ||
      MakeDepositDescriptorBlocks(list_, transfer_->SourceFolder(), blocks) != TransferError::kNone) {
    return false;
  }
  OfferBlock(kFormatDepositDescriptor, std::move(blocks.program));
  OfferBlock(kFormatShellDescriptor, std::move(blocks.shell));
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
  for (const char* format : {kFormatDepositContents, kFormatShellContents, kFormatUriList, kFormatGnomeCopiedFiles}) {
    rendered_.push_back(format);
  }
  // A target of another process says so by asking for this format (it cannot set data on us).
  if (transfer_->PreferredEffect() == kDropEffectMove) rendered_.push_back(kFormatPasteSucceeded);
  return true;
}

void TransferSource::OfferBlock(std::string format, std::vector<uint8_t> bytes) {
  blocks_.emplace_back(std::move(format), std::move(bytes));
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
  if (std::find(rendered_.begin(), rendered_.end(), format) == rendered_.end()) return false;
  if (format == kFormatPasteSucceeded) {
    transfer_->SetPerformedEffect(kDropEffectMove);
    transfer_->OnPasteSucceeded();
    const auto effect = EncodeDropEffect(kDropEffectMove);
    out.assign(effect.begin(), effect.end());
    return true;
  }
  if (format == kFormatTransferBundle) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> formats = blocks_;
    if (Offers(kFormatDepositContents)) {
      std::vector<uint8_t> contents;
      if (!Render(kFormatDepositContents, contents)) return false;
      formats.emplace_back(kFormatDepositContents, std::move(contents));
    }
    out = EncodeTransferBundle(formats);
    return true;
  }
  if (format == kFormatUriList || format == kFormatGnomeCopiedFiles) {
    if (!Stage()) return false;
    // Always a copy: a file manager never tells us it took the files, so nothing here may be removed.
    const std::string text = format == kFormatUriList ? MakeUriList(staging_.TopLevel())
                                                      : MakeGnomeCopiedFiles(staging_.TopLevel(), false);
    out.assign(text.begin(), text.end());
    return true;
  }
  bool ok = false;
  const bool reached = access_(*transfer_, [&](ArchiveFileSystem& fs) {
    ok = format == kFormatDepositContents ? RenderDepositContents(fs, list_, out) : RenderShellContents(fs, list_, out);
  });
  if (!reached || !ok) out.clear();
  return reached && ok;
}

bool TransferSource::Stage() {
  if (staged_) return true;
  bool ok = false;
  const bool reached = access_(*transfer_, [&](ArchiveFileSystem& fs) {
    std::vector<uint8_t> data;
    ok = true;
    for (const DepositTransferItem& item : list_.items) {
      const std::u16string name = RelativeTransferName(transfer_->SourceFolder(), item.path);
      ok = item.isFolder ? staging_.StageFolder(name)
                         : ReadWholeDeposit(fs, item.path, data) && staging_.StageFile(name, data);
      if (!ok) break;
    }
  });
  if (!reached || !ok) {
    staging_.Remove();
    return false;
  }
  staged_ = true;
  return true;
}

void TransferSource::SetData(const std::string& format, std::span<const uint8_t> bytes) {
  uint32_t effect = 0;
  if (format == kFormatPerformedDropEffect && DecodeDropEffect(bytes, effect) == TransferError::kNone) {
    transfer_->SetPerformedEffect(effect);
  } else if (format == kFormatPasteSucceeded) {
    transfer_->OnPasteSucceeded();
  }
}

void TransferSource::EndStaging() {
  staging_.Remove();
  staged_ = false;
}
