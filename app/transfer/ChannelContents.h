#pragma once
// The deposits of another program's transfer, read through that transfer's channel for a paste here.
#include "app/transfer/DepositPaste.h"
#include "app/transfer/TransferChannel.h"

#include <atomic>
#include <functional>

class ChannelContentSource : public IDepositContentSource {
 public:
  // A source that cannot reach its archive now is asked again after `pause` until it answers, or the stop
  // flag is raised.
  ChannelContentSource(CTransferChannelClient& client, const std::atomic<bool>* stop, std::function<void()> pause);

  bool Details(size_t index, std::vector<uint8_t>& out) override;
  bool Read(size_t index, uint64_t offset, uint8_t* out, uint64_t length) override;
  // Item `index`'s sidecar (EncodeTransferSidecar), and the word that it was placed.
  bool Sidecar(size_t index, std::vector<uint8_t>& out);
  bool SidecarPlaced(size_t index);

 private:
  bool Ask(const std::function<ChannelStatus()>& ask);

  CTransferChannelClient& client_;
  const std::atomic<bool>* stop_;
  std::function<void()> pause_;
  std::vector<uint8_t> piece_;
};
