/*
 * Finds the copies that ended runs left behind, and drops, moves or deletes them. FindStaleCopies
 * lists them as plain paths, and the other functions work on such a list. DropCopiesAtHome returns
 * what is still left to decide about, while the moving and deleting functions return the paths
 * that failed. Only the copies themselves go; their notes and emptied folders stay until
 * RemoveStaleTempFolders clears them.
 */
#include "app/external/StaleCopies.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/external/HomeMarks.h"
#include "app/external/PrivateTempFolder.h"
#include "app/helpers/FileChunks.h"

namespace {
constexpr const char* kRecoveryFolderName = "cofrix recovered";

std::string HomeFolder() {
  const char* home = getenv("HOME");
  return home && *home == '/' ? home : "/";
}

// Makes every missing folder of the absolute `path`, 0700; true when it is a folder then.
bool MakeFolders(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  // The search starts after the leading slash, so "/a/b" makes "/a" and then "/a/b".
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  // mkdir also reports EEXIST for a plain file, so the end result is checked. stat follows links,
  // so a link to a folder is accepted.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The n-th name to try for `leaf`: the leaf itself, then "name (n).ext".
std::string Candidate(const std::string& leaf, int n) {
  if (n == 1) return leaf;
  const size_t dot = leaf.rfind('.');
  // For n = 2, "report.pdf" becomes "report (2).pdf". A name whose only dot comes first, such as
  // ".profile", has no extension to keep and becomes ".profile (2)".
  const size_t cut = dot == std::string::npos || dot == 0 ? leaf.size() : dot;
  return leaf.substr(0, cut) + " (" + std::to_string(n) + ")" + leaf.substr(cut);
}

// Copies the open `from` into a new file `name` of the folder `folderFd`; false (errno EEXIST when the name is
// taken) leaves nothing behind.
bool CopyInto(int from, int folderFd, const std::string& name) {
  const int to = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (to < 0) return false;
  // MoveOne passes the same descriptor for each name it tries, so reading starts from the
  // beginning each time.
  bool ok = lseek(from, 0, SEEK_SET) == 0;
  std::vector<uint8_t> buffer(1 << 20);
  while (ok) {
    const ssize_t n = read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteFileChunked(to, buffer.data(), size_t(n));
  }
  // The caller deletes the original after a success, so the data must have reached the disk by
  // then.
  ok = ok && fsync(to) == 0;
  const int saved = errno;
  ok = close(to) == 0 && ok;
  if (!ok) {
    unlinkat(folderFd, name.c_str(), 0);
    // EEXIST tells MoveOne that the name is taken and the next should be tried, so a failure after
    // the file was created must not carry it.
    errno = saved == EEXIST ? EIO : saved;
  }
  return ok;
}

// Tries up to 999 names in the target folder, first by a hard link, which moves the file without
// copying its bytes, then by a full copy. The original is unlinked only after the new file exists.
bool MoveOne(const StaleCopy& copy, int folderFd) {
  const int from = open(copy.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return false;
  struct stat st {};
  bool moved = false;
  if (fstat(from, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid()) {
    const size_t slash = copy.path.rfind('/');
    const std::string leaf = copy.path.substr(slash + 1);
    for (int n = 1; n < 1000 && !moved; ++n) {
      const std::string name = Candidate(leaf, n);
      // Linking never replaces a file; the copy's own name then goes.
      if (linkat(AT_FDCWD, copy.path.c_str(), folderFd, name.c_str(), 0) == 0) {
        moved = unlink(copy.path.c_str()) == 0;
        // If the original cannot be removed, the new name is taken back, so a copy reported as
        // failed lies only where it was.
        if (!moved) unlinkat(folderFd, name.c_str(), 0);
        break;
      }
      if (errno == EEXIST) continue;
      // Another file system (or one without links): a copy that reached the disk first.
      if (CopyInto(from, folderFd, name)) {
        moved = unlink(copy.path.c_str()) == 0;
        if (!moved) unlinkat(folderFd, name.c_str(), 0);
        break;
      }
      // Only a taken name is worth another try; another error would meet the next name as well.
      if (errno != EEXIST) break;
    }
  }
  close(from);
  return moved;
}

// The plain files of the folder open as `folderFd` (named `path`), and those of the open's folders inside it.
void CollectCopies(int folderFd, const std::string& path, bool descend, std::vector<StaleCopy>& out) {
  const int scanFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = scanFd >= 0 ? fdopendir(scanFd) : nullptr;
  if (!dir) {
    if (scanFd >= 0) close(scanFd);
    return;
  }
  while (dirent* entry = readdir(dir)) {
    const std::string leaf = entry->d_name;
    if (leaf == "." || leaf == ".." || leaf == ".lock" || IsHomeMarkName(leaf)) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      out.push_back({path + "/" + leaf, uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec)});
    } else if (S_ISDIR(st.st_mode) && descend) {
      const int subFd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (subFd < 0) continue;
      // Passing false stops the descent here: copies lie in the run folder or one level below it.
      CollectCopies(subFd, path + "/" + leaf, false, out);
      close(subFd);
    }
  }
  closedir(dir);
}

}  // namespace

std::vector<StaleCopy> FindStaleCopies(const std::string& base) {
  std::vector<StaleCopy> out;
  ForEachEndedRunFolder(base, [&](int, int folderFd, const std::string& name) {
    CollectCopies(folderFd, base + "/" + name, true, out);
  });
  // readdir gives no particular order, so sorting makes the list the same for the same files.
  std::sort(out.begin(), out.end(), [](const StaleCopy& a, const StaleCopy& b) { return a.path < b.path; });
  return out;
}

std::vector<std::string> MoveStaleCopies(const std::vector<StaleCopy>& copies, const std::string& folder) {
  std::vector<std::string> failed;
  const int folderFd =
      MakeFolders(folder) ? open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  // When the target folder could not be made or opened, every copy is reported as failed and none
  // is touched.
  for (const StaleCopy& copy : copies)
    if (folderFd < 0 || !MoveOne(copy, folderFd)) failed.push_back(copy.path);
  if (folderFd >= 0) {
    // Syncing a file does not cover its entry in the folder, so the folder is synced as well, once
    // for all copies.
    fsync(folderFd);
    close(folderFd);
  }
  return failed;
}

// A copy without a valid note, or with content that differs from it, stays in the list, as does
// one that could not be deleted.
std::vector<StaleCopy> DropCopiesAtHome(const std::vector<StaleCopy>& copies) {
  std::vector<StaleCopy> left;
  for (const StaleCopy& copy : copies)
    if (!CopyIsHome(copy.path) || unlink(copy.path.c_str()) != 0) left.push_back(copy);
  return left;
}

std::vector<std::string> DeleteStaleCopies(const std::vector<StaleCopy>& copies) {
  std::vector<std::string> failed;
  for (const StaleCopy& copy : copies)
    if (unlink(copy.path.c_str()) != 0 && errno != ENOENT) failed.push_back(copy.path);
  return failed;
}

// Starts from "Documents" in the home folder and lets the desktop's user-dirs.dirs replace it. The
// last usable line wins, and a missing file leaves the default.
std::string DefaultRecoveryFolder() {
  const std::string home = HomeFolder();
  const char* config = getenv("XDG_CONFIG_HOME");
  const std::string dirs = (config && *config == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::string documents = home + "/Documents";
  std::ifstream in(dirs);
  for (std::string line; std::getline(in, line);) {
    // XDG_DOCUMENTS_DIR="$HOME/Documents", an absolute path or one below $HOME.
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
    // The key ends in a quote itself, so a line holding only the key would pass the test for a
    // closing quote; the length check refuses it and keeps the subtraction below from wrapping.
    if (line.rfind(kKey, 0) != 0 || line.size() < kKey.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    // "$HOME" is five characters long: with a home of "/home/u", "$HOME/Docs" becomes
    // "/home/u/Docs".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/' && value.find('"') == std::string::npos) documents = value;
  }
  while (documents.size() > 1 && documents.back() == '/') documents.pop_back();
  // A documents folder of "/" is dropped here, so that the result does not begin with two slashes.
  return (documents == "/" ? "" : documents) + "/" + kRecoveryFolderName;
}
