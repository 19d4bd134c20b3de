/*
 * Keeps a small text note beside a copy: the hex digest and the size of the content that is known
 * to be in the archive. WriteHomeMark builds the note under a second name and renames it into
 * place. CopyIsHome parses it strictly, then hashes the copy in pieces and compares. A missing,
 * short or malformed note means "not home", so in doubt the copy is kept.
 */
#include "app/external/HomeMarks.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <cryptopp/sha.h>

#include "app/helpers/FileChunks.h"

namespace {

constexpr size_t kMarkLength = 64 + 1 + 20 + 1;  // hex digest, space, size, newline (at most)

std::string MarkText(const FileStamp& home) {
  std::string text;
  static const char kHex[] = "0123456789abcdef";
  // The high half of each byte comes first, so 0x3A is written as "3a"; CopyIsHome relies on this
  // order.
  for (uint8_t byte : home.digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  char size[24];
  snprintf(size, sizeof size, " %" PRIu64 "\n", home.size);
  return text + size;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The digest and size of the regular file at `path` (no symbolic link), read in pieces.
bool StampOfContent(const std::string& path, uint64_t expectedSize, Sha256Digest& digest) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // A copy of another size fails here, before any of it is read.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == expectedSize;
  CryptoPP::SHA256 hash;
  std::vector<uint8_t> piece(1 << 20);
  uint64_t total = 0;
  while (ok) {
    const ssize_t n = read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    hash.Update(piece.data(), size_t(n));
    total += uint64_t(n);
  }
  close(fd);
  // The bytes read are counted again, since the file may grow or shrink after the fstat.
  if (!ok || total != expectedSize) return false;
  hash.Final(digest.data());
  return true;
}

}  // namespace

std::string HomeMarkPath(const std::string& copyPath) {
  const size_t slash = copyPath.rfind('/');
  return (slash == std::string::npos ? std::string() : copyPath.substr(0, slash + 1)) + std::string(kHomeMarkName);
}

bool WriteHomeMark(const std::string& copyPath, const FileStamp& home) {
  const std::string mark = HomeMarkPath(copyPath);
  // The new file lies in the same folder as the note, so rename can replace it in one step:
  // "/r/open1/.home" is written as "/r/open1/.home.new" first.
  const std::string fresh = mark.substr(0, mark.size() - kHomeMarkName.size()) + std::string(kHomeMarkNewName);
  const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string text = MarkText(home);
  const bool written = WriteFileChunked(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(fresh.c_str(), mark.c_str()) != 0) {
    const int saved = errno;
    unlink(fresh.c_str());
    errno = saved;
    return false;
  }
  return true;
}

bool CopyIsHome(const std::string& copyPath) {
  const int fd = open(HomeMarkPath(copyPath).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char text[kMarkLength + 1] = {};
  const ssize_t n = read(fd, text, kMarkLength);
  close(fd);
  // The shortest valid note has 64 digits, a space, one size digit and a newline, which makes 67
  // bytes.
  if (n < 67) return false;
  Sha256Digest marked{};
  for (size_t i = 0; i < 2 * marked.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return false;
    // Two digits fill one byte: "a3" gives 0x0A, then 0xA3.
    marked[i / 2] = uint8_t(marked[i / 2] << 4 | digit);
  }
  uint64_t size = 0;
  size_t at = 65;
  if (text[64] != ' ' || text[at] < '0' || text[at] > '9') return false;
  for (; at < size_t(n) && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Checked before multiplying: at the largest value let through, ten times the size plus 9
    // still fits in 64 bits.
    if (size > (UINT64_MAX - 9) / 10) return false;
    size = size * 10 + uint64_t(text[at] - '0');
  }
  // The newline has to be the last byte read, so a note cut off within its size is not taken for a
  // smaller number.
  if (at + 1 != size_t(n) || text[at] != '\n') return false;
  Sha256Digest digest{};
  return StampOfContent(copyPath, size, digest) && digest == marked;
}
