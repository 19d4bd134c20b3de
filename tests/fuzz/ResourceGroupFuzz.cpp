// Icon and cursor groups; the first byte chooses the layout.
#include "platform/ResourceGroup.h"
#include "tests/fuzz/ResourceSamples.h"

// Parses the bytes after a selector as an icon or cursor group and drops the result. Seeds carry 0
// before icon groups and 1 before cursor groups, matching the bit tested when fuzzing.
std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>& libraries)
{
    std::vector<FuzzInput> seeds;
    for (uint8_t cursor = 0; cursor < 2; ++cursor) {
        for (FuzzInput seed : ResourceSeeds(libraries, cursor ? kResourceGroupCursor : kResourceGroupIcon,
                                            {cursor ? SampleCursorGroup() : SampleIconGroup()})) {
            seed.insert(seed.begin(), cursor);
            seeds.push_back(std::move(seed));
        }
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no selector, and size - 1 would wrap.
    if (size == 0)
        return 0;
    std::vector<ResourceGroupImage> images;
    std::string error;
    // Only the lowest bit counts: 3 means cursor, 2 means icon.
    ParseResourceGroup({data + 1, size - 1}, (data[0] & 1) != 0, images, error);
    return 0;
}
