/*
 * Holds one live source and ends its staging before another takes its place or the archive closes.
 */
#include "app/transfer/TransferHost.h"

#include <utility>

void CTransferHost::Begin(std::shared_ptr<TransferSource> source) {
  if (live_) live_->EndStaging();
  LiveTransfers().Add(source->GetTransfer());
  live_ = std::move(source);
}

std::u16string CTransferHost::LiveTransferNonce() const { return live_ ? live_->GetTransfer()->NonceText() : u""; }

void CTransferHost::OnArchiveClosed() {
  if (live_) live_->EndStaging();
  live_.reset();
}
