/*
 * Encodes and decodes the list of items that have a sidecar, and the single sidecar as a
 * descriptor followed by its contents stream. The decoders check lengths, indexes and names, and
 * fill their output only once everything has passed, so a refused block leaves it empty.
 */
#include "app/transfer/TransferSidecars.h"

#include "engine/fs/ItemName.h"
#include "engine/volume/ArchiveLayout.h"

namespace {

constexpr uint32_t kFolderBit = 0x10;

}  // namespace

std::vector<uint8_t> EncodeSidecarItems(const std::vector<uint32_t>& items) {
  std::vector<uint8_t> block(4 + 4 * items.size());
  WriteLe32(block.data(), static_cast<uint32_t>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) WriteLe32(block.data() + 4 + 4 * i, items[i]);
  return block;
}

TransferError DecodeSidecarItems(std::span<const uint8_t> block, size_t itemCount, std::vector<uint32_t>& items) {
  items.clear();
  if (block.size() < 4) return TransferError::kTruncated;
  const uint64_t count = ReadLe32(block.data());
  // The product is taken in 64 bits: in 32 bits a count of 0x40000000 would wrap to 0 and match an
  // empty list.
  if (block.size() - 4 != count * 4) return TransferError::kTruncated;
  std::vector<uint32_t> decoded;
  decoded.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t index = ReadLe32(block.data() + 4 + 4 * i);
    // Comparing with the last index is enough to catch repeats: 1, 4, 4 and 1, 4, 2 both fail at
    // the third.
    if (index >= itemCount || (!decoded.empty() && index <= decoded.back())) return TransferError::kBadIndex;
    decoded.push_back(index);
  }
  items = std::move(decoded);
  return TransferError::kNone;
}

bool EncodeTransferSidecar(const ItemDetailRecord& record, std::u16string_view name, std::span<const uint8_t> data,
                           std::vector<uint8_t>& out) {
  out.clear();
  if (data.size() > kTransferSidecarLimit) return false;
  FileDescriptor descriptor = ProgramDepositDescriptor(record, name);
  // The decoder refuses a descriptor with the folder bit, so it is cleared whatever the record
  // says.
  descriptor.attributes &= ~kFolderBit;
  out.resize(kFileDescriptorSize);
  if (!EncodeFileDescriptor(descriptor, out.data())) return out.clear(), false;
  const std::vector<uint8_t> stream = EncodeDepositContents(record, data);
  out.insert(out.end(), stream.begin(), stream.end());
  return true;
}

TransferError DecodeTransferSidecar(std::span<const uint8_t> bytes, TransferSidecar& out) {
  out = {};
  if (bytes.size() < kFileDescriptorSize) return TransferError::kTruncated;
  TransferSidecar decoded;
  if (TransferError e = DecodeFileDescriptor(bytes.data(), decoded.descriptor); e != TransferError::kNone) return e;
  if (decoded.descriptor.attributes & kFolderBit || !ValidateItemName(decoded.descriptor.name)) {
    return TransferError::kInvalidName;
  }
  const std::span<const uint8_t> stream = bytes.subspan(kFileDescriptorSize);
  if (TransferError e = DecodeDepositContents(stream, decoded.contents); e != TransferError::kNone) return e;
  // Equality rather than a minimum: bytes after the stream are refused as well.
  if (decoded.contents.header.StreamSize() != stream.size()) return TransferError::kTruncated;
  if (decoded.contents.header.dataLength > kTransferSidecarLimit) return TransferError::kTooLarge;
  out = std::move(decoded);
  return TransferError::kNone;
}
