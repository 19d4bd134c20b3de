#pragma once
// One copy, cut or drag: what was given (the item kind, the archive, its source folder and paths), a random
// 128-bit nonce that every block of the transfer carries, and the completion that removes the sources of a
// move once, and only after the target reported that everything was written.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class TransferItemKind { kDeposits, kTagItems, kCategoryItems };

// Which list started a transfer; the completion removes through that list's own delete.
enum ClipboardSourceKind : int {
  kSourceNone = 0,
  kSourceFolderTree = 1,
  kSourceDepositList = 2,
  kSourceTagTree = 3,
  kSourceTagItemList = 4,
  kSourceCategoryTree = 5,
  kSourceCategoryItemList = 6,
};

using TransferNonce = std::array<uint8_t, 16>;

// 16 bytes from the kernel's random source.
TransferNonce MakeTransferNonce();
// 32 lower-case hexadecimal digits, the form the item blocks carry as their selection id.
std::u16string TransferNonceText(const TransferNonce& nonce);

// "CFCFX_TRANSFER": the nonce, so that a paste can tell a transfer of this process from any other.
std::vector<uint8_t> EncodeTransferIdentity(const TransferNonce& nonce);
std::optional<TransferNonce> DecodeTransferIdentity(std::span<const uint8_t> bytes);

class Transfer {
 public:
  using Completion = std::function<void(const Transfer&)>;

  // `paths` are the selected items' absolute archive paths; `sourceFolder` has no trailing separator (the root
  // is ""). `preferredEffect` is 1 for a clipboard copy, 2 for a cut and 0 for a drag.
  Transfer(TransferItemKind kind, ClipboardSourceKind source, std::u16string archiveId, std::u16string sourceFolder,
           std::vector<std::u16string> paths, uint32_t preferredEffect);
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  TransferItemKind Kind() const { return kind_; }
  ClipboardSourceKind Source() const { return source_; }
  const std::u16string& ArchiveId() const { return archiveId_; }
  const std::u16string& SourceFolder() const { return sourceFolder_; }
  const std::vector<std::u16string>& Paths() const { return paths_; }
  const TransferNonce& Nonce() const { return nonce_; }
  std::u16string NonceText() const { return TransferNonceText(nonce_); }
  uint32_t PreferredEffect() const { return preferredEffect_; }
  bool IsDrag() const { return preferredEffect_ == 0; }

  // Every item the transfer's blocks describe, in block order (each selected folder followed by what lies
  // below it): item i of a deposit block is read from ItemPaths()[i].
  void SetItemPaths(std::vector<std::u16string> paths);
  std::vector<std::u16string> ItemPaths() const;

  // The items a paste of references really moved, by their block names (set before the paste reports): the
  // completion of a tag or category item move removes only those.
  void SetMovedItems(std::vector<std::u16string> names);
  std::vector<std::u16string> MovedItems() const;

  // The sidecars (source paths) that another program's paste placed beside the moved deposits, set before the
  // paste reports: the completion removes only those with their deposits, and keeps every other.
  void SetCarriedSidecars(std::vector<std::u16string> paths);
  std::vector<std::u16string> CarriedSidecars() const;

  // Runs at most once, on the thread that reports the move; the owner defers the removal while a worker runs.
  void SetCompletion(Completion completion);

  // A target's report after its paste wrote every item: "Performed DropEffect" and then "Paste Succeeded". A
  // clipboard copy never completes, whatever a target claims; a cut or a drag does when the effect was a move.
  // The end of a drag itself says nothing: its target may still be writing. True when the completion ran now.
  void SetPerformedEffect(uint32_t effect);
  bool OnPasteSucceeded();
  bool Completed() const;

 private:
  const TransferItemKind kind_;
  const ClipboardSourceKind source_;
  const std::u16string archiveId_;
  const std::u16string sourceFolder_;
  const std::vector<std::u16string> paths_;
  const uint32_t preferredEffect_;
  const TransferNonce nonce_;
  mutable std::mutex mutex_;
  Completion completion_;
  std::vector<std::u16string> itemPaths_;
  std::vector<std::u16string> movedItems_;
  std::vector<std::u16string> carriedSidecars_;
  uint32_t performedEffect_ = 0;
  bool notified_ = false;
};

// The transfers this process has given out and that someone still holds, found by their nonce.
class TransferRegistry {
 public:
  void Add(const std::shared_ptr<Transfer>& transfer);
  std::shared_ptr<Transfer> Find(const TransferNonce& nonce) const;
  // By the text form of an item block's selection id.
  std::shared_ptr<Transfer> FindByText(std::u16string_view text) const;

 private:
  mutable std::mutex mutex_;
  mutable std::map<TransferNonce, std::weak_ptr<Transfer>> live_;
};

// The process's registry.
TransferRegistry& LiveTransfers();
