/*
 * Converts between FileDescriptor values and the fixed 592-byte little-endian records of a
 * descriptor block, and builds the descriptors of a deposit from its archive record. The group
 * functions put a 32-bit count in front and call the single-record functions once per item. A
 * failed group call leaves its output empty, so a caller never gets part of a selection.
 */
#include "app/transfer/FileDescriptor.h"

#include "app/transfer/DepositContents.h"
#include "app/transfer/FileTime.h"
#include "app/transfer/TransferText.h"
#include "engine/fs/ItemName.h"
#include "engine/volume/ArchiveLayout.h"

#include <cstring>

namespace {

// The name fills the rest of the record: 72 + 260 units of 2 bytes = 592.
constexpr size_t kNameOffset = 72;

FileDescriptor DescribeRecord(const ItemDetailRecord& record, std::u16string_view relativeName) {
  FileDescriptor d;
  d.flags = kDepositDescriptorFlags;
  d.creationTime = SecondsToFileTime(record.CreationTime());
  d.lastAccessTime = SecondsToFileTime(record.LastAccessTime());
  d.lastWriteTime = SecondsToFileTime(record.LastWriteTime());
  d.name = relativeName;
  return d;
}

}  // namespace

bool EncodeFileDescriptor(const FileDescriptor& d, uint8_t* out) {
  // A name of 259 units still fits, one of 260 would leave no room for the terminator. The test
  // comes before the first write, so a refusal leaves the buffer untouched.
  if (d.name.size() >= kDescriptorNameUnits) return false;
  std::memset(out, 0, kFileDescriptorSize);
  WriteLe32(out, d.flags);
  WriteLe32(out + 36, d.attributes);
  WriteLe64(out + 40, d.creationTime);
  WriteLe64(out + 48, d.lastAccessTime);
  WriteLe64(out + 56, d.lastWriteTime);
  // The high half of the size comes first, though each half is little-endian: 0x100000002 is
  // stored as 1 at offset 64 and 2 at 68.
  WriteLe32(out + 64, static_cast<uint32_t>(d.size >> 32));
  WriteLe32(out + 68, static_cast<uint32_t>(d.size));
  WriteUnitField(out + kNameOffset, kDescriptorNameUnits, d.name);
  return true;
}

TransferError DecodeFileDescriptor(const uint8_t* in, FileDescriptor& out) {
  if (!ReadUnitField(in + kNameOffset, kDescriptorNameUnits, out.name)) return TransferError::kUnterminatedText;
  out.flags = ReadLe32(in);
  out.attributes = ReadLe32(in + 36);
  out.creationTime = ReadLe64(in + 40);
  out.lastAccessTime = ReadLe64(in + 48);
  out.lastWriteTime = ReadLe64(in + 56);
  out.size = (uint64_t{ReadLe32(in + 64)} << 32) | ReadLe32(in + 68);
  return TransferError::kNone;
}

TransferError EncodeFileGroupDescriptor(const std::vector<FileDescriptor>& items, std::vector<uint8_t>& block) {
  block.assign(4 + kFileDescriptorSize * items.size(), 0);
  WriteLe32(block.data(), static_cast<uint32_t>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    if (!EncodeFileDescriptor(items[i], block.data() + 4 + kFileDescriptorSize * i)) {
      block.clear();
      return TransferError::kTooLong;
    }
  }
  return TransferError::kNone;
}

TransferError DecodeFileGroupDescriptor(std::span<const uint8_t> block, std::vector<FileDescriptor>& items) {
  items.clear();
  if (block.size() < 4) return TransferError::kTruncated;
  const uint64_t count = ReadLe32(block.data());
  // Dividing the room that is there bounds the count before anything is allocated from it: a block
  // of 1187 bytes has room for 1183 / 592 = 1 record, so a count of 2 is refused. Extra bytes at
  // the end are accepted.
  if (count > (block.size() - 4) / kFileDescriptorSize) return TransferError::kTruncated;
  std::vector<FileDescriptor> decoded(count);
  std::vector<std::u16string> components;
  for (uint64_t i = 0; i < count; ++i) {
    TransferError error = DecodeFileDescriptor(block.data() + 4 + kFileDescriptorSize * i, decoded[i]);
    if (error != TransferError::kNone) return error;
    if (!SplitRelativeName(decoded[i].name, components)) return TransferError::kInvalidName;
  }
  items = std::move(decoded);
  return TransferError::kNone;
}

std::u16string RelativeTransferName(std::u16string_view sourceFolder, std::u16string_view path) {
  std::u16string prefix(sourceFolder);
  while (!prefix.empty() && (prefix.back() == u'\\' || prefix.back() == u'/')) prefix.pop_back();
  // The closing separator keeps folder "\A" from matching "\AB\x", and turns the root's "" into
  // "\".
  prefix.push_back(u'\\');
  if (path.substr(0, prefix.size()) == prefix) path.remove_prefix(prefix.size());
  return std::u16string(path);
}

FileDescriptor ShellDepositDescriptor(const ItemDetailRecord& record, std::u16string_view relativeName) {
  FileDescriptor d = DescribeRecord(record, relativeName);
  // 0x37 drops the bits 0x08, 0x40 and 0x80: 0x61 becomes 0x21.
  d.attributes = record.Attributes() & kShellAttributeMask;
  d.size = record.Size();
  return d;
}

FileDescriptor ProgramDepositDescriptor(const ItemDetailRecord& record, std::u16string_view relativeName) {
  FileDescriptor d = DescribeRecord(record, relativeName);
  d.attributes = record.Attributes();
  d.size = record.Size() + record.ThumbnailLength() + record.IconLength() + kDepositClipboardHeaderSize;
  return d;
}
