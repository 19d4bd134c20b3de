#include "engine/VolumeRewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/LastError.h"

namespace {

constexpr uint32_t kCopyClusters = 128;  // 2 MiB per transfer

bool Fail(uint32_t id) {
  SetLastErrorId(id);
  return false;
}

// The path the open archive has now; refused when the file was removed or replaced since it was opened.
bool PathOfOpenFile(int fd, std::string& path) {
  char buffer[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer || buffer[0] != '/') return false;
  path.assign(buffer, static_cast<size_t>(n));
  struct stat byPath {}, byFd {};
  return ::stat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
         byPath.st_ino == byFd.st_ino;
}

bool SyncFolderOf(const std::string& path) {
  const std::string folder = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void CopyCipher(const ArchiveCipher& from, ArchiveCipher& to) {
  to.mode = from.mode;
  to.key = from.key;
  to.iv = from.iv;
}

// The new file until it has replaced the archive: removed again unless committed.
struct PendingFile {
  std::string path;
  ArchiveVolume volume;
  bool committed = false;
  ~PendingFile() {
    if (committed) return;
    volume.CloseFile();
    if (!path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

uint64_t RewriteRoomNeeded(const VolumeRewrite& plan) {
  uint64_t clusters = 0;
  for (size_t k = kFirstCluster; k < plan.origin.size(); ++k) clusters += plan.origin[k] != 0;
  return DataAreaOffset(static_cast<uint32_t>(plan.fat.size())) + clusters * kClusterSize;
}

bool RewriteVolume(ArchiveVolume& volume, const VolumeRewrite& plan) {
  const uint32_t n = volume.ClusterCount();
  if (!volume.isOpen || plan.fat.size() != n || plan.origin.size() != n || plan.highWater >= n) {
    return Fail(kIdsCannotCreateDeposit);
  }
  ArchiveHeader header;
  volume.GetHeader(header);
  ArchiveSuperblock superblock;
  if (!volume.GetSuperblock(superblock)) return Fail(kIdsCannotCreateDeposit);
  // Dirty clusters reach the old file under the old key, so the direct reads below see the newest data.
  if (!volume.FlushCache()) return false;

  std::string path;
  if (!PathOfOpenFile(volume.file, path)) return Fail(kIdsCannotCreateDeposit);
  const uint64_t needed = RewriteRoomNeeded(plan);
  struct statvfs fs {};
  const std::string folder = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
  if (::statvfs(folder.c_str(), &fs) != 0) return Fail(kIdsCannotCreateDeposit);
  if (static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < needed) return Fail(kIdsNoRoomForRewrite);

  PendingFile pending;
  std::string pattern = path + ".rewrite-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Fail(kIdsCannotCreateDeposit);
  pending.path = pattern;
  pending.volume.file = fd;
  pending.volume.isOpen = true;
  struct stat st {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(volume.file, &st) != 0 ||
      ::fchmod(fd, st.st_mode & 07777) != 0) {
    return Fail(kIdsCannotCreateDeposit);
  }
  ArchiveVolume& target = pending.volume;
  target.fat = plan.fat;
  CopyCipher(*volume.headerCipher, *target.headerCipher);
  CopyCipher(*volume.dataCipher, *target.dataCipher);
  if (plan.newDataKey) target.dataCipher->key = *plan.newDataKey;

  // Space is taken before each write, so a disk that fills up meanwhile fails cleanly with the old file whole.
  if (::posix_fallocate(fd, 0, static_cast<off_t>(DataAreaOffset(n))) != 0) return Fail(kIdsNoRoomForRewrite);
  const uint64_t total = (needed - DataAreaOffset(n)) / kClusterSize;
  uint64_t done = 0;
  std::vector<uint8_t> buffer(static_cast<size_t>(kCopyClusters) * kClusterSize);
  bool ok = true;
  for (uint32_t k = kFirstCluster; ok && k < n;) {
    if (plan.origin[k] == 0) {
      ++k;
      continue;
    }
    uint32_t count = 1;
    while (count < kCopyClusters && k + count < n && plan.origin[k + count] != 0 &&
           plan.origin[k + count] == plan.origin[k] + count) {
      ++count;
    }
    const uint64_t bytes = static_cast<uint64_t>(count) * kClusterSize;
    const uint64_t at = ClusterOffset(n, k);
    if (::posix_fallocate(fd, static_cast<off_t>(at), static_cast<off_t>(bytes)) != 0) {
      ok = Fail(kIdsNoRoomForRewrite);
      break;
    }
    ok = volume.ReadBytes(ClusterOffset(n, plan.origin[k]), buffer.data(), bytes) &&
         target.WriteBytes(at, buffer.data(), bytes);
    done += count;
    k += count;
    if (plan.progress) plan.progress(done, total);
  }
  std::fill(buffer.begin(), buffer.end(), 0);  // deciphered data
  if (!ok) return false;
  if (plan.beforeCommit && !plan.beforeCommit(target)) return false;

  header.highWaterCluster = plan.highWater;
  target.header = header;
  target.superblock = superblock;
  target.volumeInfo = volume.volumeInfo;
  target.headerDirty = target.superblockDirty = target.fatDirty = true;
  if (!target.FlushMetadata() || !target.Sync()) return false;
  if (::rename(pending.path.c_str(), path.c_str()) != 0) return Fail(kIdsCannotCreateDeposit);
  // From here on the new file is the archive, whatever follows.
  pending.committed = true;
  SyncFolderOf(path);

  volume.CloseFile();
  volume.file = target.file;
  volume.isOpen = true;
  target.file = -1;
  target.isOpen = false;
  volume.fat = plan.fat;
  volume.header = header;
  volume.superblock = superblock;
  volume.headerDirty = volume.superblockDirty = volume.fatDirty = false;
  volume.headerStale = volume.superblockStale = volume.fatStale = false;
  if (plan.newDataKey) std::swap(volume.dataCipher, target.dataCipher);  // the old one is wiped with `target`
  // Records the table as the file holds it (the same bytes again).
  return volume.WriteFatImage(volume.fat);
}

bool IdentityRewrite(ArchiveVolume& volume, VolumeRewrite& plan) {
  if (volume.fatStale && !volume.LoadFat()) return Fail(kIdsCannotCreateDeposit);
  plan.fat = volume.fat;
  plan.origin.assign(plan.fat.size(), 0);
  for (uint32_t k = kFirstCluster; k < plan.fat.size(); ++k) plan.origin[k] = plan.fat[k] != kFatFree ? k : 0;
  plan.highWater = volume.HighWaterCluster();
  return true;
}

bool ChangeVolumePassword(ArchiveVolume& volume, const std::string& newKey) {
  const int32_t mode = volume.headerCipher->mode;
  if (mode < kCipherAes256Cfb || mode > kCipherAes256Xts) return false;
  // The old file gets everything pending under the old keys first, so it stays whole if the change fails.
  if (!volume.FlushCache() || !volume.FlushMetadata()) return false;
  ArchiveHeader oldHeader;
  volume.GetHeader(oldHeader);
  ArchiveSuperblock oldSuperblock;
  if (!volume.GetSuperblock(oldSuperblock)) return Fail(kIdsCannotCreateDeposit);
  std::string oldKey = volume.headerCipher->key;

  ArchiveSuperblock superblock = oldSuperblock;
  superblock.SetPasswordDigest(Md5Hex(newKey));
  ArchiveHeader header = oldHeader;
  header.passwordEmpty = newKey.empty() ? 1 : 0;
  volume.SetSuperblock(superblock);
  volume.SetHeader(header);
  volume.headerCipher->key = newKey;

  bool ok;
  if (header.authType == kAuthOfflineOpen) {
    ok = volume.Reencrypt(newKey);
  } else {  // the data key is not the password's: only the metadata changes, through the same safe path
    VolumeRewrite plan;
    ok = IdentityRewrite(volume, plan) && RewriteVolume(volume, plan);
  }
  if (!ok) {
    volume.headerCipher->key = oldKey;
    volume.header = oldHeader;
    volume.superblock = oldSuperblock;
    volume.headerDirty = volume.superblockDirty = false;  // the file holds exactly these
  }
  WipeString(oldKey);
  return ok;
}
