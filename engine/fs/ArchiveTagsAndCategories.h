#pragma once
// The tag store and the category tree in the open archive: read from and written to their deposits in the
// archive's root, and the picture of a deposit read through the archive.
#include <memory>
#include <string_view>

#include "imaging/Picture.h"

class ArchiveFileSystem;

// Read at open. A missing deposit leaves the store as it is. A deposit that exists but cannot be read whole
// leaves the store empty with its modified flag clear, so the next close keeps the stored bytes. False then.
bool LoadTagDeposit(ArchiveFileSystem& fs);
bool LoadCategoryDeposit(ArchiveFileSystem& fs);

// Written only when modified, replacing the stored deposit. The flag is cleared only when the deposit and its
// details were written whole, so a failed write keeps the changes for the next attempt.
bool SaveTagDeposit(ArchiveFileSystem& fs);
bool SaveCategoryDeposit(ArchiveFileSystem& fs);

// The whole deposit decoded as the picture type of its extension; null when no archive is open, the deposit is
// missing or empty, its extension names no picture type, or the bytes do not decode.
std::unique_ptr<CPicture> LoadDepositImage(ArchiveFileSystem& fs, std::u16string_view path);
