#pragma once
// A path as a user, a view or the file system gives it, resolved below a working folder and taken apart.
// Linux has no drive letters: the drive parts are always empty, and a leading "C:" is an ordinary name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The disk folder that imported disk paths are mapped against; ends in one separator.
extern std::u16string g_defaultDiskFolder;

class CDepositPath {
 public:
  enum Mode { kModeAbsolute = 1, kModeRelative = 2 };

  explicit CDepositPath(std::u16string_view path);
  // Mode 2 resolves below `workingFolder` ("\" when none), taking the part of the path below `base`
  // (g_defaultDiskFolder when none) when the path starts with it. A null path or another mode leaves it empty.
  CDepositPath(std::optional<std::u16string_view> path, int mode,
               std::optional<std::u16string_view> base = std::nullopt,
               std::optional<std::u16string_view> workingFolder = std::nullopt);

  // There are no drives here: "".
  static std::u16string CurrentDrive();
  // Stores the process's current directory, ending in one "/", in g_defaultDiskFolder. Keeps the old value
  // when the directory cannot be read; throws std::runtime_error when memory runs out.
  static void GetCwd();
  void ClearComponents() { components.clear(); }

  // The leaf of the path whatever its trailing separator: the file name, or the folder's own name for a path
  // ending in a separator ("" for the root).
  std::u16string LeafName() const;
  // The folder holding LeafName(), with a leading and one trailing "\" ("" for the root).
  std::u16string ParentFolderPath() const;

  std::vector<std::u16string> components;  // "\" then each segment of folderPath
  std::u16string drive;
  std::u16string driveDirectory;
  std::u16string folderPath;  // always ends in a separator
  std::u16string fileName;
  std::u16string parentPath;  // "" when folderPath is the root
  std::u16string folderName;  // "\" for the root
  size_t cursor = 0;          // index into components

 private:
  void Split(std::u16string_view path, std::u16string_view base, std::u16string_view workingFolder);
};

// Absolute ("\" first) and the last separator a "\" with a name after it: a path that the absolute split gives
// back as folder and leaf without a change (it drops separators only at the start, before the leaf and at the
// end, and makes the one before the leaf a "\"), as the tree's walks make them.
bool IsResolvedEntryPath(std::u16string_view path);
