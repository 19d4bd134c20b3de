#pragma once
// The three replace confirmations of imports and pastes. Each returns the dialog's answer and sets `all` when
// the user pressed All.
#include <string>
#include <string_view>

#include "app/deposits/DepositQuestions.h"
#include "engine/details/ItemDetails.h"

class ArchiveFileSystem;

// A disk file whose counterpart deposit at `archivePath` exists.
int ConfirmDepositReplaceFromDisk(ArchiveFileSystem& fs, DepositQuestions& questions, const std::string& diskPath,
                                  std::u16string_view archivePath, bool& all);
// A pasted deposit whose archive path exists.
int ConfirmDepositReplace(ArchiveFileSystem& fs, DepositQuestions& questions, std::u16string_view archivePath,
                          const DepositInfo& incoming, bool& all);
// A folder that exists (imports and pastes).
int ConfirmFolderReplace(DepositQuestions& questions, std::u16string_view path, bool& all);
