#pragma once
// The "CFTAG_FILEDESCRIPTOR" and "CFCAT_FILEDESCRIPTOR" block: a selection id of 260 units, a count, and one
// FILEDESCRIPTORW per item naming a deposit by its full archive path or a category by its category path.
#include "app/transfer/FileDescriptor.h"
#include "app/transfer/TransferError.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kItemDescriptorBlockHeaderSize = 524;
inline constexpr size_t kSelectionIdUnits = 260;
inline constexpr uint8_t kItemReferenceAttributes = 0x20;
inline constexpr uint8_t kCategoryItemBit = 0x40;

struct ItemDescriptorBlock {
  std::u16string selectionId;
  std::vector<FileDescriptor> items;
};

// One item: flags 0x44, size and times 0.
FileDescriptor ItemDescriptor(uint8_t attributes, std::u16string_view path);
// MD5 of the strings joined without separator, as UTF-8, in 32 lower-case hexadecimal digits.
std::u16string SelectionId(const std::vector<std::u16string>& strings);

TransferError EncodeItemDescriptorBlock(const ItemDescriptorBlock& block, std::vector<uint8_t>& out);
// Every item's name must be an absolute path ("\" then components that pass ValidateItemName).
TransferError DecodeItemDescriptorBlock(std::span<const uint8_t> bytes, ItemDescriptorBlock& block);
