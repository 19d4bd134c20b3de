/*
 * Holds the state of one copy, cut or drag and finds it again by nonce when a paste reports back.
 * What was given at construction is constant and read without a lock; the lists, the effect and
 * the completion share one mutex. The target's effect must be set before the success report,
 * because the report decides from it whether the completion runs. The registry holds weak
 * pointers, so it does not keep a transfer alive.
 */
#include "app/transfer/Transfer.h"

#include "app/transfer/TransferFormats.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

TransferNonce MakeTransferNonce() {
  TransferNonce nonce{};
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what it has. Any other error throws, and no Transfer is constructed with a
  // partly filled nonce.
  while (got < nonce.size()) {
    const ssize_t n = ::getrandom(nonce.data() + got, nonce.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("no random bytes: ") + std::strerror(errno));
    }
    got += static_cast<size_t>(n);
  }
  return nonce;
}

std::u16string TransferNonceText(const TransferNonce& nonce) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text;
  for (uint8_t b : nonce) {
    // The high half of the byte comes first: 0x3A gives "3a".
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

std::vector<uint8_t> EncodeTransferIdentity(const TransferNonce& nonce) { return {nonce.begin(), nonce.end()}; }

std::optional<TransferNonce> DecodeTransferIdentity(std::span<const uint8_t> bytes) {
  TransferNonce nonce{};
  // Exactly 16 bytes are accepted; a shorter or longer block yields no identity.
  if (bytes.size() != nonce.size()) return std::nullopt;
  std::memcpy(nonce.data(), bytes.data(), nonce.size());
  return nonce;
}

Transfer::Transfer(TransferItemKind kind, ClipboardSourceKind source, std::u16string archiveId,
                   std::u16string sourceFolder, std::vector<std::u16string> paths, uint32_t preferredEffect)
    : kind_(kind),
      source_(source),
      archiveId_(std::move(archiveId)),
      sourceFolder_(std::move(sourceFolder)),
      paths_(std::move(paths)),
      preferredEffect_(preferredEffect),
      nonce_(MakeTransferNonce()) {}

void Transfer::SetItemPaths(std::vector<std::u16string> paths) {
  std::lock_guard lock(mutex_);
  itemPaths_ = std::move(paths);
}

std::vector<std::u16string> Transfer::ItemPaths() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so a later SetItemPaths cannot change the list a caller is
  // reading.
  return itemPaths_;
}

void Transfer::SetMovedItems(std::vector<std::u16string> names) {
  std::lock_guard lock(mutex_);
  movedItems_ = std::move(names);
}

std::vector<std::u16string> Transfer::MovedItems() const {
  std::lock_guard lock(mutex_);
  return movedItems_;
}

void Transfer::SetCarriedSidecars(std::vector<std::u16string> paths) {
  std::lock_guard lock(mutex_);
  carriedSidecars_ = std::move(paths);
}

std::vector<std::u16string> Transfer::CarriedSidecars() const {
  std::lock_guard lock(mutex_);
  return carriedSidecars_;
}

void Transfer::SetCompletion(Completion completion) {
  std::lock_guard lock(mutex_);
  completion_ = std::move(completion);
}

void Transfer::SetPerformedEffect(uint32_t effect) {
  std::lock_guard lock(mutex_);
  performedEffect_ = effect;
}

bool Transfer::OnPasteSucceeded() {
  Completion run;
  {
    std::lock_guard lock(mutex_);
    // The effect is tested as a bit, so a move combined with other bits still counts. Without a
    // reported effect it is 0 and nothing runs.
    if (preferredEffect_ == kDropEffectCopy || notified_ || (performedEffect_ & kDropEffectMove) == 0) return false;
    // Set before the completion runs, so a second report, even from another thread, returns false.
    notified_ = true;
    run = completion_;
  }
  // Called after the lock is released, because the completion may call MovedItems() or
  // CarriedSidecars(), which lock the same non-recursive mutex. With no completion set, the report
  // still counts as done.
  if (run) run(*this);
  return true;
}

bool Transfer::Completed() const {
  std::lock_guard lock(mutex_);
  return notified_;
}

void TransferRegistry::Add(const std::shared_ptr<Transfer>& transfer) {
  std::lock_guard lock(mutex_);
  // Expired entries are dropped here, so the map does not grow with every past transfer.
  for (auto it = live_.begin(); it != live_.end();) it = it->second.expired() ? live_.erase(it) : std::next(it);
  live_[transfer->Nonce()] = transfer;
}

std::shared_ptr<Transfer> TransferRegistry::Find(const TransferNonce& nonce) const {
  std::lock_guard lock(mutex_);
  auto it = live_.find(nonce);
  // lock() gives null when the last owner has let go, so an expired entry looks the same as an
  // unknown nonce.
  return it == live_.end() ? nullptr : it->second.lock();
}

std::shared_ptr<Transfer> TransferRegistry::FindByText(std::u16string_view text) const {
  std::lock_guard lock(mutex_);
  for (const auto& [nonce, weak] : live_) {
    // The comparison is exact, so upper-case digits do not match.
    if (TransferNonceText(nonce) == text) return weak.lock();
  }
  return nullptr;
}

TransferRegistry& LiveTransfers() {
  static TransferRegistry registry;
  return registry;
}
