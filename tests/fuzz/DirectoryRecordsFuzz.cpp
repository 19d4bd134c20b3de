// Folder listings as they come from an archive's clusters.
#include "engine/tree/DirectoryRecords.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// Checks that a folder listing survives a round trip: whatever the parser accepts is rebuilt,
// parsed again and rebuilt once more, and both rebuilt listings must be identical. The seeds are
// an empty listing and one with a file, a folder and a long name.
DirectoryEntrySet Entry(std::u16string_view name, uint8_t attributes, uint32_t cluster, uint64_t size)
{
    DirectoryEntrySet set;
    set.SetName(name);
    set.main.SetAttributes(attributes);
    set.main.SetFirstCluster(cluster);
    set.main.SetSize(size);
    set.SetCreationTime(1700000000);
    set.SetLastWriteTime(1700000100);
    return set;
}

}  // namespace

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>&)
{
    EntryMap map;
    map.emplace(u"a.txt", Entry(u"a.txt", 0x20, 5, 1234));
    map.emplace(u"Holidays", Entry(u"Holidays", kFolderAttribute, 6, 0));
    const std::u16string longName(70, u'\u00E9');
    // The name has 70 characters outside ASCII, and the size, 2^33, does not fit in 32 bits.
    map.emplace(longName, Entry(longName, 0x20, 7, 1ull << 33));
    return {BuildListing({}), BuildListing(map)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EntryMap map;
    bool ranPastEnd = false;
    if (!ParseDirectory(data, size, map, &ranPastEnd))
        return 0;
    // What was read must be written so that it reads back the same.
    const std::vector<uint8_t> listing = BuildListing(map);
    // The size computed in advance must equal the bytes really written.
    if (listing.size() != ListingSize(map))
        FuzzFailure();
    EntryMap again;
    if (!ParseDirectory(listing.data(), listing.size(), again) || BuildListing(again) != listing)
        FuzzFailure();
    return 0;
}
