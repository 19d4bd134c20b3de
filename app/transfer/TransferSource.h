#pragma once
// What one transfer offers a target: the blocks made when it started and the formats rendered only when a
// target asks (deposit contents, staged files for file managers). The window layer wraps it in its data
// object; everything here runs without a display.
#include "app/transfer/DepositTransfer.h"
#include "app/transfer/DesktopStaging.h"
#include "app/transfer/Transfer.h"
#include "app/transfer/TransferChannel.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ArchiveFileSystem;

class TransferSource {
 public:
  // Runs the function on the transfer's archive; false when that archive is not open now or the engine is busy.
  using ArchiveAccess = std::function<bool(const Transfer&, const std::function<void(ArchiveFileSystem&)>&)>;

  TransferSource(std::shared_ptr<Transfer> transfer, ArchiveAccess access, std::string stagingBase);

  // A deposit's sidecar path from its own path.
  using SidecarNaming = std::function<std::u16string(std::u16string_view depositPath)>;

  // A deposit transfer: both descriptor blocks, the identity and, for a clipboard copy or cut, the preferred
  // effect; the contents and the desktop's file lists are rendered on request. With `sidecarOf`, the deposits
  // that bring a sidecar are named too ("CFCFX_SIDECARS"). False when a name does not fit.
  bool OfferDeposits(ArchiveFileSystem& fs, const SidecarNaming& sidecarOf = {});
  // A block made elsewhere (tag and category items), offered as it is.
  void OfferBlock(std::string format, std::vector<uint8_t> bytes);

  const std::shared_ptr<Transfer>& GetTransfer() const { return transfer_; }
  // Every format, the program's own first.
  std::vector<std::string> Formats() const;
  bool Offers(const std::string& format) const;
  // False when the format is not offered or cannot be made now; a target then gets nothing.
  bool Render(const std::string& format, std::vector<uint8_t>& out);
  // What a target sets on the source: "Performed DropEffect", then "Paste Succeeded".
  void SetData(const std::string& format, std::span<const uint8_t> bytes);

  // What the transfer's channel serves a paste of another program: item `index`'s details
  // (EncodeDepositDetails) and up to `length` bytes of its data from `offset`. False when the item is out of
  // range or gone (kRefused), or the archive cannot be reached now (kBusy).
  ChannelStatus RenderItemDetails(size_t index, std::vector<uint8_t>& out);
  ChannelStatus ReadItem(size_t index, uint64_t offset, uint64_t length, std::vector<uint8_t>& out);
  // The sidecar of item `index`, when the "CFCFX_SIDECARS" block names it (EncodeTransferSidecar).
  ChannelStatus RenderItemSidecar(size_t index, std::vector<uint8_t>& out);
  // The target placed that sidecar beside the item; refused for one it was never given.
  ChannelStatus OnSidecarPlaced(size_t index);
  // That target's report after it wrote every item. A move completes only when every deposit of the transfer
  // was served to its last byte: a target cannot have written what it never read. The sidecars it placed and
  // that are still as they were given go with the move (Transfer::CarriedSidecars).
  bool OnChannelReport(uint32_t effect);
  // A cut whose every item went out to a target and whose move was not reported (yet).
  bool AwaitsMoveReport() const;
  // Ends the desktop staging (the files go).
  void EndStaging();

 private:
  bool Stage();
  // Which items bring a sidecar of their own that is not given itself.
  std::vector<uint32_t> FindSidecars(ArchiveFileSystem& fs, const SidecarNaming& sidecarOf);

  std::shared_ptr<Transfer> transfer_;
  ArchiveAccess access_;
  DesktopStaging staging_;
  bool staged_ = false;
  DepositTransferList list_;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> blocks_;
  std::vector<std::string> rendered_;
  std::vector<bool> served_;  // per item: its data went out to its last byte (a folder: its details)
  std::vector<uint64_t> servedUpTo_;
  struct Sidecar {
    std::u16string path;  // empty: the item brings none
    std::optional<size_t> served;  // the hash of the bytes given
    bool placed = false;
  };
  std::vector<Sidecar> sidecars_;  // per item
};
