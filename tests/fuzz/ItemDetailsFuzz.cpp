// The item-detail deposit of a folder: header, records, thumbnails and icons.
#include "engine/details/ItemDetails.h"
#include "tests/fuzz/FuzzTarget.h"

// Checks that a folder's item details survive a round trip: accepted bytes are rebuilt, parsed
// again and rebuilt, and both rebuilt images must match. One seed has no records, the other has
// two with thumbnail and icon bytes.
std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>&)
{
    ItemDetailCacheEntry entry;
    entry.header.SetFormat(kThumbnailPng);
    entry.header.SetVersion(kDetailVersion);
    std::vector<FuzzInput> seeds{BuildFolderDetails(entry)};
    const uint8_t thumbnail[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    const uint8_t icon[] = {9, 8, 7};
    for (const char16_t* name : {u"a.jpg", u"Folder"}) {
        ItemDetailRecord record;
        record.SetName(name);
        record.SetTypeName(u"JPEG image");
        record.SetSize(4096);
        record.SetThumbnail(thumbnail, sizeof thumbnail);
        record.SetIcon(icon, sizeof icon);
        // The key is derived from the name, and the record is moved in, so it must not be used
        // afterwards.
        entry.records.emplace(ItemDetailKey(name), std::move(record));
    }
    // The header's count is set by hand once all records are in; here it becomes 2.
    entry.header.SetCount(static_cast<uint32_t>(entry.records.size()));
    seeds.push_back(BuildFolderDetails(entry));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ItemDetailCacheEntry entry;
    if (!ParseFolderDetails(data, size, entry))
        return 0;
    const std::vector<uint8_t> image = BuildFolderDetails(entry);
    // The size function and the builder must agree on the length.
    if (image.size() != FolderDetailsSize(entry))
        FuzzFailure();
    ItemDetailCacheEntry again;
    if (!ParseFolderDetails(image.data(), image.size(), again) || BuildFolderDetails(again) != image)
        FuzzFailure();
    return 0;
}
