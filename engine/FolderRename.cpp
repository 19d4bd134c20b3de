/*
 * Works out where a path inside a renamed folder ends up, by swapping the old folder's prefix for
 * its parent plus the new name.
 */
#include "engine/FolderRename.h"

#include <vector>

#include "engine/WideString.h"

namespace {

// The folder above `folder`: every component but the last, with a leading and a trailing "\".
std::u16string ParentFolder(std::u16string_view folder) {
  std::vector<std::u16string> components;
  for (size_t position = 0; position != kNoPosition;) {
    std::u16string component = PathSegment(folder, position);
    if (!component.empty()) components.push_back(std::move(component));
  }
  std::u16string parent = u"\\";
  for (size_t i = 0; i + 1 < components.size(); ++i) parent += components[i] + u"\\";
  return parent;
}

}  // namespace

FolderRename::FolderRename(std::u16string_view oldFolder, std::u16string_view newName)
    : m_oldPrefix(WithTrailingSeparator(oldFolder)) {
  // With "\a\b\" and the new name "c", the parent is "\a\" and the new prefix becomes "\a\c\".
  m_newPrefix = ParentFolder(m_oldPrefix);
  m_newPrefix += newName;
  m_newPrefix += u'\\';
}

std::optional<std::u16string> FolderRename::NewFolderOf(std::u16string_view fullPath) const {
  // The comparison is case-sensitive, and a path outside the folder gives nullopt.
  if (!fullPath.starts_with(m_oldPrefix)) return std::nullopt;
  return DirectoryPart(m_newPrefix + std::u16string(fullPath.substr(m_oldPrefix.size())));
}
