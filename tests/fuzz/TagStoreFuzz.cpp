// The tag deposit of an archive's root.
#include "engine/labels/TagStore.h"
#include "tests/fuzz/FuzzTarget.h"

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>&)
{
    TagStore store;
    // The first seed is an empty store; the second holds a tag with two files and a tag with none.
    std::vector<FuzzInput> seeds{store.Serialize()};
    store.tags.push_back({u"Beach", {{u"\\Photos\\", u"a.jpg"}, {u"\\Photos\\2024\\", u"b.jpg"}}});
    store.tags.push_back({u"Empty", {}});
    seeds.push_back(store.Serialize());
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TagStore store;
    if (!store.Deserialize(data, size))
        return 0;
    // An accepted input may differ from its rewritten bytes, but those bytes must load again and
    // serialize to themselves.
    const std::vector<uint8_t> bytes = store.Serialize();
    TagStore again;
    if (!again.Deserialize(bytes.data(), bytes.size()) || again.Serialize() != bytes)
        FuzzFailure();
    return 0;
}
