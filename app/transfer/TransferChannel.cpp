/*
 * Carries a transfer's items between two programs over a Unix stream socket. The server makes a
 * folder and a socket, accepts on one thread and gives each connection a thread of its own, which
 * reads fixed-size requests, finds the transfer by its nonce and calls the source through
 * `runThere_`. The client connects once; after that each call sends one request and waits for its
 * one reply. Both ends share the little-endian helpers and the loops that read or write a whole
 * buffer, and a wake pipe ends the server's waits when it is destroyed.
 */
#include "app/transfer/TransferChannel.h"

#include "app/transfer/TransferSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

constexpr size_t kRequestSize = 40;
constexpr size_t kReplyHeadSize = 12;
// Details are a header, a thumbnail and an icon: far below this.
constexpr uint64_t kDetailsLimit = 64 << 20;
enum : uint32_t { kAskDetails = 1, kAskRead = 2, kAskReport = 3, kAskSidecar = 4, kAskSidecarPlaced = 5 };

void PutLe(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLe(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
  return value;
}

// Waits for `fd` or the wake pipe; false when woken or the wait failed.
bool WaitReadable(int fd, int wakeFd) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    // The wake pipe wins over data that is ready at the same moment, so a stopping server takes no
    // further request. A hang-up on `fd` still returns true and shows in the caller's next recv.
    if (n <= 0 || (wakeFd >= 0 && fds[1].revents != 0)) return false;
    return true;
  }
}

bool ReadAll(int fd, uint8_t* out, size_t length, int wakeFd = -1) {
  while (length > 0) {
    // A stream may deliver one request in several parts, so the wait comes before each recv and
    // not just before the first. A peer that closes halfway makes recv return 0, and the whole
    // read fails.
    if (wakeFd >= 0 && !WaitReadable(fd, wakeFd)) return false;
    const ssize_t n = ::recv(fd, out, length, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return; without it the SIGPIPE would by
    // default end the program.
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // The kernel fills in these credentials, not the peer. A failed query counts as another user.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer && peer.uid == ::getuid();
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // The path must leave room for a terminating zero, which the cleared struct supplies: where
  // `sun_path` has 108 bytes, 107 characters still fit.
  if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// A folder of this user that no one else may enter, holding a socket of this user; no link on the way's end.
bool IsPrivateSocket(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A socket directly under the root is refused too, as it has no folder of its own whose owner
  // and mode could be checked.
  if (path.empty() || path[0] != '/' || slash == 0 || slash == std::string::npos) return false;
  struct stat folder {}, socket {};
  if (::lstat(path.substr(0, slash).c_str(), &folder) != 0 || ::lstat(path.c_str(), &socket) != 0) return false;
  // lstat does not follow a link, so a link in either place fails the type tests. The mask covers
  // the group and other bits: mode 0700 passes, while 0750 leaves 050 and fails.
  return S_ISDIR(folder.st_mode) && folder.st_uid == ::getuid() && (folder.st_mode & 077) == 0 &&
         S_ISSOCK(socket.st_mode) && socket.st_uid == ::getuid();
}

// Someone serves the socket (or may: anything but a refusal counts as serving).
bool Served(const std::string& path) {
  sockaddr_un address;
  if (!SocketAddress(path, address)) return true;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  // errno is read before the close below, which could change it.
  const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
  ::close(fd);
  return !refused;
}

// The folders of runs that were killed: a folder of this user whose socket no program serves any more. A folder
// without its socket may be one a starting program has just made, and stays.
void RemoveStaleChannelFolders(const std::string& base) {
  DIR* dir = ::opendir(base.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(kChannelFolderPrefix, 0) != 0) continue;
    const std::string folder = base + "/" + name, socket = folder + "/s";
    struct stat info {}, socketInfo {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) continue;
    if (::lstat(socket.c_str(), &socketInfo) != 0 || !S_ISSOCK(socketInfo.st_mode) || socketInfo.st_uid != ::getuid())
      continue;
    if (Served(socket)) continue;
    ::unlink(socket.c_str());
    ::rmdir(folder.c_str());
  }
  ::closedir(dir);
}

bool Reply(int fd, ChannelStatus status, const std::vector<uint8_t>& bytes) {
  uint8_t head[kReplyHeadSize];
  PutLe(head, static_cast<uint32_t>(status), 4);
  // A failed status announces zero bytes even if `bytes` holds some, because the client takes a
  // failure with a length as a broken reply.
  PutLe(head + 4, status == ChannelStatus::kOk ? bytes.size() : 0, 8);
  return WriteAll(fd, head, sizeof head) &&
         (status != ChannelStatus::kOk || bytes.empty() || WriteAll(fd, bytes.data(), bytes.size()));
}

}  // namespace

CTransferChannelServer::CTransferChannelServer(std::string base, Lookup lookup, RunThere runThere)
    : base_(std::move(base)), lookup_(std::move(lookup)), runThere_(std::move(runThere)) {}

CTransferChannelServer::~CTransferChannelServer() {
  // The order matters: the wake byte ends the waits, the join lets the threads finish, and only
  // then are the descriptors they use closed. Nobody reads the byte out, so the pipe stays
  // readable and wakes every thread that polls it, not just the first.
  if (wakeFds_[1] >= 0) {
    const uint8_t wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFds_[1], &wake, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (int* fd : {&listenFd_, &wakeFds_[0], &wakeFds_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  if (!address_.empty()) ::unlink(address_.c_str());
  if (!folder_.empty()) ::rmdir(folder_.c_str());
}

bool CTransferChannelServer::Start() {
  if (!address_.empty()) return true;
  RemoveStaleChannelFolders(base_);
  // mkdtemp replaces the X's in place, so it needs a writable string, and it makes the folder with
  // mode 0700, which the client's own check demands.
  std::string pattern = base_ + "/" + std::string(kChannelFolderPrefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  folder_ = pattern;
  const std::string path = folder_ + "/s";
  sockaddr_un address;
  if (!SocketAddress(path, address) || ::pipe2(wakeFds_, O_CLOEXEC) != 0) return false;
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  // Set as soon as bind has made the socket file, so the destructor unlinks it even when a later
  // step fails; the folder could not be removed while the file is in it.
  address_ = path;
  if (::listen(listenFd_, 4) != 0) return false;
  try {
    thread_ = std::thread(&CTransferChannelServer::Serve, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CTransferChannelServer::Serve() {
  std::vector<std::thread> connections;
  while (WaitReadable(listenFd_, wakeFds_[0])) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (!PeerIsThisUser(fd)) {
      ::close(fd);
      continue;
    }
    // Each paste on its own: one that waits for its program must not hold up another.
    try {
      connections.emplace_back([this, fd] {
        ServeConnection(fd);
        ::close(fd);
      });
    } catch (const std::system_error&) {
      ::close(fd);
    }
  }
  // The connection threads use `this`, so they must end before Serve does. The wake byte that
  // stops the accept loop also ends their waits for a next request.
  for (std::thread& connection : connections) connection.join();
}

void CTransferChannelServer::ServeConnection(int fd) {
  uint8_t request[kRequestSize];
  std::vector<uint8_t> bytes;
  std::shared_ptr<TransferSource> read;  // the transfer this paste read from
  bool reported = false;
  while (ReadAll(fd, request, sizeof request, wakeFds_[0])) {
    const uint32_t kind = static_cast<uint32_t>(GetLe(request, 4));
    TransferNonce nonce;
    std::memcpy(nonce.data(), request + 4, nonce.size());
    const uint32_t item = static_cast<uint32_t>(GetLe(request + 20, 4));
    const uint64_t offset = GetLe(request + 24, 8);
    const uint64_t length = GetLe(request + 32, 8);
    ChannelStatus status = ChannelStatus::kRefused;
    bytes.clear();
    // The piece limit is checked here as well as in the client, before the source sizes a buffer
    // from the requested length. An unknown nonce or kind leaves the status at kRefused.
    if (std::shared_ptr<TransferSource> source = lookup_(nonce);
        source && kind >= kAskDetails && kind <= kAskSidecarPlaced &&
        (kind != kAskRead || length <= kChannelPieceLimit)) {
      // Stays kBusy if `runThere_` does not run the function; otherwise the source's answer
      // replaces it. The function writes to locals by reference, so `runThere_` must not return
      // while it may still run.
      status = ChannelStatus::kBusy;
      runThere_([&] {
        if (kind == kAskDetails) status = source->RenderItemDetails(item, bytes);
        if (kind == kAskRead) status = source->ReadItem(item, offset, length, bytes);
        if (kind == kAskReport) {
          status = source->OnChannelReport(static_cast<uint32_t>(offset)) ? ChannelStatus::kOk : ChannelStatus::kRefused;
        }
        if (kind == kAskSidecar) status = source->RenderItemSidecar(item, bytes);
        if (kind == kAskSidecarPlaced) status = source->OnSidecarPlaced(item);
      });
      // Only an accepted report counts, and a later refused one does not undo it. Any other
      // request marks the transfer as read; whether all of it was read is asked of the source
      // after the loop.
      if (kind == kAskReport) reported = reported || status == ChannelStatus::kOk;
      if (kind != kAskReport) read = source;
    }
    if (!Reply(fd, status, bytes)) break;
  }
  // A paste that read a whole cut and went without its report (it ended, or its flush failed): the items stay.
  // Not when this program is the one ending.
  pollfd wake = {wakeFds_[0], POLLIN, 0};
  // A zero timeout only tests whether the wake byte is there and does not wait.
  const bool stopping = ::poll(&wake, 1, 0) > 0;
  if (read && !reported && unreported_ && !stopping) {
    runThere_([&] {
      if (read->AwaitsMoveReport()) unreported_(read);
    });
  }
}

CTransferChannelClient::~CTransferChannelClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool CTransferChannelClient::Connect(std::string_view address, const TransferNonce& nonce) {
  const std::string path(address);
  sockaddr_un socketAddress;
  // One object makes one connection: a second call fails and leaves the first in place. The path
  // is checked before anything connects to it.
  if (fd_ >= 0 || !SocketAddress(path, socketAddress) || !IsPrivateSocket(path)) return false;
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0 || !PeerIsThisUser(fd_)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  nonce_ = nonce;
  return true;
}

// The shared round trip behind the public calls. `limit` is the most reply bytes the caller
// accepts, 0 for those that expect a bare status.
ChannelStatus CTransferChannelClient::Ask(uint32_t kind, uint32_t item, uint64_t offset, uint64_t length,
                                          uint64_t limit, std::vector<uint8_t>& out) {
  out.clear();
  if (fd_ < 0) return ChannelStatus::kBroken;
  uint8_t request[kRequestSize];
  PutLe(request, kind, 4);
  std::memcpy(request + 4, nonce_.data(), nonce_.size());
  PutLe(request + 20, item, 4);
  PutLe(request + 24, offset, 8);
  PutLe(request + 32, length, 8);
  uint8_t head[kReplyHeadSize];
  if (!WriteAll(fd_, request, sizeof request) || !ReadAll(fd_, head, sizeof head)) return ChannelStatus::kBroken;
  // Kept as a number until it is checked: kBroken is a client-side status, so a 3 sent by the
  // source counts as a senseless reply.
  const uint32_t status = static_cast<uint32_t>(GetLe(head, 4));
  const uint64_t size = GetLe(head + 4, 8);
  // The source is outside input: a length beyond what was asked for is never allocated.
  if (status > static_cast<uint32_t>(ChannelStatus::kRefused) || size > limit ||
      (status != 0 && size != 0)) {
    return ChannelStatus::kBroken;
  }
  out.resize(static_cast<size_t>(size));
  if (!out.empty() && !ReadAll(fd_, out.data(), out.size())) return ChannelStatus::kBroken;
  return static_cast<ChannelStatus>(status);
}

ChannelStatus CTransferChannelClient::Details(uint32_t item, std::vector<uint8_t>& out) {
  return Ask(kAskDetails, item, 0, 0, kDetailsLimit, out);
}

ChannelStatus CTransferChannelClient::Read(uint32_t item, uint64_t offset, uint64_t length, std::vector<uint8_t>& out) {
  if (length > kChannelPieceLimit) return ChannelStatus::kRefused;
  const ChannelStatus status = Ask(kAskRead, item, offset, length, length, out);
  // The source cuts a piece at the item's end: 100 bytes asked at offset 950 of 1000 come back as
  // 50 with kOk, which becomes kRefused here. Callers must therefore ask for ranges that lie
  // wholly within the item.
  return status == ChannelStatus::kOk && out.size() != length ? ChannelStatus::kRefused : status;
}

ChannelStatus CTransferChannelClient::Report(uint32_t effect) {
  std::vector<uint8_t> ignored;
  // The effect travels in the offset field, where the server looks for it on this kind of request.
  return Ask(kAskReport, 0, effect, 0, 0, ignored);
}

ChannelStatus CTransferChannelClient::Sidecar(uint32_t item, std::vector<uint8_t>& out) {
  return Ask(kAskSidecar, item, 0, 0, kDetailsLimit, out);
}

ChannelStatus CTransferChannelClient::SidecarPlaced(uint32_t item) {
  std::vector<uint8_t> ignored;
  return Ask(kAskSidecarPlaced, item, 0, 0, 0, ignored);
}
