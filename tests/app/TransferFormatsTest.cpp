/*
 * Checks the byte layouts in which descriptors, deposit contents, item lists, drop effects and
 * sidecars pass between programs. Record builds the input, while Le and Slice let a test compare
 * single fields at fixed offsets. The tests encode a valid block, pin its bytes or decode it
 * again, then spoil copies of it and expect a particular error. Hammer adds truncated and randomly
 * changed blocks, for which only memory safety and the checks inside the given decoder call
 * matter. No archive is opened; everything stays in local buffers.
 */
#include "app/transfer/DepositContents.h"
#include "app/transfer/FileDescriptor.h"
#include "app/transfer/FileTime.h"
#include "app/transfer/ItemDescriptorBlock.h"
#include "app/transfer/TransferFormats.h"
#include "app/transfer/TransferSidecars.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// The thumbnail and icon arguments are lengths. Their fill bytes differ, 0x11 and 0x22, so the
// stream tests can see where one part ends and the next begins.
ItemDetailRecord Record(std::u16string_view name, uint64_t size, uint32_t thumbnail, uint32_t icon, uint8_t attributes) {
  ItemDetailRecord r;
  r.SetName(name);
  r.SetSize(size);
  r.SetAttributes(attributes);
  r.SetCreationTime(1700000000);
  r.SetTypeName(u"JPEG image");
  const std::vector<uint8_t> t(thumbnail, 0x11), i(icon, 0x22);
  r.SetThumbnail(t.data(), thumbnail);
  r.SetIcon(i.data(), icon);
  return r;
}

// Writes the low byte first: Le(1000, 4) is E8 03 00 00. At most 8 bytes may be asked for, since a
// shift by 64 is undefined.
std::vector<uint8_t> Le(uint64_t v, int bytes) {
  std::vector<uint8_t> out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

// There is no bounds check: at + n must not exceed the vector's size.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t at, size_t n) {
  return {v.begin() + at, v.begin() + at + n};
}

// Every truncation of a valid block, and thousands of random mutations, either decode or are refused; the
// sanitizer build sees any read past the block.
void Hammer(const std::vector<uint8_t>& valid, const std::function<TransferError(std::span<const uint8_t>)>& decode,
            unsigned seed) {
  // Each prefix is copied into a vector of its own, so a read past its end leaves the allocation
  // instead of landing in the rest of the valid block.
  for (size_t size = 0; size < valid.size(); ++size) {
    std::vector<uint8_t> prefix(valid.begin(), valid.begin() + size);
    (void)decode(prefix);
  }
  // The fixed seed makes a failing mutation come back on the next run.
  std::mt19937 random(seed);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = valid;
    // Changes one, two or three bytes in turn. A draw may hit the same place twice or write the
    // value already there, so the block can still be valid and the result is not judged here. The
    // block must not be empty, because of the modulo.
    for (int k = 1 + round % 3; k > 0; --k) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    (void)decode(bytes);
  }
}

}  // namespace

TEST(TransferFormats, FileTimeConversions) {
  // File times count 100 ns steps from 1601: 1700000000 * 10^7 + 116444736000000000 =
  // 133444736000000000, shown here low byte first.
  EXPECT_EQ(Le(SecondsToFileTime(1700000000), 8), (std::vector<uint8_t>{0x00, 0x00, 0x6D, 0xC6, 0x47, 0x17, 0xDA, 0x01}));
  EXPECT_EQ(SecondsToFileTime(0), 116444736000000000ull);
  EXPECT_EQ(FileTimeToSeconds(SecondsToFileTime(1700000000)), 1700000000u);
  EXPECT_EQ(FileTimeToSeconds(116444736000000000ull - 1), 0u);  // before 1970
  EXPECT_EQ(FileTimeToSeconds(0), 0u);                          // 1601
  // Seconds too large for the multiplication are capped at the maximum; a wrapped product would
  // look like an ordinary date.
  EXPECT_EQ(SecondsToFileTime(UINT64_MAX), UINT64_MAX);
}

TEST(TransferFormats, DepositDescriptorBlocks) {
  const ItemDetailRecord a = Record(u"a.jpg", 1000, 5000, 700, 0x20);
  const std::u16string name = RelativeTransferName(u"\\Photos", u"\\Photos\\a.jpg");
  EXPECT_EQ(name, u"a.jpg");
  std::vector<uint8_t> shell, program;
  ASSERT_EQ(EncodeFileGroupDescriptor({ShellDepositDescriptor(a, name)}, shell), TransferError::kNone);
  ASSERT_EQ(EncodeFileGroupDescriptor({ProgramDepositDescriptor(a, name)}, program), TransferError::kNone);
  ASSERT_EQ(shell.size(), 596u);
  // A four-byte count comes first, then one descriptor of 592 bytes. Within the block its flags
  // are at 4, attributes at 40, creation time at 44, the high and low halves of the size at 68 and
  // 72, and the name from 76 to the end, room for 260 UTF-16 units.
  EXPECT_EQ(Slice(shell, 0, 4), Le(1, 4));
  EXPECT_EQ(Slice(shell, 4, 4), Le(0x7C, 4));
  EXPECT_EQ(Slice(shell, 40, 4), Le(0x20, 4));
  EXPECT_EQ(Slice(shell, 44, 8), Le(SecondsToFileTime(1700000000), 8));
  EXPECT_EQ(Slice(shell, 68, 4), Le(0, 4));
  EXPECT_EQ(Slice(shell, 72, 4), Le(1000, 4));
  EXPECT_EQ(Slice(shell, 76, 10), (std::vector<uint8_t>{'a', 0, '.', 0, 'j', 0, 'p', 0, 'g', 0}));
  // The five units of the name end at 86. The zeros behind them both terminate it and show that
  // the encoder fills the unused part of the field.
  for (size_t i = 86; i < shell.size(); ++i) ASSERT_EQ(shell[i], 0) << i;
  // The program's block differs only in the low size half: 1000 + 5000 + 700 + 178.
  for (size_t i = 0; i < shell.size(); ++i) {
    if (i < 72 || i >= 76) {
      ASSERT_EQ(shell[i], program[i]) << i;
    }
  }
  // The sum is 6878, or 0x1ADE, stored low byte first.
  EXPECT_EQ(Slice(program, 72, 4), (std::vector<uint8_t>{0xDE, 0x1A, 0x00, 0x00}));

  // 0x4A is 0x40 + 0x08 + 0x02. The shell's descriptor keeps just 0x02 of these, while the
  // program's own carries the value unchanged.
  const ItemDetailRecord odd = Record(u"x", 1, 0, 0, 0x4A);
  EXPECT_EQ(ShellDepositDescriptor(odd, u"x").attributes, 0x02u);
  EXPECT_EQ(ProgramDepositDescriptor(odd, u"x").attributes, 0x4Au);
  // With no folder to strip, only the leading backslash goes. When the folder does not match, as
  // in the next check, the full path comes back with its backslash.
  EXPECT_EQ(RelativeTransferName(u"", u"\\Trip\\beach.jpg"), u"Trip\\beach.jpg");
  EXPECT_EQ(RelativeTransferName(u"\\photos", u"\\Photos\\a.jpg"), u"\\Photos\\a.jpg");  // case matters

  std::vector<FileDescriptor> decoded;
  ASSERT_EQ(DecodeFileGroupDescriptor(program, decoded), TransferError::kNone);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0], ProgramDepositDescriptor(a, name));
  EXPECT_EQ(decoded[0].size, 6878u);

  // 260 units fill the name field completely and leave no room for the terminator, so 259 is the
  // longest name that can fit.
  FileDescriptor tooLong = ShellDepositDescriptor(a, std::u16string(260, u'n'));
  EXPECT_EQ(EncodeFileGroupDescriptor({tooLong}, shell), TransferError::kTooLong);
  // shell still held the 596 bytes from above, so this shows that a failed encoding clears its
  // output.
  EXPECT_TRUE(shell.empty());
}

TEST(TransferFormats, DescriptorNamesMustStayInsideTheTarget) {
  struct Case { const char16_t* name; TransferError expected; };
  const Case cases[] = {
      {u"a\\b\\c.jpg", TransferError::kNone},   {u"..\\x", TransferError::kInvalidName},
      {u"\\abs", TransferError::kInvalidName},  {u"a\\\\b", TransferError::kInvalidName},
      {u"a\\", TransferError::kInvalidName},    {u"d\\PELIO_ITEM_DETAIL.deposit", TransferError::kInvalidName},
      {u"a/b", TransferError::kInvalidName},
  };
  // The encoder accepts every one of these names; the refusal has to come from the decoder, which
  // reads blocks made by other programs. A refused block must also leave no items behind.
  for (const Case& c : cases) {
    FileDescriptor d;
    d.name = c.name;
    std::vector<uint8_t> block;
    ASSERT_EQ(EncodeFileGroupDescriptor({d}, block), TransferError::kNone);
    std::vector<FileDescriptor> items;
    // The message shows the name's length because a UTF-16 string cannot be streamed into it.
    EXPECT_EQ(DecodeFileGroupDescriptor(block, items), c.expected) << std::u16string(c.name).size();
    EXPECT_EQ(items.empty(), c.expected != TransferError::kNone);
  }
  // A count larger than the block, and a name without its terminator.
  std::vector<uint8_t> block;
  FileDescriptor d;
  d.name = u"x";
  ASSERT_EQ(EncodeFileGroupDescriptor({d}, block), TransferError::kNone);
  // Two descriptors would need 4 + 2 * 592 = 1188 bytes, and the block has 596.
  block[0] = 2;
  std::vector<FileDescriptor> items;
  EXPECT_EQ(DecodeFileGroupDescriptor(block, items), TransferError::kTruncated);
  // The count is put right again so that only the name can cause the next refusal.
  block[0] = 1;
  for (size_t i = 4 + 72; i < block.size(); ++i) block[i] = 'z';
  EXPECT_EQ(DecodeFileGroupDescriptor(block, items), TransferError::kUnterminatedText);
}

TEST(TransferFormats, DepositContentStreams) {
  const ItemDetailRecord a = Record(u"a.jpg", 1000, 5000, 700, 0x20);
  const std::vector<uint8_t> data(1000, 0x33);
  const std::vector<uint8_t> stream = EncodeDepositContents(a, data);
  // The header takes 178 bytes: a two-byte marker, the data length at 2, the thumbnail and icon
  // lengths at 10 and 14, and the type name from 18. Data, thumbnail and icon follow without gaps,
  // at 178, 1178 and 6178, and end at 6878.
  ASSERT_EQ(stream.size(), 6878u);
  EXPECT_EQ(Slice(stream, 0, 2), (std::vector<uint8_t>{0x01, 0xFF}));
  EXPECT_EQ(Slice(stream, 2, 8), Le(1000, 8));
  EXPECT_EQ(Slice(stream, 10, 4), Le(5000, 4));
  EXPECT_EQ(Slice(stream, 14, 4), Le(700, 4));
  EXPECT_EQ(stream[18], 'J');
  EXPECT_EQ(stream[178], 0x33);
  EXPECT_EQ(stream[1178], 0x11);
  EXPECT_EQ(stream[6178], 0x22);
  DepositContents decoded;
  ASSERT_EQ(DecodeDepositContents(stream, decoded), TransferError::kNone);
  EXPECT_EQ(decoded.header.typeName, u"JPEG image");
  EXPECT_TRUE(std::equal(decoded.data.begin(), decoded.data.end(), data.begin(), data.end()));
  EXPECT_EQ(decoded.thumbnail.size(), 5000u);
  EXPECT_EQ(decoded.icon.size(), 700u);

  // A folder: one data byte 0; its program descriptor still counts 178 + thumbnail + icon.
  const ItemDetailRecord folder = Record(u"Trip", 0, 2000, 500, 0x10);
  const std::vector<uint8_t> folderStream = EncodeDepositContents(folder, {}, true);
  // 178 + 1 + 2000 + 500. The descriptor's size below is one less, so for a folder it must not be
  // taken as the length of the stream.
  EXPECT_EQ(folderStream.size(), 2679u);
  EXPECT_EQ(Slice(folderStream, 2, 8), Le(1, 8));
  EXPECT_EQ(folderStream[178], 0);
  EXPECT_EQ(ProgramDepositDescriptor(folder, u"Trip").size, 2678u);
  EXPECT_EQ(ShellDepositDescriptor(folder, u"Trip").attributes, 0x10u);
  EXPECT_EQ(OneByteStream(), std::vector<uint8_t>{0});

  // Lengths that claim more than the stream holds but whose 32-bit sum wraps to less than it holds.
  std::vector<uint8_t> lying;
  const std::pair<uint32_t, uint32_t> wrapping[] = {{0xFFFFFF00u, 0x200u}, {0x200u, 0xFFFFFF00u},
                                                     {0x80000000u, 0x80000000u}, {0xFFFFFFFFu, 1u}};
  for (const auto& [thumbnailLength, iconLength] : wrapping) {
    // Makes sure each pair really tests the wrap: 0xFFFFFF00 + 0x200 is 0x100 in 32 bits, well
    // below the 5700 bytes left after header and data. A decoder that adds in 32 bits would accept
    // it.
    ASSERT_LT(static_cast<uint32_t>(thumbnailLength + iconLength), stream.size() - 178 - 1000);
    lying = stream;
    WriteLe32(lying.data() + 10, thumbnailLength);
    WriteLe32(lying.data() + 14, iconLength);
    EXPECT_EQ(DecodeDepositContents(lying, decoded), TransferError::kTruncated) << thumbnailLength;
  }
  lying = stream;
  // Byte 9 is the top byte of the length that starts at 2, so adding the header size to it must
  // not overflow into a small number.
  lying[9] = 0x80;  // data length near 2^63
  EXPECT_EQ(DecodeDepositContents(lying, decoded), TransferError::kTruncated);
  lying = stream;
  lying[0] = 0;
  EXPECT_EQ(DecodeDepositContents(lying, decoded), TransferError::kBadMarker);
  lying = stream;
  // Fills the whole type name field, leaving no zero unit to end the text.
  for (size_t i = 18; i < 178; ++i) lying[i] = 'T';
  EXPECT_EQ(DecodeDepositContents(lying, decoded), TransferError::kUnterminatedText);
}

TEST(TransferFormats, ItemDescriptorBlocks) {
  // The id is pinned to a literal so that a change in how it is computed fails here, which a round
  // trip alone would not show.
  EXPECT_EQ(SelectionId({u"\\a.jpg"}), u"cc585186e2af8bc752837f2e8bfa2ae0");
  // The paths count as if joined without a separator, so different selections can share an id.
  EXPECT_EQ(SelectionId({u"\\a", u".jpg"}), SelectionId({u"\\a.jpg"}));
  ItemDescriptorBlock block;
  block.selectionId = SelectionId({u"\\a.jpg"});
  block.items = {ItemDescriptor(0x20, u"\\Photos\\a.jpg"), ItemDescriptor(0x60, u"\\Holidays\\2024")};
  std::vector<uint8_t> bytes;
  ASSERT_EQ(EncodeItemDescriptorBlock(block, bytes), TransferError::kNone);
  // The selection id fills the first 520 bytes and the count the next four; descriptors of 592
  // bytes follow from 524.
  ASSERT_EQ(bytes.size(), 524u + 2 * 592);
  EXPECT_EQ(Slice(bytes, 520, 4), Le(2, 4));
  // These descriptors carry other flags than the 0x7C of the file blocks, and both halves of their
  // size stay zero.
  EXPECT_EQ(Slice(bytes, 524, 4), Le(0x44, 4));
  EXPECT_EQ(Slice(bytes, 524 + 64, 8), Le(0, 8));
  ItemDescriptorBlock decoded;
  ASSERT_EQ(DecodeItemDescriptorBlock(bytes, decoded), TransferError::kNone);
  EXPECT_EQ(decoded.selectionId, block.selectionId);
  EXPECT_EQ(decoded.items, block.items);
  EXPECT_TRUE(decoded.items[1].attributes & kCategoryItemBit);

  // Unlike names in file descriptors, these must be full paths from the root, yet not the root
  // itself. Here too the encoder lets a bad name through and the decoder refuses it.
  for (const char16_t* bad : {u"relative.jpg", u"\\", u"\\a\\..\\b", u"\\a\\\\b"}) {
    ItemDescriptorBlock one{block.selectionId, {ItemDescriptor(0x20, bad)}};
    ASSERT_EQ(EncodeItemDescriptorBlock(one, bytes), TransferError::kNone);
    EXPECT_EQ(DecodeItemDescriptorBlock(bytes, decoded), TransferError::kInvalidName);
  }
}

TEST(TransferFormats, DropEffects) {
  const auto move = EncodeDropEffect(kDropEffectMove);
  EXPECT_EQ(std::vector<uint8_t>(move.begin(), move.end()), Le(2, 4));
  uint32_t effect = 0;
  ASSERT_EQ(DecodeDropEffect(move, effect), TransferError::kNone);
  EXPECT_EQ(effect, 2u);
  const uint8_t shortBlock[3] = {};
  EXPECT_EQ(DecodeDropEffect(shortBlock, effect), TransferError::kTruncated);
  // When both bits are set, move wins over copy.
  EXPECT_EQ(PasteResultEffect(kDropEffectCopy | kDropEffectMove), uint32_t{kDropEffectMove});
  EXPECT_EQ(PasteResultEffect(kDropEffectCopy), uint32_t{kDropEffectCopy});
}

TEST(TransferFormats, HostileBlocksNeverOverRead) {
  const ItemDetailRecord a = Record(u"a.jpg", 40, 30, 20, 0x20);
  std::vector<uint8_t> group;
  // Two descriptors let the truncations end inside the second one, where a check of the first
  // alone would not help.
  ASSERT_EQ(EncodeFileGroupDescriptor({ProgramDepositDescriptor(a, u"a.jpg"), ShellDepositDescriptor(a, u"b\\c")},
                                      group),
            TransferError::kNone);
  std::vector<FileDescriptor> items;
  // items is shared by all the calls, so each decode also starts with whatever the one before left
  // in it.
  Hammer(group, [&](std::span<const uint8_t> b) { return DecodeFileGroupDescriptor(b, items); }, 1);

  const std::vector<uint8_t> data(40, 7);
  const std::vector<uint8_t> stream = EncodeDepositContents(a, data);
  DepositContents contents;
  Hammer(stream, [&](std::span<const uint8_t> b) {
    TransferError e = DecodeDepositContents(b, contents);
    if (e == TransferError::kNone) {
      // An accepted stream may not claim more than it was given. This is only an upper bound; the
      // sidecar test below demands equality.
      EXPECT_LE(contents.header.StreamSize(), b.size());
    }
    return e;
  }, 2);
  // Truncating a stream always refuses it.
  for (size_t size = 0; size < stream.size(); ++size) {
    // Hammer accepts either outcome, so the refusal of each shorter length needs this loop of its
    // own.
    EXPECT_NE(DecodeDepositContents(std::span(stream.data(), size), contents), TransferError::kNone);
  }

  ItemDescriptorBlock block{SelectionId({u"x"}), {ItemDescriptor(0x20, u"\\a\\b.jpg")}};
  std::vector<uint8_t> bytes;
  ASSERT_EQ(EncodeItemDescriptorBlock(block, bytes), TransferError::kNone);
  ItemDescriptorBlock decoded;
  Hammer(bytes, [&](std::span<const uint8_t> b) { return DecodeItemDescriptorBlock(b, decoded); }, 3);
}

// The sidecars another program gives: which items bring one, and each sidecar with its descriptor. Garbled or
// hostile bytes are refused with their reason, never read past.
TEST(TransferFormats, SidecarsOfAnotherProgram) {
  std::vector<uint32_t> items;
  // The 8 is the number of items in the transfer, so valid indexes run from 0 to 7 and must
  // strictly rise.
  ASSERT_EQ(DecodeSidecarItems(EncodeSidecarItems({0, 2, 7}), 8, items), TransferError::kNone);
  EXPECT_EQ(items, (std::vector<uint32_t>{0, 2, 7}));
  struct Refused {
    const char* name;
    std::vector<uint8_t> block;
    TransferError error;
  };
  // One valid index with a single byte too many: the block's length must match its count exactly.
  std::vector<uint8_t> longer = EncodeSidecarItems({1});
  longer.push_back(0);
  const std::vector<Refused> refused = {
      {"empty", {}, TransferError::kTruncated},
      {"a count beyond the block", Le(0xFFFFFFFF, 4), TransferError::kTruncated},
      {"bytes after the last index", longer, TransferError::kTruncated},
      {"an index beyond the items", EncodeSidecarItems({0, 8}), TransferError::kBadIndex},
      {"a repeated index", EncodeSidecarItems({3, 3}), TransferError::kBadIndex},
      {"indexes out of order", EncodeSidecarItems({4, 1}), TransferError::kBadIndex},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(DecodeSidecarItems(r.block, 8, items), r.error) << r.name;
    // items held three indexes from the good block above, so a refusal has to clear them.
    EXPECT_TRUE(items.empty()) << r.name;
  }
  Hammer(EncodeSidecarItems({0, 5, 6}), [&](std::span<const uint8_t> b) { return DecodeSidecarItems(b, 8, items); }, 4);

  // The record gives size 0 although four data bytes are encoded below. All four must come back,
  // so the stream's data length has to follow the data and not the record.
  ItemDetailRecord record = Record(u"a.xmp", 0, 6, 4, 0x21);
  record.SetLastWriteTime(1700000500);
  const std::vector<uint8_t> data = {'<', 'x', '/', '>'};
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeTransferSidecar(record, u"a.xmp", data, bytes));
  TransferSidecar sidecar;
  ASSERT_EQ(DecodeTransferSidecar(bytes, sidecar), TransferError::kNone);
  EXPECT_EQ(std::vector<uint8_t>(sidecar.contents.data.begin(), sidecar.contents.data.end()), data);
  EXPECT_EQ(sidecar.contents.thumbnail.size(), 6u);
  EXPECT_EQ(sidecar.descriptor.attributes, 0x21u);
  EXPECT_EQ(sidecar.descriptor.lastWriteTime, SecondsToFileTime(1700000500));

  // Patches a copy of the valid sidecar. No count precedes its descriptor, so offsets are four
  // less than in a group block: attributes at 36, name at 72. The stream starts at
  // kFileDescriptorSize.
  auto with = [&](size_t at, std::vector<uint8_t> value) {
    std::vector<uint8_t> b = bytes;
    std::copy(value.begin(), value.end(), b.begin() + at);
    return b;
  };
  std::vector<uint8_t> trailing = bytes;
  trailing.push_back(0);
  std::vector<uint8_t> tooLarge(kFileDescriptorSize + kDepositClipboardHeaderSize);
  std::copy(bytes.begin(), bytes.begin() + tooLarge.size(), tooLarge.begin());
  // The buffer really holds every byte its lengths claim: the data of limit + 1 plus 6 for the
  // thumbnail and 4 for the icon. Only the limit is then left as a reason to refuse it, not a
  // truncation.
  tooLarge.resize(tooLarge.size() + kTransferSidecarLimit + 1 + 10);  // data, thumbnail and icon
  std::copy_n(Le(kTransferSidecarLimit + 1, 8).begin(), 8, tooLarge.begin() + kFileDescriptorSize + 2);
  // Each entry spoils one thing, so its error has one cause. The patched name overwrites four
  // units of a.xmp and brings its own terminator, so it reads as a\b and the leftover p is
  // ignored.
  const std::vector<std::pair<const char*, std::pair<std::vector<uint8_t>, TransferError>>> bad = {
      {"no stream", {Slice(bytes, 0, kFileDescriptorSize), TransferError::kTruncated}},
      {"a folder", {with(36, Le(0x10, 4)), TransferError::kInvalidName}},
      {"a name with a folder", {with(72, {'a', 0, '\\', 0, 'b', 0, 0, 0}), TransferError::kInvalidName}},
      {"no marker", {with(kFileDescriptorSize, {0, 0}), TransferError::kBadMarker}},
      {"a data length beyond the stream", {with(kFileDescriptorSize + 2, Le(1000, 8)), TransferError::kTruncated}},
      {"bytes after the icon", {trailing, TransferError::kTruncated}},
      {"above the limit", {tooLarge, TransferError::kTooLarge}},
  };
  for (const auto& [name, b] : bad) EXPECT_EQ(DecodeTransferSidecar(b.first, sidecar), b.second) << name;
  Hammer(bytes, [&](std::span<const uint8_t> b) {
    const TransferError e = DecodeTransferSidecar(b, sidecar);
    // An accepted sidecar must use up its block exactly, descriptor and stream together, whatever
    // the mutation did to the lengths.
    if (e == TransferError::kNone) { EXPECT_EQ(sidecar.contents.header.StreamSize() + kFileDescriptorSize, b.size()); }
    return e;
  }, 5);
  // One byte above the limit is refused when encoding as well, so a source does not build a
  // sidecar that the decoder would turn down.
  const std::vector<uint8_t> huge(kTransferSidecarLimit + 1);
  EXPECT_FALSE(EncodeTransferSidecar(record, u"a.xmp", huge, bytes));
}
