/*
 * Moves a reference by swapping the old folder's prefix for the new one: with "\a\b" renamed to
 * "c", the full path "\a\b\x\f" gives the folder "\a\c\x\".
 */
#include "engine/labels/FolderRename.h"

#include "engine/base/DepositPath.h"
#include "engine/base/WideString.h"

FolderRename::FolderRename(std::u16string_view oldFolder, std::u16string_view newName)
    : m_oldPrefix(WithTrailingSeparator(oldFolder)) {
  m_newPrefix = CDepositPath(m_oldPrefix).ParentFolderPath();
  m_newPrefix += newName;
  m_newPrefix += u'\\';
}

std::optional<std::u16string> FolderRename::NewFolderOf(std::u16string_view fullPath) const {
  // The prefix's trailing separator keeps "\a\bc\f" from matching the folder "\a\b".
  if (!fullPath.starts_with(m_oldPrefix)) return std::nullopt;
  return DirectoryPart(m_newPrefix + std::u16string(fullPath.substr(m_oldPrefix.size())));
}
