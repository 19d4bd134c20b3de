/*
 * Writes byte runs to a descriptor and gathers stream data into a vector, both in bounded chunks.
 */
#include "app/helpers/FileChunks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

bool WriteFileChunked(int fd, const uint8_t* bytes, uint64_t count) {
  while (count > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, kFileWriteChunk));
    const ssize_t written = ::write(fd, bytes, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of 0 bytes sets no errno and could repeat forever, so it is made an error.
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes += written;
    count -= static_cast<uint64_t>(written);
  }
  return true;
}

uint64_t ReadAllFromStream(CByteStream& stream, std::vector<uint8_t>& out, uint64_t count) {
  const bool all = count == kReadAll;
  uint64_t total = 0;
  while (all || total < count) {
    const size_t want = all ? kStreamReadChunk : static_cast<size_t>(std::min<uint64_t>(count - total, kStreamReadChunk));
    const size_t start = out.size();
    out.resize(start + want);
    size_t read = 0;
    const bool ok = stream.Read(out.data() + start, want, read);
    if (!ok) read = 0;
    read = std::min(read, want);
    out.resize(start + read);
    total += read;
    // With kReadAll a 10 MiB stream may arrive as 4, 4 and 2 MiB; the short third chunk ends the
    // loop without another read.
    if (!ok || read == 0 || (all && read < want)) break;
  }
  return total;
}
