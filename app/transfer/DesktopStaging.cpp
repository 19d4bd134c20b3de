/*
 * Stages archive items as real files in a private folder, and converts disk paths to and from the
 * clipboard texts that name them. Ensure makes the folder and takes its lock before path_ is set,
 * so a non-empty path_ means a locked folder that is ready for use. The staging methods call
 * Ensure themselves and record top-level items once they are complete. Remove undoes it all, while
 * RemoveStaleStagingFolders uses the same lock to tell abandoned folders from those in use.
 */
#include "app/transfer/DesktopStaging.h"

#include "engine/base/WideString.h"
#include "engine/fs/ItemName.h"

#include <dirent.h>
#include <sys/file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

// Ensure and RemoveStaleStagingFolders must agree on this name, or live folders would look
// abandoned.
constexpr const char* kLockFileName = ".cofrix-staging.lock";

// Removes everything below the folder open as `dirFd`, never following a link, then closes it.
void RemoveTree(int dirFd) {
  // On success the stream owns `dirFd` and closedir closes it, so the caller must not close it in
  // either case.
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return;
  }
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Without AT_REMOVEDIR this removes files and links themselves but fails on a folder, which is
    // then emptied and removed below.
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) continue;
    const int sub = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) RemoveTree(sub);
    ::unlinkat(::dirfd(dir), entry->d_name, AT_REMOVEDIR);
  }
  ::closedir(dir);
}

bool WriteAll(int fd, std::span<const uint8_t> data) {
  size_t at = 0;
  while (at < data.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from where the last one
    // stopped.
    const ssize_t n = ::write(fd, data.data() + at, data.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// "/" counts as unreserved here so that the separators of a path stay readable in its URI.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits at LF and drops one CR before it, so CRLF and LF texts both work. A final line break adds
// no empty line: "a\r\nb\r\n" gives "a" and "b".
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    at = end + 1;
  }
  return lines;
}

// Lines that are empty, comments or not a local file URI are passed over without failing the rest.
std::vector<std::string> PathsOf(const std::vector<std::string>& lines, size_t from) {
  std::vector<std::string> paths;
  for (size_t i = from; i < lines.size(); ++i) {
    std::string path;
    if (!lines[i].empty() && lines[i][0] != '#' && DiskPathFromUri(lines[i], path)) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace

DesktopStaging::DesktopStaging(std::string base) : base_(std::move(base)) {}

DesktopStaging::~DesktopStaging() { Remove(); }

bool DesktopStaging::Ensure() {
  if (!path_.empty()) return true;
  // mkdtemp replaces the six X's in place, so `pattern` holds the real path afterwards.
  std::string pattern = base_ + "/" + std::string(kStagingFolderPrefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return false;  // mkdtemp makes it 0700
  // Held while this run stages here, so that the next start of the program leaves the folder alone.
  lockFd_ = ::open((pattern + "/" + kLockFileName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    ::unlink((pattern + "/" + kLockFileName).c_str());
    ::rmdir(pattern.c_str());
    return false;
  }
  path_ = std::move(pattern);
  return true;
}

// `topLevel` is true for a single component: "Trip" sets it, "Trip\beach.jpg" does not.
bool DesktopStaging::DiskPath(std::u16string_view relativeName, std::string& out, bool& topLevel) const {
  std::vector<std::u16string> components;
  if (path_.empty() || !SplitRelativeName(relativeName, components)) return false;
  out = path_;
  for (const std::u16string& c : components) out += "/" + Utf16ToUtf8(c);
  topLevel = components.size() == 1;
  return true;
}

bool DesktopStaging::StageFolder(std::u16string_view relativeName) {
  std::string path;
  bool top = false;
  // mkdir makes one level only and fails on an existing name, so parents must come first and a
  // duplicate is refused.
  if (!Ensure() || !DiskPath(relativeName, path, top) || ::mkdir(path.c_str(), 0700) != 0) return false;
  if (top) topLevel_.push_back(path);
  return true;
}

bool DesktopStaging::StageFile(std::u16string_view relativeName, std::span<const uint8_t> data) {
  return StageFileWith(relativeName, [&](int fd) { return WriteAll(fd, data); });
}

bool DesktopStaging::StageFileWith(std::u16string_view relativeName, const std::function<bool(int fd)>& write) {
  std::string path;
  bool top = false;
  if (!Ensure() || !DiskPath(relativeName, path, top)) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = write(fd);
  // A delayed write error may show up only at close, so its result counts too; a file that failed
  // either way is deleted rather than left incomplete.
  if (::close(fd) != 0 || !ok) {
    ::unlink(path.c_str());
    return false;
  }
  if (top) topLevel_.push_back(path);
  return true;
}

void DesktopStaging::Remove() {
  if (path_.empty()) return;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) RemoveTree(fd);
  ::rmdir(path_.c_str());
  // The lock is held until the tree is gone, so another start's cleanup does not work on the same
  // folder meanwhile.
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
  path_.clear();
  topLevel_.clear();
}

int RemoveStaleStagingFolders(const std::string& base) {
  const int baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0) return 0;
  DIR* dir = ::fdopendir(baseFd);
  if (dir == nullptr) {
    ::close(baseFd);
    return 0;
  }
  int removed = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (std::string_view(entry->d_name).substr(0, kStagingFolderPrefix.size()) != kStagingFolderPrefix) continue;
    // A link or plain file that happens to carry the prefix fails to open here and is left alone.
    const int folderFd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) continue;
    struct stat st {};
    const int lockFd = ::openat(folderFd, kLockFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // A refused lock means some run still holds the folder. This covers folders staged by this
    // very process too, since flock treats separately opened descriptors as rivals. A folder
    // without a lock file counts as abandoned.
    const bool live = lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0;
    if (lockFd >= 0) ::close(lockFd);
    if (live || ::fstat(folderFd, &st) != 0 || st.st_uid != ::getuid()) {
      ::close(folderFd);
      continue;
    }
    // RemoveTree closes `folderFd`, so only the branch above closes it by hand.
    RemoveTree(folderFd);
    if (::unlinkat(::dirfd(dir), entry->d_name, AT_REMOVEDIR) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

std::string FileUri(const std::string& diskPath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : diskPath) {
    if (IsUnreserved(c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// `path` may hold a partly decoded result when this returns false.
bool DiskPathFromUri(std::string_view uri, std::string& path) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return false;
  uri.remove_prefix(kScheme.size());
  const size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return false;
  path.clear();
  for (size_t i = slash; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // Both hex digits must lie inside the text, so a URI ending in "%" or "%2" is refused.
    if (i + 2 >= uri.size()) return false;
    const int hi = HexValue(uri[i + 1]), lo = HexValue(uri[i + 2]);
    if (hi < 0 || lo < 0) return false;
    path += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // An encoded "%00" would cut the path short in system calls that take C strings.
  return path.find('\0') == std::string::npos;
}

std::string MakeUriList(const std::vector<std::string>& diskPaths) {
  std::string text;
  for (const std::string& p : diskPaths) text += FileUri(p) + "\r\n";
  return text;
}

std::vector<std::string> ParseUriList(std::string_view text) { return PathsOf(Lines(text), 0); }

// Line breaks stand between the entries, with none after the last, unlike the uri list.
std::string MakeGnomeCopiedFiles(const std::vector<std::string>& diskPaths, bool cut) {
  std::string text = cut ? "cut" : "copy";
  for (const std::string& p : diskPaths) text += "\n" + FileUri(p);
  return text;
}

// The first line must be exactly "cut" or "copy"; for anything else, empty text included, `cut` is
// false and no paths are returned.
std::vector<std::string> ParseGnomeCopiedFiles(std::string_view text, bool& cut) {
  const std::vector<std::string> lines = Lines(text);
  cut = !lines.empty() && lines[0] == "cut";
  if (lines.empty() || (lines[0] != "cut" && lines[0] != "copy")) return {};
  return PathsOf(lines, 1);
}
