#include "engine/volume/VolumeRewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/base/LastError.h"
#include "engine/volume/ClusterCopyPipeline.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/VolumeJournal.h"

namespace {

bool Fail(uint32_t id) {
  SetLastErrorId(id);
  return false;
}

thread_local uint64_t t_roomNeeded = 0;

bool NoRoom(const VolumeRewrite& plan) {
  t_roomNeeded = RewriteRoomNeeded(plan);
  return Fail(kIdsNoRoomForRewrite);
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

bool CopyClusters(ArchiveVolume& volume, ArchiveVolume& target, const VolumeRewrite& plan) {
  ClusterCopy copy;
  copy.source = volume.file;
  copy.target = target.file;
  copy.clusterCount = volume.ClusterCount();
  copy.origin = &plan.origin;
  copy.from = volume.dataCipher.get();
  copy.to = target.dataCipher.get();
  copy.progress = plan.progress;
  const int error = CopyClustersInOrder(copy);
  if (error == ENOSPC || error == EFBIG || error == EDQUOT) return NoRoom(plan);
  return error == 0 || Fail(kIdsCannotCreateDeposit);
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

void RemoveEndedRewrites(const std::string& archivePath) {
  const size_t slash = archivePath.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : archivePath.substr(0, std::max<size_t>(slash, 1));
  const std::string prefix = archivePath.substr(slash == std::string::npos ? 0 : slash + 1) + ".rewrite-";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A running rewrite holds its file's lock until it has renamed the file over the archive.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

uint64_t LastRewriteRoomNeeded() { return t_roomNeeded; }

uint64_t RewriteRoomNeeded(const VolumeRewrite& plan) {
  uint64_t clusters = 0;
  for (size_t k = kFirstCluster; k < plan.origin.size(); ++k) clusters += plan.origin[k] != 0;
  return DataAreaOffset(static_cast<uint32_t>(plan.fat.size())) + clusters * kClusterSize;
}

bool RewriteVolume(ArchiveVolume& volume, const VolumeRewrite& plan) {
  if (!volume.Writable()) return false;
  const uint32_t n = volume.ClusterCount();
  if (!volume.isOpen || plan.fat.size() != n || plan.origin.size() != n || plan.highWater >= n) {
    return Fail(kIdsCannotCreateDeposit);
  }
  ArchiveHeader header;
  volume.GetHeader(header);
  ArchiveSuperblock superblock;
  if (!volume.GetSuperblock(superblock)) return Fail(kIdsCannotCreateDeposit);
  // Dirty clusters reach the old file under the old key, so the direct reads below see the newest data; they
  // read the file past the volume, so a commit still writing in the background finishes first.
  if (!volume.FlushCache() || !volume.FinishWrites()) return false;

  std::string path;
  if (!PathOfOpenFile(volume.file, path)) return Fail(kIdsCannotCreateDeposit);
  RemoveEndedRewrites(path);
  const uint64_t needed = RewriteRoomNeeded(plan);
  struct statvfs fs {};
  const std::string folder = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
  if (::statvfs(folder.c_str(), &fs) != 0) return Fail(kIdsCannotCreateDeposit);
  if (static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < needed) return NoRoom(plan);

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
  CopyCipherSetting(*volume.headerCipher, *target.headerCipher);
  CopyCipherSetting(*volume.dataCipher, *target.dataCipher);
  if (plan.newDataKey) target.dataCipher->key = *plan.newDataKey;

  // A disk that fills up all the same fails the writes: the new file goes, the old one was never touched.
  if (!CopyClusters(volume, target, plan)) return false;
  if (plan.beforeCommit && !plan.beforeCommit(target)) return false;

  header.highWaterCluster = plan.highWater;
  header.reserved[kJournalExpectedOffset - kJournalStampOffset] = 0;  // the new file starts without a journal
  target.header = header;
  target.superblock = superblock;
  target.volumeInfo = volume.volumeInfo;
  target.headerDirty = target.superblockDirty = target.fatDirty = true;
  if (!target.FlushMetadata() || !target.Sync()) return false;
  // The old file's journal must never be applied to the new one; the old file keeps its commits should the
  // rename fail.
  if (!volume.DropJournal()) return Fail(kIdsCannotCreateDeposit);
  if (!file_changes::Rename(pending.path, path)) return Fail(kIdsCannotCreateDeposit);
  // From here on the new file is the archive, whatever follows.
  pending.committed = true;
  SyncFolderOf(path);

  volume.AdoptFile(target.file);  // keeps its journal's name: later commits go through a journal again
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
  if (!volume.Writable()) return false;
  const int32_t headerMode = volume.headerCipher->mode, dataMode = volume.dataCipher->mode;
  ArchiveHeader current;
  volume.GetHeader(current);
  // An archive that never had a password gets the ciphers a protected one has.
  const bool first = current.authType == kAuthNotSet && headerMode == kCipherNone;
  if (!first && (headerMode < kCipherAes256Cfb || headerMode > kCipherAes256Xts)) return false;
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
  if (first) {
    header.authType = kAuthOfflineOpen;
    header.headerCipherMode = kCipherBlowfish64;
    superblock.dataCipherMode = kCipherAes256Xts;
    superblock.authVersionText.fill(0);
    std::memcpy(superblock.authVersionText.data(), "1.0", 3);
    volume.headerCipher->mode = kCipherBlowfish64;
    volume.dataCipher->mode = kCipherAes256Xts;  // still keyless, so the old clusters read as they are
  }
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
  if (!ok && GetLastErrorId() == kIdsNoRoomForRewrite) {
    // Its message speaks of a defragmentation.
    SetLastErrorId(kIdsDiskFull);
    SetLastSystemError(ENOSPC);
  }
  if (!ok) {
    volume.headerCipher->mode = headerMode;
    volume.dataCipher->mode = dataMode;
    volume.headerCipher->key = oldKey;
    volume.header = oldHeader;
    volume.superblock = oldSuperblock;
    volume.headerDirty = volume.superblockDirty = false;  // the file holds exactly these
  }
  WipeString(oldKey);
  return ok;
}
