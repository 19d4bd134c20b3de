#pragma once
// Path texts of the shell. The two separator helpers are the engine's, under the names the shell uses.
#include <string>
#include <string_view>

#include "engine/base/WideString.h"

// All trailing "\" and "/" replaced by one "\"; "" gives "\".
inline std::u16string EnsureTrailingBackslash(std::u16string_view path) { return WithTrailingSeparator(path); }
// Without trailing "\" and "/"; a path of separators only keeps its first character.
inline std::u16string StripTrailingSlashes(std::u16string_view path) { return StripTrailingSeparators(path); }

// `path` relative to `folder` (given one trailing "\"), compared with case; unchanged when it does not start
// with the folder.
std::u16string StripPathPrefix(std::u16string_view folder, std::u16string_view path);

