/*
 * Builds and parses the block that refers to tags' or categories' items by absolute path, under a
 * selection id. The record layout comes from the FileDescriptor functions; this code adds the
 * header and the stricter name rule. Both directions empty the output first and fill it only after
 * the last item has passed.
 */
#include "app/transfer/ItemDescriptorBlock.h"

#include "app/transfer/TransferText.h"
#include "engine/base/WideString.h"
#include "engine/fs/ItemName.h"
#include "engine/volume/ArchiveCipher.h"
#include "engine/volume/ArchiveLayout.h"

#include <cctype>

namespace {

// The id takes 260 units of 2 bytes, so the count sits at 520 and ends at 524, where the first
// record begins.
constexpr size_t kCountOffset = 520;

bool IsAbsoluteItemPath(std::u16string_view path) {
  // A lone "\" is refused, so the root cannot be an item. For "\A\B" the part "A\B" is checked as
  // a relative name.
  if (path.size() < 2 || path[0] != u'\\') return false;
  std::vector<std::u16string> components;
  return SplitRelativeName(path.substr(1), components);
}

}  // namespace

FileDescriptor ItemDescriptor(uint8_t attributes, std::u16string_view path) {
  FileDescriptor d;
  d.flags = kItemDescriptorFlags;
  d.attributes = attributes;
  d.name = path;
  return d;
}

std::u16string SelectionId(const std::vector<std::u16string>& strings) {
  std::u16string joined;
  for (const std::u16string& s : strings) joined += s;
  std::u16string id;
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char c : Md5Hex(Utf16ToUtf8(joined))) id.push_back(static_cast<char16_t>(std::tolower(static_cast<unsigned char>(c))));
  return id;
}

TransferError EncodeItemDescriptorBlock(const ItemDescriptorBlock& block, std::vector<uint8_t>& out) {
  out.clear();
  // 259 units is the longest id that leaves room for its terminator.
  if (block.selectionId.size() >= kSelectionIdUnits) return TransferError::kTooLong;
  std::vector<uint8_t> bytes(kItemDescriptorBlockHeaderSize + kFileDescriptorSize * block.items.size());
  WriteUnitField(bytes.data(), kSelectionIdUnits, block.selectionId);
  WriteLe32(bytes.data() + kCountOffset, static_cast<uint32_t>(block.items.size()));
  for (size_t i = 0; i < block.items.size(); ++i) {
    uint8_t* at = bytes.data() + kItemDescriptorBlockHeaderSize + kFileDescriptorSize * i;
    if (!EncodeFileDescriptor(block.items[i], at)) return TransferError::kTooLong;
  }
  out = std::move(bytes);
  return TransferError::kNone;
}

TransferError DecodeItemDescriptorBlock(std::span<const uint8_t> bytes, ItemDescriptorBlock& block) {
  block = {};
  if (bytes.size() < kItemDescriptorBlockHeaderSize) return TransferError::kTruncated;
  ItemDescriptorBlock decoded;
  if (!ReadUnitField(bytes.data(), kSelectionIdUnits, decoded.selectionId)) return TransferError::kUnterminatedText;
  const uint64_t count = ReadLe32(bytes.data() + kCountOffset);
  // Checked before the resize, so a large count in a short block cannot cause a large allocation.
  if (count > (bytes.size() - kItemDescriptorBlockHeaderSize) / kFileDescriptorSize) return TransferError::kTruncated;
  decoded.items.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* at = bytes.data() + kItemDescriptorBlockHeaderSize + kFileDescriptorSize * i;
    TransferError error = DecodeFileDescriptor(at, decoded.items[i]);
    if (error != TransferError::kNone) return error;
    if (!IsAbsoluteItemPath(decoded.items[i].name)) return TransferError::kInvalidName;
  }
  block = std::move(decoded);
  return TransferError::kNone;
}
