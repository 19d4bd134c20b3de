#pragma once
// The XMP sidecars that travel with a transfer's deposits to another program of ours. The "CFCFX_SIDECARS"
// block names the items whose sidecar the source will give; the sidecar itself comes through the channel when
// the paste asks, as its descriptor followed by its "CFCFX_FILECONTENTS" stream. Only this program reads
// either, so every other target sees the transfer as before.
//   block: u32 count, then that many u32 item indexes, strictly increasing.
#include "app/transfer/DepositContents.h"
#include "app/transfer/FileDescriptor.h"
#include "app/transfer/TransferError.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline constexpr char kFormatTransferSidecars[] = "CFCFX_SIDECARS";
// No sidecar reader takes more than this; a larger one stays where it is.
inline constexpr uint64_t kTransferSidecarLimit = uint64_t(16) << 20;

std::vector<uint8_t> EncodeSidecarItems(const std::vector<uint32_t>& items);
// kBadIndex for an index out of order, repeated or not below `itemCount` (the deposit block's count).
TransferError DecodeSidecarItems(std::span<const uint8_t> block, size_t itemCount, std::vector<uint32_t>& items);

struct TransferSidecar {
  FileDescriptor descriptor;  // attributes and times; the name is the source's and is not used
  DepositContents contents;   // views into the decoded bytes
};

// `name` is the sidecar's own (no folder). False when the sidecar is above the limit or its name does not fit.
bool EncodeTransferSidecar(const ItemDetailRecord& record, std::u16string_view name, std::span<const uint8_t> data,
                           std::vector<uint8_t>& out);
// Exactly a descriptor of a deposit (not a folder) and its stream, with data up to the limit.
TransferError DecodeTransferSidecar(std::span<const uint8_t> bytes, TransferSidecar& out);
