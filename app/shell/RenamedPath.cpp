/*
 * Works out paths after a rename as plain text, by exchanging the leading part; the archive itself
 * is not consulted.
 */
#include "app/shell/RenamedPath.h"

namespace {

std::u16string_view Trimmed(std::u16string_view path) {
  while (path.size() > 1 && path.back() == u'\\') path.remove_suffix(1);
  return path;
}

}  // namespace

std::optional<std::u16string> PathAfterRename(std::u16string_view path, std::u16string_view from,
                                              std::u16string_view to) {
  from = Trimmed(from);
  to = Trimmed(to);
  // An empty `from` would otherwise match the start of every path.
  if (from.empty() || from == u"\\" || path.substr(0, from.size()) != from) return std::nullopt;
  const std::u16string_view rest = path.substr(from.size());
  if (!rest.empty() && rest.front() != u'\\') return std::nullopt;  // "\a" is not below "\ab"
  // With \a renamed to \b, the path \a\c leaves the rest \c and becomes \b\c.
  return std::u16string(to) + std::u16string(rest);
}

std::u16string PathWithNewName(std::u16string_view path, std::u16string_view newName) {
  path = Trimmed(path);
  const size_t cut = path.rfind(u'\\');
  return std::u16string(cut == std::u16string_view::npos ? std::u16string_view() : path.substr(0, cut + 1)) +
         std::u16string(newName);
}
