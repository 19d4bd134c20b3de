#include "app/helpers/CurrentPaths.h"

#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"

std::u16string g_currentDepositFolder;
// None until the user makes one current, and none again once the archive closes.
std::u16string g_currentTagPath;
std::u16string g_currentCategoryPath;

namespace {

// Every trailing separator removed, also the one of the root (StripTrailingSeparators keeps that one).
std::u16string WithoutTrailingSeparators(std::u16string_view path) {
  size_t end = path.size();
  while (end > 0 && (path[end - 1] == u'\\' || path[end - 1] == u'/')) --end;
  return std::u16string(path.substr(0, end));
}

}  // namespace

bool SetArchiveCurrentFolder(ArchiveFileSystem& fileSystem, std::u16string_view path) {
  return fileSystem.SetCurrentFolder(WithTrailingSeparator(path));
}

void SetCurrentDepositFolder(std::u16string_view path) { g_currentDepositFolder = WithoutTrailingSeparators(path); }

void SetCurrentTagPath(std::u16string_view path) { g_currentTagPath = WithTrailingSeparator(path); }

void SetCurrentCategoryPath(std::u16string_view path) { g_currentCategoryPath = WithTrailingSeparator(path); }
