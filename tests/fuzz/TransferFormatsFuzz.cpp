// The clipboard and drag-and-drop blocks another program may hand over; the first byte chooses the block.
#include "app/transfer/DepositContents.h"
#include "app/transfer/FileDescriptor.h"
#include "app/transfer/ItemDescriptorBlock.h"
#include "app/transfer/TransferFormats.h"
#include "app/transfer/TransferSidecars.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// The fuzz target takes the first input byte modulo kBlockKinds as one of these values, so
// kBlockKinds must stay last: a byte of 8 gives 8 % 6 = 2, kItemBlock. Inserting a kind in the
// middle changes what stored inputs select.
enum Block : uint8_t { kDepositContents, kFileGroup, kItemBlock, kDropEffect, kSidecarItems, kSidecar, kBlockKinds };

// Puts the selector in front of an encoded block, so that a seed reaches the decoder matching its
// encoder. The bytes come by value, so the caller's buffer can be used again.
FuzzInput Tagged(Block block, FuzzInput bytes)
{
    bytes.insert(bytes.begin(), block);
    return bytes;
}

}  // namespace

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>&)
{
    ItemDetailRecord record;
    record.SetName(u"a.jpg");
    record.SetTypeName(u"JPEG image");
    const uint8_t thumbnail[] = {1, 2, 3, 4}, icon[] = {5, 6};
    record.SetThumbnail(thumbnail, sizeof thumbnail);
    record.SetIcon(icon, sizeof icon);
    const FuzzInput data = Utf8Bytes("picture bytes");
    // The size follows the 13 bytes of data, so the record agrees with the contents packed beside
    // it.
    record.SetSize(data.size());

    std::vector<FuzzInput> seeds{Tagged(kDepositContents, EncodeDepositContents(record, data)),
                                 Tagged(kDepositContents, EncodeDepositContents(record, {}, true))};
    FuzzInput block;
    EncodeFileGroupDescriptor({ShellDepositDescriptor(record, u"Photos\\a.jpg"),
                               ProgramDepositDescriptor(record, u"a.jpg")},
                              block);
    seeds.push_back(Tagged(kFileGroup, block));
    ItemDescriptorBlock items{SelectionId({u"\\a.jpg"}),
                              {ItemDescriptor(0x20, u"\\Photos\\a.jpg"), ItemDescriptor(0x60, u"\\Holidays\\2024")}};
    EncodeItemDescriptorBlock(items, block);
    seeds.push_back(Tagged(kItemBlock, block));
    const auto effect = EncodeDropEffect(kDropEffectMove);
    seeds.push_back(Tagged(kDropEffect, FuzzInput(effect.begin(), effect.end())));
    seeds.push_back(Tagged(kSidecarItems, EncodeSidecarItems({0, 3})));
    FuzzInput sidecar;
    EncodeTransferSidecar(record, u"a.xmp", Utf8Bytes("<x:xmpmeta/>"), sidecar);
    seeds.push_back(Tagged(kSidecar, sidecar));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no selector byte, and size - 1 would wrap to a huge length.
    if (size == 0)
        return 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    switch (data[0] % kBlockKinds) {
        case kDepositContents: {
            DepositContents contents;
            // An icon from an accepted block must not end past the input. After a refusal the
            // contents are not looked at.
            if (DecodeDepositContents(bytes, contents) == TransferError::kNone &&
                contents.icon.data() + contents.icon.size() > bytes.data() + bytes.size())
                FuzzFailure();
            break;
        }
        case kFileGroup: {
            std::vector<FileDescriptor> items;
            DecodeFileGroupDescriptor(bytes, items);
            break;
        }
        case kItemBlock: {
            ItemDescriptorBlock block;
            DecodeItemDescriptorBlock(bytes, block);
            break;
        }
        case kSidecarItems: {
            std::vector<uint32_t> items;
            DecodeSidecarItems(bytes, 4, items);
            break;
        }
        case kSidecar: {
            TransferSidecar sidecar;
            // The same bound holds for the icon inside the sidecar's contents.
            if (DecodeTransferSidecar(bytes, sidecar) == TransferError::kNone &&
                sidecar.contents.icon.data() + sidecar.contents.icon.size() > bytes.data() + bytes.size())
                FuzzFailure();
            break;
        }
        // Only kDropEffect arrives here: the modulo leaves 0 to 5, and the other five values have
        // their own case.
        default: {
            uint32_t effect = 0;
            DecodeDropEffect(bytes, effect);
        }
    }
    return 0;
}
