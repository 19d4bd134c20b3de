#pragma once
// The shell's FILEDESCRIPTORW (592 bytes) and FILEGROUPDESCRIPTORW (a count and n descriptors), as the
// "FileGroupDescriptorW" and "CFCFX_FILEDESCRIPTOR" blocks carry them, and how a deposit is described in each.
#include "app/transfer/TransferError.h"
#include "engine/details/ItemDetails.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kFileDescriptorSize = 592;
inline constexpr size_t kDescriptorNameUnits = 260;  // terminator included
inline constexpr uint32_t kDepositDescriptorFlags = 0x7C;  // attributes, three times, size
inline constexpr uint32_t kItemDescriptorFlags = 0x44;     // attributes, size
inline constexpr uint8_t kShellAttributeMask = 0x37;

struct FileDescriptor {
  uint32_t flags = 0;
  uint32_t attributes = 0;
  uint64_t creationTime = 0;  // FILETIME
  uint64_t lastAccessTime = 0;
  uint64_t lastWriteTime = 0;
  uint64_t size = 0;
  std::u16string name;

  bool operator==(const FileDescriptor&) const = default;
};

// False when the name does not fit the field with its terminator; nothing past the 592 bytes is written.
bool EncodeFileDescriptor(const FileDescriptor& descriptor, uint8_t* out);
// Reads 592 bytes; the name must be terminated inside its field.
TransferError DecodeFileDescriptor(const uint8_t* in, FileDescriptor& out);

// A whole transfer is refused (kTooLong) when one name does not fit: a partial list would move a partial
// selection.
TransferError EncodeFileGroupDescriptor(const std::vector<FileDescriptor>& items, std::vector<uint8_t>& block);
// The count is checked against the block's real size, and every name must be a relative name whose components
// pass ValidateItemName, so that no item can land outside the paste target.
TransferError DecodeFileGroupDescriptor(std::span<const uint8_t> block, std::vector<FileDescriptor>& items);

// The item's path relative to the transfer's source folder (stored without a trailing separator, "" for the
// root): the folder with one "\" is cut from the front when the path starts with it, letter case significant.
std::u16string RelativeTransferName(std::u16string_view sourceFolder, std::u16string_view path);

// How one deposit or folder is described for the shell and for the program.
FileDescriptor ShellDepositDescriptor(const ItemDetailRecord& record, std::u16string_view relativeName);
FileDescriptor ProgramDepositDescriptor(const ItemDetailRecord& record, std::u16string_view relativeName);
