#pragma once
// Names of the clipboard and drag-and-drop formats the program's data objects carry, the drop-effect values
// and the streams that carry no content.
#include "app/transfer/TransferError.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr char kFormatShellDescriptor[] = "FileGroupDescriptorW";
inline constexpr char kFormatShellContents[] = "FileContents";
inline constexpr char kFormatDepositDescriptor[] = "CFCFX_FILEDESCRIPTOR";
inline constexpr char kFormatDepositContents[] = "CFCFX_FILECONTENTS";
inline constexpr char kFormatTagDescriptor[] = "CFTAG_FILEDESCRIPTOR";
inline constexpr char kFormatTagContents[] = "CFTAG_FILECONTENTS";
inline constexpr char kFormatCategoryDescriptor[] = "CFCAT_FILEDESCRIPTOR";
inline constexpr char kFormatCategoryContents[] = "CFCAT_FILECONTENTS";
inline constexpr char kFormatPreferredDropEffect[] = "Preferred DropEffect";
inline constexpr char kFormatPerformedDropEffect[] = "Performed DropEffect";
inline constexpr char kFormatPasteSucceeded[] = "Paste Succeeded";
// The transfer's nonce (Transfer.h), beside the deposit blocks.
inline constexpr char kFormatTransferIdentity[] = "CFCFX_TRANSFER";
// Where the transfer's own channel listens (TransferChannel.h): the deposits' bytes come from there, and a
// target of another program reports its paste there.
inline constexpr char kFormatTransferChannel[] = "CFCFX_CHANNEL";
// The desktop's file lists: file managers read and write these.
inline constexpr char kFormatUriList[] = "text/uri-list";
inline constexpr char kFormatGnomeCopiedFiles[] = "x-special/gnome-copied-files";

enum DropEffect : uint32_t { kDropEffectCopy = 1, kDropEffectMove = 2 };

std::array<uint8_t, 4> EncodeDropEffect(uint32_t effect);
TransferError DecodeDropEffect(std::span<const uint8_t> block, uint32_t& effect);
// What a target that pasted reports back: a move when the paste's effect had the move bit, else a copy.
uint32_t PasteResultEffect(uint32_t effect);

// The tag and category content streams, a folder's "FileContents" and a folder's data: one byte 0.
std::vector<uint8_t> OneByteStream();
