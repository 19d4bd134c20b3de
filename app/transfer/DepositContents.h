#pragma once
// A "CFCFX_FILECONTENTS" stream: the 178-byte DepositClipboardHeader, then data, thumbnail and icon.
#include "app/transfer/TransferError.h"
#include "engine/details/ItemDetails.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr uint64_t kDepositClipboardHeaderSize = 178;
inline constexpr uint16_t kDepositClipboardMarker = 0xFF01;
inline constexpr size_t kClipboardTypeNameUnits = 80;  // terminator included

struct DepositClipboardHeader {
  uint64_t dataLength = 0;
  uint32_t thumbnailLength = 0;
  uint32_t iconLength = 0;
  std::u16string typeName;  // cut to 79 units when written

  // 178 + data + thumbnail + icon, in 64 bits.
  uint64_t StreamSize() const { return kDepositClipboardHeaderSize + dataLength + thumbnailLength + iconLength; }
};

void EncodeDepositClipboardHeader(const DepositClipboardHeader& header, uint8_t* out);  // 178 bytes
// Needs at least 178 bytes; refuses a wrong marker and a type name without its terminator.
TransferError DecodeDepositClipboardHeader(std::span<const uint8_t> bytes, DepositClipboardHeader& header);

// The stream of one deposit (its whole content) or, with `isFolder`, of a folder (one data byte 0), with the
// record's type name, thumbnail and icon.
std::vector<uint8_t> EncodeDepositContents(const ItemDetailRecord& record, std::span<const uint8_t> data,
                                           bool isFolder = false);

struct DepositContents {
  DepositClipboardHeader header;
  std::span<const uint8_t> data;  // views into the decoded stream
  std::span<const uint8_t> thumbnail;
  std::span<const uint8_t> icon;
};

// The lengths of the header must fit the stream; bytes after the icon are ignored.
TransferError DecodeDepositContents(std::span<const uint8_t> stream, DepositContents& out);

// An item's stream without its data: the header (whose data length is the deposit's size), thumbnail and
// icon. What a paste gets first when the data itself comes in pieces.
std::vector<uint8_t> EncodeDepositDetails(const ItemDetailRecord& record, uint64_t size);
// Exactly header, thumbnail and icon; `out.data` stays empty.
TransferError DecodeDepositDetails(std::span<const uint8_t> bytes, DepositContents& out);
