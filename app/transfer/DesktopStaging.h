#pragma once
// Deposits handed to a file manager as real files: a private folder (0700) made with mkdtemp, files created
// with O_EXCL | O_NOFOLLOW and mode 0600, folders 0700, all removed when the staging ends.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Staging folders are named so under the base; a live one holds the lock of its lock file.
inline constexpr std::string_view kStagingFolderPrefix = "cofrix-staged-";

class DesktopStaging {
 public:
  explicit DesktopStaging(std::string base);
  ~DesktopStaging();  // removes everything staged
  DesktopStaging(const DesktopStaging&) = delete;
  DesktopStaging& operator=(const DesktopStaging&) = delete;

  // Makes the folder on first use; false (errno set) when it cannot be made.
  bool Ensure();
  const std::string& Path() const { return path_; }

  // `relativeName` is an archive name relative to the transfer's folder ("Trip\beach.jpg"); each component
  // must pass ValidateItemName, and the parent folder must have been staged before. False on any failure.
  bool StageFolder(std::u16string_view relativeName);
  bool StageFile(std::u16string_view relativeName, std::span<const uint8_t> data);
  // The same with the content written by `write` into the new file's descriptor (a deposit streamed out).
  bool StageFileWith(std::u16string_view relativeName, const std::function<bool(int fd)>& write);
  // The staged top-level items' full disk paths, in staging order.
  const std::vector<std::string>& TopLevel() const { return topLevel_; }

  // Removes the staged files and the folder; later calls stage again in a new folder.
  void Remove();

 private:
  bool DiskPath(std::u16string_view relativeName, std::string& out, bool& topLevel) const;

  std::string base_;
  std::string path_;
  int lockFd_ = -1;
  std::vector<std::string> topLevel_;
};

// Removes the staging folders under `base` that no running program holds (a run that crashed leaves its
// plain copies behind); returns how many went.
int RemoveStaleStagingFolders(const std::string& base);

// "file://" URIs with every byte outside the unreserved set and "/" percent-encoded.
std::string FileUri(const std::string& diskPath);
// A disk path from a "file://" URI (an empty or "localhost" host only); false for anything else.
bool DiskPathFromUri(std::string_view uri, std::string& path);

// text/uri-list: one URI per line, CRLF; lines starting with "#" are comments.
std::string MakeUriList(const std::vector<std::string>& diskPaths);
std::vector<std::string> ParseUriList(std::string_view text);
// x-special/gnome-copied-files: "copy" or "cut", then one URI per line.
std::string MakeGnomeCopiedFiles(const std::vector<std::string>& diskPaths, bool cut);
std::vector<std::string> ParseGnomeCopiedFiles(std::string_view text, bool& cut);
