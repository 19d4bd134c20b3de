/*
 * Fetches details, content and sidecars through the channel client, repeating a request for as
 * long as the answer is busy. Every call goes through Ask, where any final answer other than kOk
 * is a failure.
 */
#include "app/transfer/ChannelContents.h"

#include <algorithm>
#include <cstring>

ChannelContentSource::ChannelContentSource(CTransferChannelClient& client, const std::atomic<bool>* stop,
                                           std::function<void()> pause)
    : client_(client), stop_(stop), pause_(std::move(pause)) {}

bool ChannelContentSource::Ask(const std::function<ChannelStatus()>& ask) {
  for (;;) {
    const ChannelStatus status = ask();
    if (status != ChannelStatus::kBusy) return status == ChannelStatus::kOk;
    // The stop flag is read only after a busy answer, so a request that was answered keeps its
    // result.
    if (stop_ && stop_->load()) return false;
    if (pause_) pause_();
  }
}

bool ChannelContentSource::Details(size_t index, std::vector<uint8_t>& out) {
  // The channel takes 32-bit indexes; a larger one is refused, since cutting it down would name
  // another item.
  return index <= UINT32_MAX && Ask([&] { return client_.Details(static_cast<uint32_t>(index), out); });
}

bool ChannelContentSource::Read(size_t index, uint64_t offset, uint8_t* out, uint64_t length) {
  if (index > UINT32_MAX) return false;
  // A failure part way leaves earlier pieces in `out`, so the caller must discard the buffer on
  // false.
  while (length > 0) {
    const uint64_t want = std::min(length, kChannelPieceLimit);
    if (!Ask([&] { return client_.Read(static_cast<uint32_t>(index), offset, want, piece_); })) return false;
    std::memcpy(out, piece_.data(), want);
    out += want;
    offset += want;
    length -= want;
  }
  return true;
}

bool ChannelContentSource::Sidecar(size_t index, std::vector<uint8_t>& out) {
  return index <= UINT32_MAX && Ask([&] { return client_.Sidecar(static_cast<uint32_t>(index), out); });
}

bool ChannelContentSource::SidecarPlaced(size_t index) {
  return index <= UINT32_MAX && Ask([&] { return client_.SidecarPlaced(static_cast<uint32_t>(index)); });
}
