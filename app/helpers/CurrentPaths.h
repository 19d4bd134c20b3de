#pragma once
// The current positions of the browsers and their normal forms. Set and read on the UI thread.
#include <string>
#include <string_view>

class ArchiveFileSystem;

// The folder the deposit list shows: no trailing separator, "" for the root.
extern std::u16string g_currentDepositFolder;
// The current tag and category: exactly one trailing "\" ("\" for the root category); empty when none is.
extern std::u16string g_currentTagPath;
extern std::u16string g_currentCategoryPath;

// Makes `path` with exactly one trailing "\" the archive's current folder; a path that names no folder leaves
// the current folder as it was. The file system's answer is returned for callers that care.
bool SetArchiveCurrentFolder(ArchiveFileSystem& fileSystem, std::u16string_view path);
void SetCurrentDepositFolder(std::u16string_view path);
void SetCurrentTagPath(std::u16string_view path);
void SetCurrentCategoryPath(std::u16string_view path);
