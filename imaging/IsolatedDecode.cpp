/*
 * Decodes a picture in a forked child, so that a crash or endless loop in a decoder costs only
 * that child. The child sends a Report through a pipe, followed by either palette and pixels or an
 * error text; the parent reads them in the same order under one deadline for the whole transfer.
 * The parent rebuilds the picture from the reported size and depth, and reaps the child on each
 * way out.
 */
#include "imaging/IsolatedDecode.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "imaging/CodecSupport.h"

namespace {

// Both ends apply this cap: the child cuts its text to it, and the parent limits its buffer by it.
constexpr size_t kMaxErrorLength = 4096;

// What the child reports ahead of the palette and pixel rows, or of the error text.
struct Report {
  uint32_t ok;
  uint32_t storedWidth, storedHeight;
  uint32_t width, height, bpp;
  uint32_t errorLength;
};

// A pipe may accept only part of a large buffer, so the loop continues from where the last write
// stopped.
bool WriteAll(int fd, const void* buffer, size_t length) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (length > 0) {
    const ssize_t n = ::write(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, length -= size_t(n);
  }
  return true;
}

// Reads exactly `length` bytes before the deadline; false on an early end, an error or the time running out.
bool ReadAll(int fd, void* buffer, size_t length, std::chrono::steady_clock::time_point deadline, bool& late) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Sets `late` and returns false; the flag lets the caller tell a timeout from a broken pipe or
    // early end.
    if (left.count() <= 0) return late = true, false;
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, int(std::min<int64_t>(left.count(), INT32_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    // A poll that timed out goes round again, where the deadline check decides.
    if (ready == 0) continue;
    const ssize_t n = ::read(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, length -= size_t(n);
  }
  return true;
}

// Runs in the child and never returns. The Report can travel as raw bytes because both processes
// run the same program image.
[[noreturn]] void DecodeAndReport(int fd, IsolatedDecoder decoder, const uint8_t* data, size_t size,
                                  const DecodeOptions& options) {
  CPicture picture;
  PictureSize stored;
  Report report{};
  report.ok = decoder(data, size, picture, options, &stored) && picture.IsValid() ? 1 : 0;
  const std::string error = report.ok ? std::string() : GetPictureError().substr(0, kMaxErrorLength);
  report.storedWidth = stored.width, report.storedHeight = stored.height;
  report.width = picture.GetWidth(), report.height = picture.GetHeight(), report.bpp = picture.GetBpp();
  report.errorLength = uint32_t(error.size());
  bool sent = WriteAll(fd, &report, sizeof report);
  if (sent && report.ok)
    sent = WriteAll(fd, picture.Palette().data(), picture.Palette().size() * sizeof(RgbQuad)) &&
           WriteAll(fd, picture.GetBits(), picture.GetBitsSize());
  else if (sent)
    sent = WriteAll(fd, error.data(), error.size());
  // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
  // otherwise run or be flushed twice.
  _exit(sent ? 0 : 1);
}

struct Child {
  pid_t pid = -1;
  int status = 0;
  // Waits for the child, killing it first when asked, and keeps how it ended.
  void Reap(bool kill) {
    // kill with pid -1 would signal every process the user may signal, and 0 the whole process
    // group, so such values must stop here.
    if (pid <= 0) return;
    if (kill) ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Makes a later Reap, including the destructor's, do nothing, while `status` stays readable.
    pid = -1;
  }
  ~Child() { Reap(true); }
};

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool DecodeInChild(const char* name, IsolatedDecoder decoder, const uint8_t* data, size_t size, CPicture& picture,
                   const DecodeOptions& options, PictureSize* storedSize, std::chrono::seconds limit) {
  picture.Destroy();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return codec::Fail(name, std::string("no pipe: ") + std::strerror(errno));
  // Child is declared after the descriptors and so destroyed before them: it is killed and reaped
  // while the pipe is still open.
  Descriptor readEnd{fds[0]}, writeEnd{fds[1]};
  Child child;
  child.pid = ::fork();
  if (child.pid < 0) return codec::Fail(name, std::string("cannot start the decoder: ") + std::strerror(errno));
  if (child.pid == 0) DecodeAndReport(writeEnd.fd, decoder, data, size, options);
  ::close(writeEnd.fd);
  // Had the parent kept its write end open, the child's death would not show as end of file and
  // the read would wait for the deadline. The -1 keeps the destructor from closing a number that
  // may by then belong to another file.
  writeEnd.fd = -1;

  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool late = false;
  // Reaps first, because the tests below need the final status. `late` is checked before it, since
  // a child killed for being slow would otherwise be reported as crashed by a signal.
  auto broken = [&]() {
    picture.Destroy();
    child.Reap(true);
    if (late) return codec::Fail(name, "decoding took longer than " + std::to_string(limit.count()) + " s");
    if (WIFSIGNALED(child.status))
      return codec::Fail(name, "the decoder crashed on this file (signal " + std::to_string(WTERMSIG(child.status)) + ")");
    // A sanitizer that catches the crash ends the child with its own status.
    if (WIFEXITED(child.status) && WEXITSTATUS(child.status) != 0)
      return codec::Fail(name, "the decoder crashed on this file (exit status " +
                                   std::to_string(WEXITSTATUS(child.status)) + ")");
    return codec::Fail(name, "the decoder ended without a picture");
  };
  Report report{};
  if (!ReadAll(readEnd.fd, &report, sizeof report, deadline, late)) return broken();
  if (!report.ok) {
    std::string error(std::min<size_t>(report.errorLength, kMaxErrorLength), '\0');
    if (!ReadAll(readEnd.fd, error.data(), error.size(), deadline, late)) return broken();
    child.Reap(false);
    SetPictureError(error.empty() ? std::string(name) + ": damaged file" : error);
    return false;
  }
  // Checked before anything is allocated, as the report comes from a process whose memory a faulty
  // decoder may have damaged.
  if (report.bpp != 8 && report.bpp != 24 && report.bpp != 32) return broken();
  if (!codec::CreatePicture(name, picture, report.width, report.height, report.bpp, options)) {
    // The child may be blocked writing pixels nobody will read, so waiting without a kill could
    // hang.
    child.Reap(true);
    return false;
  }
  // The report carries no byte counts for these blocks; both sides take them from their own
  // picture, so equal width, height and depth must give equal palette and row sizes.
  if (!ReadAll(readEnd.fd, picture.Palette().data(), picture.Palette().size() * sizeof(RgbQuad), deadline, late) ||
      !ReadAll(readEnd.fd, picture.GetBits(), picture.GetBitsSize(), deadline, late))
    return broken();
  child.Reap(false);
  if (storedSize != nullptr) *storedSize = PictureSize{report.storedWidth, report.storedHeight};
  return true;
}
