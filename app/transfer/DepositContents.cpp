/*
 * Converts an item between its record and a byte stream of fixed little-endian header, data,
 * thumbnail and icon. The details form has the same header but leaves the data out while still
 * stating its length, so each form needs its own decoder. Decoded contents are views, so the bytes
 * passed in must outlive them.
 */
#include "app/transfer/DepositContents.h"

#include "app/transfer/TransferText.h"
#include "engine/volume/ArchiveLayout.h"

#include <cstring>

namespace {

// Marker 2, data length 8, thumbnail length 4 and icon length 4 make 18; 80 units of 2 bytes
// follow and end at 178.
constexpr size_t kTypeNameOffset = 18;

std::u16string_view CutTypeName(std::u16string_view text) {
  size_t limit = kClipboardTypeNameUnits - 1;
  if (text.size() <= limit) return text;
  // A high surrogate as the last unit kept would lose its partner, so the cut moves one unit
  // forward, to 78.
  if (text[limit - 1] >= 0xD800 && text[limit - 1] <= 0xDBFF) --limit;
  return text.substr(0, limit);
}

}  // namespace

void EncodeDepositClipboardHeader(const DepositClipboardHeader& header, uint8_t* out) {
  std::memset(out, 0, kDepositClipboardHeaderSize);
  WriteLe16(out, kDepositClipboardMarker);
  WriteLe64(out + 2, header.dataLength);
  WriteLe32(out + 10, header.thumbnailLength);
  WriteLe32(out + 14, header.iconLength);
  WriteUnitField(out + kTypeNameOffset, kClipboardTypeNameUnits, CutTypeName(header.typeName));
}

TransferError DecodeDepositClipboardHeader(std::span<const uint8_t> bytes, DepositClipboardHeader& header) {
  // All reads below use fixed offsets, so this test has to come first.
  if (bytes.size() < kDepositClipboardHeaderSize) return TransferError::kTruncated;
  if (ReadLe16(bytes.data()) != kDepositClipboardMarker) return TransferError::kBadMarker;
  if (!ReadUnitField(bytes.data() + kTypeNameOffset, kClipboardTypeNameUnits, header.typeName)) {
    return TransferError::kUnterminatedText;
  }
  header.dataLength = ReadLe64(bytes.data() + 2);
  header.thumbnailLength = ReadLe32(bytes.data() + 10);
  header.iconLength = ReadLe32(bytes.data() + 14);
  return TransferError::kNone;
}

std::vector<uint8_t> EncodeDepositContents(const ItemDetailRecord& record, std::span<const uint8_t> data,
                                           bool isFolder) {
  static const uint8_t kFolderData[] = {0};
  // Replaces whatever data was passed. The array is static because the span is still read further
  // down.
  if (isFolder) data = kFolderData;
  DepositClipboardHeader header;
  header.dataLength = data.size();
  header.thumbnailLength = static_cast<uint32_t>(record.thumbnail.size());
  header.iconLength = static_cast<uint32_t>(record.icon.size());
  header.typeName = record.TypeName();
  std::vector<uint8_t> stream(header.StreamSize());
  EncodeDepositClipboardHeader(header, stream.data());
  uint8_t* out = stream.data() + kDepositClipboardHeaderSize;
  for (std::span<const uint8_t> part : {data, std::span<const uint8_t>(record.thumbnail),
                                        std::span<const uint8_t>(record.icon)}) {
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!part.empty()) std::memcpy(out, part.data(), part.size());
    out += part.size();
  }
  return stream;
}

TransferError DecodeDepositContents(std::span<const uint8_t> stream, DepositContents& out) {
  out = {};
  DepositClipboardHeader header;
  TransferError error = DecodeDepositClipboardHeader(stream, header);
  if (error != TransferError::kNone) return error;
  // Each length is checked against what is left, so no sum can wrap.
  uint64_t left = stream.size() - kDepositClipboardHeaderSize;
  if (header.dataLength > left) return TransferError::kTruncated;
  left -= header.dataLength;
  // In a stream of 200 bytes 22 follow the header; with 10 of data, thumbnail and icon may take 12
  // together.
  if (uint64_t{header.thumbnailLength} + header.iconLength > left) return TransferError::kTruncated;
  const uint8_t* at = stream.data() + kDepositClipboardHeaderSize;
  out.data = {at, static_cast<size_t>(header.dataLength)};
  at += header.dataLength;
  out.thumbnail = {at, header.thumbnailLength};
  at += header.thumbnailLength;
  out.icon = {at, header.iconLength};
  out.header = std::move(header);
  return TransferError::kNone;
}

std::vector<uint8_t> EncodeDepositDetails(const ItemDetailRecord& record, uint64_t size) {
  std::vector<uint8_t> bytes = EncodeDepositContents(record, {});
  // Encoded with no data, then the length at offset 2 is overwritten. With size 1000 and a
  // thumbnail of 50 bytes the result has 228 bytes, although StreamSize() of its header would say
  // 1228.
  WriteLe64(bytes.data() + 2, size);
  return bytes;
}

TransferError DecodeDepositDetails(std::span<const uint8_t> bytes, DepositContents& out) {
  out = {};
  DepositClipboardHeader header;
  if (TransferError e = DecodeDepositClipboardHeader(bytes, header); e != TransferError::kNone) return e;
  // The match must be exact, so surplus bytes are refused too. The subtraction cannot wrap,
  // because the header decoder has already refused anything shorter than 178 bytes.
  if (bytes.size() - kDepositClipboardHeaderSize != uint64_t{header.thumbnailLength} + header.iconLength) {
    return TransferError::kTruncated;
  }
  const uint8_t* at = bytes.data() + kDepositClipboardHeaderSize;
  out.thumbnail = {at, header.thumbnailLength};
  out.icon = {at + header.thumbnailLength, header.iconLength};
  out.header = std::move(header);
  return TransferError::kNone;
}
