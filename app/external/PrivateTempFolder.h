#pragma once
// The folder of this run's temporary copies: made with mkdtemp (0700) under $XDG_RUNTIME_DIR, else the
// temporary folder, and held by a lock for as long as the run lives, so that a later start can tell folders
// of ended (or crashed) runs from those of running ones.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

inline constexpr std::string_view kTempFolderPrefix = "kotmp-";
inline constexpr std::string_view kTempFilePrefix = "kotmp";

// $XDG_RUNTIME_DIR when it names a folder of ours, else $TMPDIR, else /tmp.
std::string TempFolderBase();

// Calls `visit` with every "kotmp-*" folder of ours under `base` whose run has ended: `base` and the folder open
// as descriptors (closed after the call), and the folder's name. The folder's lock is held meanwhile.
void ForEachEndedRunFolder(const std::string& base,
                           const std::function<void(int baseFd, int folderFd, const std::string& name)>& visit);

// Removes every "kotmp-*" folder of ours under `base` whose run has ended and that holds no copy: symbolic links
// inside are removed, never followed; a folder that still holds a plain file stays, for the user to decide
// about (StaleCopies.h). Returns how many folders went.
int RemoveStaleTempFolders(const std::string& base);

// The name a deposit's temporary copy takes on the disk: the deposit's own name when it is one path component
// (UTF-8, at most 255 bytes, no "/", NUL or control character, not "." or "..", nor a note's, HomeMarks.h), else
// "kotmp<counter>.tmp.<SafeExtension>".
std::string CopyFileName(std::u16string_view archivePath, uint32_t counter);

// The extension a temporary copy may carry: everything after the deposit's last "." (after its last "\"),
// only when it is 1 to 16 of A-Z, a-z, 0-9, "_", "+" and "-"; empty otherwise.
std::string SafeExtension(std::u16string_view archivePath);

class CPrivateTempFolder {
 public:
  explicit CPrivateTempFolder(std::string base = TempFolderBase()) : m_base(std::move(base)) {}
  ~CPrivateTempFolder();
  CPrivateTempFolder(const CPrivateTempFolder&) = delete;
  CPrivateTempFolder& operator=(const CPrivateTempFolder&) = delete;

  // Makes the folder on first use; false (errno set) when it cannot be made.
  bool Ensure();
  const std::string& Path() const { return m_path; }

  // Creates a new file for the deposit `archivePath` in a folder of its own inside this one (0700), so that it
  // keeps the deposit's name (CopyFileName); O_EXCL | O_NOFOLLOW, mode 0600. Returns its descriptor open for
  // writing (-1 and errno on failure), with its full path in `path`.
  int CreateFile(std::u16string_view archivePath, std::string& path);

  // Removes a copy made by CreateFile and the folder it was made in; false (errno set) when the copy stays.
  bool RemoveCopy(const std::string& path);

  // Removes the folder when nothing but the lock and empty folders are left in it (files kept for the user
  // stay).
  void RemoveIfEmpty();

 private:
  std::string m_base;
  std::string m_path;
  int m_dirFd = -1;
  int m_lockFd = -1;
  uint32_t m_counter = 0;
};
