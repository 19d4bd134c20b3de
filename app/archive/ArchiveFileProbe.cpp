#include "app/archive/ArchiveFileProbe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/base/WideString.h"

ArchiveProbe ProbeArchiveFile(std::u16string_view path) {
  ArchiveProbe probe;
  const std::string file = Utf16ToUtf8(path);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return probe;
  if (st.st_size == 0) {
    probe.result = ProbeResult::kEmpty;
    return probe;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    probe.result = ProbeResult::kUnreadable;
    return probe;
  }
  // The engine holds an exclusive lock for as long as an archive is open; a lock that cannot be had here
  // belongs to another program (or another open of this one). Ours is dropped with the descriptor.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    probe.result = errno == EWOULDBLOCK ? ProbeResult::kInUse : ProbeResult::kUnreadable;
    ::close(fd);
    return probe;
  }
  size_t got = 0;
  while (got < probe.header.size()) {
    const ssize_t n = ::pread(fd, probe.header.data() + got, probe.header.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  probe.headerLength = got;
  probe.result = got == 0 ? ProbeResult::kUnreadable : ProbeResult::kRead;
  return probe;
}
