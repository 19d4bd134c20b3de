#pragma once
// The program's live transfer: the last copy, cut or drag it gave. Its nonce is the only one pastes of tag and
// category items accept; closing the archive forgets it.
#include "app/transfer/TransferSource.h"

#include <memory>
#include <string>

class CTransferHost {
 public:
  // Makes `source` the live transfer; the previous one's staged files go.
  void Begin(std::shared_ptr<TransferSource> source);
  const std::shared_ptr<TransferSource>& Live() const { return live_; }
  std::u16string LiveTransferNonce() const;
  void OnArchiveClosed();

 private:
  std::shared_ptr<TransferSource> live_;
};
