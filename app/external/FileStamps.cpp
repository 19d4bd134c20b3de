/*
 * Stamps a temporary copy with its modification time, size and SHA-256 digest, so that a later
 * look can tell whether it changed. StatFile gives the cheap part and leaves the digest in the
 * stamp untouched. ReadWholeFile returns the bytes and fills all three. Both refuse symbolic links
 * and whatever is not a regular file.
 */
#include "app/external/FileStamps.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cryptopp/sha.h>

Sha256Digest Sha256Of(const uint8_t* data, size_t size) {
  Sha256Digest digest{};
  CryptoPP::SHA256 hash;
  hash.CalculateDigest(digest.data(), data, size);
  return digest;
}

namespace {
void FillStamp(const struct stat& st, FileStamp& stamp) {
  stamp.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.size = uint64_t(st.st_size);
}
}  // namespace

bool StatFile(const std::string& path, FileStamp& stamp) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  FillStamp(st, stamp);
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, FileStamp& stamp) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat before {};
  bool ok = fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
  if (!ok && errno == 0) errno = EINVAL;
  out.clear();
  if (ok) {
    out.resize(size_t(before.st_size));
    size_t done = 0;
    while (ok && done < out.size()) {
      // A read may return less than asked, so the loop goes on from what has arrived; each request
      // is capped at 256 MiB.
      const ssize_t n = read(fd, out.data() + done, std::min<size_t>(out.size() - done, 0x10000000));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;  // shorter than it claimed: it is being rewritten
        ok = false;
      } else {
        done += size_t(n);
      }
    }
    uint8_t extra = 0;
    struct stat after {};
    // One more read must find the end, which catches a file that grew past the size first taken.
    // The second fstat catches a rewrite that kept the length.
    if (ok && (read(fd, &extra, 1) != 0 || fstat(fd, &after) != 0 || after.st_size != before.st_size ||
               after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)) {
      errno = EAGAIN;  // written to while we read
      ok = false;
    }
  }
  // close may overwrite errno, which tells the caller why the read failed.
  const int saved = errno;
  close(fd);
  errno = saved;
  if (!ok) {
    out.clear();
    return false;
  }
  FillStamp(before, stamp);
  stamp.digest = Sha256Of(out.data(), out.size());
  return true;
}
