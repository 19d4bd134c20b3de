// Where a path lies after an item of the archive was renamed: the item itself, or anything below a folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// `from` and `to` are the item's old and new paths (trailing separators do not count). Nothing when `path` is
// neither the item nor below it; a folder path keeps its trailing separator.
std::optional<std::u16string> PathAfterRename(std::u16string_view path, std::u16string_view from,
                                              std::u16string_view to);
// The path of the item at `path` once it is named `newName` in the same folder, without a trailing separator.
std::u16string PathWithNewName(std::u16string_view path, std::u16string_view newName);
