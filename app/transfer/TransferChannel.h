#pragma once
// The channel of this program's transfers: a Unix socket in a private folder (0700) through which a paste in
// another program of ours reads the deposits of a transfer in pieces and reports what it wrote. Reading the
// clipboard never reaches it: only a target that connects, names the transfer's nonce and reports after its
// paste can complete a cut. Each end checks that the other runs as the same user.
//
// Requests, little-endian: u32 kind, 16-byte nonce, u32 item, u64 offset, u64 length (40 bytes).
//   kind 1: the item's details (EncodeDepositDetails); 2: up to `length` bytes (at most kChannelPieceLimit) of
//   its data from `offset`; 3: the paste wrote every item, with its effect in `offset`; 4: the sidecar of an
//   item the "CFCFX_SIDECARS" block names (EncodeTransferSidecar); 5: the paste placed that sidecar beside the
//   item (sent before 3). A kind the source does not know is refused.
// Replies: u32 status, u64 length, then that many bytes.
#include "app/transfer/Transfer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TransferSource;

inline constexpr uint64_t kChannelPieceLimit = 4 << 20;
inline constexpr std::string_view kChannelFolderPrefix = "cofrix-channel-";

enum class ChannelStatus : uint32_t {
  kOk = 0,
  kBusy = 1,     // the source cannot reach its archive now: ask again
  kRefused = 2,  // no such transfer or item, or the item is gone
  kBroken = 3,   // (client side) the connection failed or the reply made no sense
};

class CTransferChannelServer {
 public:
  // The live transfer of that nonce, or null.
  using Lookup = std::function<std::shared_ptr<TransferSource>(const TransferNonce&)>;
  // Runs `f` where the source's archive may be read (the UI thread) and returns once it ran; false when not.
  using RunThere = std::function<bool(const std::function<void()>& f)>;

  CTransferChannelServer(std::string base, Lookup lookup, RunThere runThere);
  ~CTransferChannelServer();  // stops serving; the socket and its folder go
  CTransferChannelServer(const CTransferChannelServer&) = delete;
  CTransferChannelServer& operator=(const CTransferChannelServer&) = delete;

  // Listens in a new private folder under the base; false (nothing listens) when that fails. Folders that killed
  // runs left under the base (their socket served by no one) go first.
  bool Start();
  // The socket's path, for the clipboard; empty until started.
  const std::string& Address() const { return address_; }
  // Hears, where RunThere runs, of a paste that read every item of a cut and closed its connection without
  // reporting the move: its items were kept. Set before Start.
  void SetUnreported(std::function<void(const std::shared_ptr<TransferSource>&)> unreported) {
    unreported_ = std::move(unreported);
  }

 private:
  void Serve();
  void ServeConnection(int fd);

  std::string base_;
  Lookup lookup_;
  RunThere runThere_;
  std::function<void(const std::shared_ptr<TransferSource>&)> unreported_;
  std::string folder_;
  std::string address_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::thread thread_;
};

class CTransferChannelClient {
 public:
  CTransferChannelClient() = default;
  ~CTransferChannelClient();
  CTransferChannelClient(const CTransferChannelClient&) = delete;
  CTransferChannelClient& operator=(const CTransferChannelClient&) = delete;

  // `address` comes from the clipboard: only a socket of this user in a folder of this user that nobody else
  // may enter is connected to, and only when the program listening there runs as this user.
  bool Connect(std::string_view address, const TransferNonce& nonce);
  ChannelStatus Details(uint32_t item, std::vector<uint8_t>& out);
  // `out` gets exactly `length` bytes, or the status says why not.
  ChannelStatus Read(uint32_t item, uint64_t offset, uint64_t length, std::vector<uint8_t>& out);
  ChannelStatus Report(uint32_t effect);
  ChannelStatus Sidecar(uint32_t item, std::vector<uint8_t>& out);
  ChannelStatus SidecarPlaced(uint32_t item);

 private:
  ChannelStatus Ask(uint32_t kind, uint32_t item, uint64_t offset, uint64_t length, uint64_t limit,
                    std::vector<uint8_t>& out);

  int fd_ = -1;
  TransferNonce nonce_{};
};
