/*
 * Converts a drop effect to and from its four little-endian bytes and settles which effect a paste
 * reports.
 */
#include "app/transfer/TransferFormats.h"

#include "engine/volume/ArchiveLayout.h"

std::array<uint8_t, 4> EncodeDropEffect(uint32_t effect) {
  std::array<uint8_t, 4> block{};
  WriteLe32(block.data(), effect);
  return block;
}

TransferError DecodeDropEffect(std::span<const uint8_t> block, uint32_t& effect) {
  if (block.size() < 4) return TransferError::kTruncated;
  effect = ReadLe32(block.data());
  return TransferError::kNone;
}

// Move wins when both bits are set: 3 gives 2, while 0 and 1 give 1.
uint32_t PasteResultEffect(uint32_t effect) { return (effect & kDropEffectMove) ? kDropEffectMove : kDropEffectCopy; }

std::vector<uint8_t> OneByteStream() { return {0}; }
