/*
 * Cuts a folder off a path; the prefix's separator keeps "\a" from matching "\ab\c".
 */
#include "app/helpers/PathTexts.h"

std::u16string StripPathPrefix(std::u16string_view folder, std::u16string_view path) {
  const std::u16string prefix = EnsureTrailingBackslash(folder);
  if (path.starts_with(prefix)) return std::u16string(path.substr(prefix.size()));
  return std::u16string(path);
}
