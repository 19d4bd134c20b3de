/*
 * Answers the dialog's folder and deposit questions from the archive, and with false while none is
 * open.
 */
#include "browsers/depositdialog/DepositLookup.h"

#include "engine/base/DepositPath.h"
#include "engine/fs/ArchiveFileSystem.h"

bool ArchiveDepositLookup::IsFolder(std::u16string_view path) { return m_fs.IsOpen() && m_fs.FolderExists(path); }

bool ArchiveDepositLookup::IsDeposit(std::u16string_view path) {
  return m_fs.IsOpen() && !path.empty() && m_fs.Exists(path, CDepositPath::kModeAbsolute);
}
