/*
 * Gives each opened deposit a file in a subfolder of one locked run folder, and clears such
 * folders away again. Ensure makes and locks the run folder on first use, CreateFile adds an
 * "open<n>" subfolder with the copy in it, and RemoveCopy takes both out. The lock is the sign of
 * life: ForEachEndedRunFolder skips folders whose lock is held by someone else. Clean-up goes
 * through descriptors and never deletes a regular file other than the lock and the notes.
 */
#include "app/external/PrivateTempFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/external/HomeMarks.h"
#include "engine/base/WideString.h"

namespace {
constexpr const char* kLockName = ".lock";

// Uses lstat, so a symbolic link to a folder does not pass; a null or relative path does not
// either.
bool IsOurFolder(const char* path) {
  struct stat st {};
  return path && *path == '/' && lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// Declared ahead because it and ClearFolderOfNoCopies call each other, one level of folders at a
// time.
bool RemoveOpenFolder(int dirFd, const char* name);

// Removes from the folder open as `dirFd` what holds nothing of the user's (links, empty folders), and its lock
// when nothing else is left; true when it is empty then. The descriptor stays open.

bool ClearFolderOfNoCopies(int dirFd) {
  // Opening "." anew gives the scan a read position of its own, and closedir can close it without
  // touching the caller's descriptor.
  const int scanFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = scanFd >= 0 ? fdopendir(scanFd) : nullptr;
  if (!dir) {
    if (scanFd >= 0) close(scanFd);
    return false;
  }
  bool holdsCopies = false;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    // The lock and the notes are passed over here and removed after the scan, because they are
    // still needed if a copy turns up.
    if (name == "." || name == ".." || name == kLockName || IsHomeMarkName(name)) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      holdsCopies = true;
    } else if (S_ISDIR(st.st_mode)) {
      // A copy's own folder: what it holds is the user's; it goes only when empty.
      if (!RemoveOpenFolder(dirfd(dir), entry->d_name)) holdsCopies = true;
    } else if (unlinkat(dirfd(dir), entry->d_name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
      holdsCopies = true;  // something we cannot clear away
    }
  }
  closedir(dir);
  if (holdsCopies) return false;
  // A note without its copy says nothing.
  unlinkat(dirFd, std::string(kHomeMarkName).c_str(), 0);
  unlinkat(dirFd, std::string(kHomeMarkNewName).c_str(), 0);
  unlinkat(dirFd, kLockName, 0);
  return true;
}

// Removes the open's folder `name` of the folder open as `dirFd` when it holds no copy.
bool RemoveOpenFolder(int dirFd, const char* name) {
  const int subFd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const bool empty = subFd >= 0 && ClearFolderOfNoCopies(subFd);
  if (subFd >= 0) close(subFd);
  // Removal fails on a folder that is not empty, so a file that appeared after the scan keeps it
  // in place.
  return empty && unlinkat(dirFd, name, AT_REMOVEDIR) == 0;
}

bool IsExtensionChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'+' || c == u'-';
}
}  // namespace

std::string TempFolderBase() {
  if (const char* runtime = getenv("XDG_RUNTIME_DIR"); IsOurFolder(runtime)) return runtime;
  if (const char* tmp = getenv("TMPDIR"); tmp && *tmp == '/') return tmp;
  return "/tmp";
}

void ForEachEndedRunFolder(const std::string& base,
                           const std::function<void(int baseFd, int folderFd, const std::string& name)>& visit) {
  const int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0) return;
  DIR* dir = fdopendir(baseFd);
  if (!dir) {
    close(baseFd);
    return;
  }
  while (dirent* entry = readdir(dir)) {
    if (std::string_view(entry->d_name).substr(0, kTempFolderPrefix.size()) != kTempFolderPrefix) continue;
    // O_NOFOLLOW keeps a link with the right prefix from leading the scan to another folder; the
    // owner is then checked on the opened folder itself.
    const int folderFd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) continue;
    struct stat st {};
    if (fstat(folderFd, &st) != 0 || st.st_uid != getuid()) {
      close(folderFd);
      continue;
    }
    // A running program holds its folder's lock; a folder without one is a run that ended before taking it.
    const int lockFd = openat(folderFd, kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
      close(lockFd);
      close(folderFd);
      continue;
    }
    visit(dirfd(dir), folderFd, entry->d_name);
    // Closing the descriptor gives up the lock, so it has to come after the visit.
    if (lockFd >= 0) close(lockFd);
    close(folderFd);
  }
  closedir(dir);
}

int RemoveStaleTempFolders(const std::string& base) {
  int removed = 0;
  ForEachEndedRunFolder(base, [&](int baseFd, int folderFd, const std::string& name) {
    // Counted only when both steps succeed: the contents cleared and the folder itself removed.
    if (ClearFolderOfNoCopies(folderFd) && unlinkat(baseFd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
  });
  return removed;
}

// "docs\report.pdf" keeps "report.pdf". A last part such as "a/b.txt" cannot be a file name, so
// with counter 31 it becomes "kotmp1F.tmp.txt".
std::string CopyFileName(std::u16string_view archivePath, uint32_t counter) {
  const size_t slash = archivePath.rfind(u'\\');
  const std::u16string_view name = slash == std::u16string_view::npos ? archivePath : archivePath.substr(slash + 1);
  std::string leaf = Utf16ToUtf8(name);
  // The name must also survive the way to UTF-8 and back unchanged; otherwise the numbered name is
  // used.
  bool usable = !leaf.empty() && leaf.size() <= 255 && leaf != "." && leaf != ".." && !IsHomeMarkName(leaf) &&
                Utf8ToUtf16(leaf) == name;
  for (const unsigned char c : leaf) usable = usable && c != '/' && c >= 0x20 && c != 0x7F;
  if (usable) return leaf;
  char numbered[64];
  snprintf(numbered, sizeof numbered, "%.*s%X.tmp.", int(kTempFilePrefix.size()), kTempFilePrefix.data(), counter);
  return numbered + SafeExtension(archivePath);
}

// "docs\report.PDF" gives "PDF" and "x.tar.gz" gives "gz". "v1.2\notes" gives nothing, as its last
// dot belongs to a folder, and so does "report.", where nothing follows the dot.
std::string SafeExtension(std::u16string_view archivePath) {
  const size_t dot = archivePath.rfind(u'.');
  const size_t slash = archivePath.rfind(u'\\');
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) return {};
  const std::u16string_view ext = archivePath.substr(dot + 1);
  if (ext.empty() || ext.size() > 16) return {};
  std::string out;
  for (char16_t c : ext) {
    if (!IsExtensionChar(c)) return {};
    // Narrowing loses nothing, since IsExtensionChar lets only ASCII through.
    out += char(c);
  }
  return out;
}

// RemoveIfEmpty sets both descriptors to -1 when the folder went, so they are not closed twice. If
// copies remain, closing the lock here lets a later start see the run as ended.
CPrivateTempFolder::~CPrivateTempFolder() {
  RemoveIfEmpty();
  if (m_dirFd >= 0) close(m_dirFd);
  if (m_lockFd >= 0) close(m_lockFd);
}

bool CPrivateTempFolder::Ensure() {
  if (m_dirFd >= 0) return true;
  std::string pattern = m_base + "/" + std::string(kTempFolderPrefix) + "XXXXXX";
  if (!mkdtemp(pattern.data())) return false;  // made 0700
  const int dirFd = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) {
    rmdir(pattern.c_str());
    return false;
  }
  const int lockFd = openat(dirFd, kLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd < 0 || flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    const int saved = errno;
    if (lockFd >= 0) close(lockFd);
    unlinkat(dirFd, kLockName, 0);
    close(dirFd);
    rmdir(pattern.c_str());
    // The clean-up calls above may change errno, and the caller is promised the reason of the
    // first failure.
    errno = saved;
    return false;
  }
  // The members are set only once everything has succeeded, so after a failure the next call
  // starts afresh.
  m_path = pattern;
  m_dirFd = dirFd;
  m_lockFd = lockFd;
  return true;
}

int CPrivateTempFolder::CreateFile(std::u16string_view archivePath, std::string& path) {
  if (!Ensure()) return -1;
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    // The counter runs from 0 to 0xFFFF and wraps. The loop has as many attempts, so each number
    // is tried once before giving up, and names still taken by earlier copies are skipped.
    m_counter = (m_counter + 1) & 0xFFFF;
    // One folder per open: two deposits of the same name (or one opened twice) never meet.
    const std::string folder = "open" + std::to_string(m_counter);
    if (mkdirat(m_dirFd, folder.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    const int folderFd = openat(m_dirFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const std::string leaf = CopyFileName(archivePath, m_counter);
    const int fd = folderFd < 0 ? -1
                                : openat(folderFd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int saved = errno;
    if (folderFd >= 0) close(folderFd);
    if (fd < 0) {
      // The subfolder is still empty at this point, so a failed creation leaves nothing behind.
      unlinkat(m_dirFd, folder.c_str(), AT_REMOVEDIR);
      errno = saved;
      return -1;
    }
    path = m_path + "/" + folder + "/" + leaf;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// A copy that is already gone counts as removed, and its note and folder are still cleared.
bool CPrivateTempFolder::RemoveCopy(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return false;
  const size_t slash = path.rfind('/');
  // Only a folder of this run's own, never the run's folder itself.
  if (slash != std::string::npos && !m_path.empty() && path.compare(0, m_path.size() + 1, m_path + "/") == 0 &&
      slash > m_path.size()) {
    // The note has to go first, because rmdir works only on an empty folder. Other files a program
    // left there keep the folder, which does not count as a failure.
    unlink(HomeMarkPath(path).c_str());
    rmdir(path.substr(0, slash).c_str());
  }
  return true;
}

void CPrivateTempFolder::RemoveIfEmpty() {
  if (m_dirFd < 0) return;
  const int scanFd = openat(m_dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = scanFd >= 0 ? fdopendir(scanFd) : nullptr;
  if (!dir) {
    if (scanFd >= 0) close(scanFd);
    return;
  }
  bool onlyLock = true;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || name == kLockName) continue;
    // An open's folder whose copy went is removed; one that still holds anything keeps the folder.
    if (!RemoveOpenFolder(dirfd(dir), entry->d_name)) onlyLock = false;
  }
  closedir(dir);
  if (!onlyLock) return;
  // The lock is an entry of the folder too, so rmdir could not succeed while it is there.
  unlinkat(m_dirFd, kLockName, 0);
  if (rmdir(m_path.c_str()) == 0) {
    close(m_dirFd);
    close(m_lockFd);
    // Back to the state before first use: the next Ensure makes a new folder under a new name.
    m_dirFd = m_lockFd = -1;
    m_path.clear();
  }
}
