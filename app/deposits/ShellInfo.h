#pragma once
// What the desktop knows about files: the name of a file's type, the type's icon and the thumbnail the desktop
// has already made of a disk file. The real one asks GIO, the icon theme and the thumbnail cache; tests give
// their own. Callable from any thread.
#include <memory>
#include <string>
#include <string_view>

class CPicture;

class ShellInfo {
 public:
  virtual ~ShellInfo() = default;

  // The type name of a file (or, with `isFolder`, a folder) called `name`, guessed from the name alone.
  virtual std::u16string TypeName(std::u16string_view name, bool isFolder) = 0;
  // The icon of that type: 16 pixels, or with `large` the largest the theme has up to 256; null when none.
  virtual std::unique_ptr<CPicture> TypeIcon(std::u16string_view name, bool isFolder, bool large) = 0;
  // The thumbnail the desktop keeps of the disk file at `diskPath`, only while it still belongs to the file as
  // it is now; null otherwise.
  virtual std::unique_ptr<CPicture> CachedThumbnail(const std::string& diskPath) = 0;
};
