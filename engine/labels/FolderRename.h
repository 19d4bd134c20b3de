#pragma once
// A folder renamed in its parent, as carried into the tag and category references that point below it.
#include <optional>
#include <string>
#include <string_view>

class FolderRename {
 public:
  // `oldFolder` is the folder's archive path (a trailing "\" is optional), `newName` its new name.
  FolderRename(std::u16string_view oldFolder, std::u16string_view newName);

  // For a reference whose full path (folder + name) is `fullPath`: its new folder path when it lies in or below
  // the renamed folder (letter case significant), nothing otherwise.
  std::optional<std::u16string> NewFolderOf(std::u16string_view fullPath) const;

 private:
  std::u16string m_oldPrefix;     // old folder with one trailing "\"
  std::u16string m_newPrefix;     // parent folder + new name + "\"
};
