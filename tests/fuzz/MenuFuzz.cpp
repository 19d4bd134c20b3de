// Menu templates.
#include "platform/ResourceMenu.h"
#include "tests/fuzz/ResourceSamples.h"

// Hands raw bytes to the menu parser and drops the items and error, so only a fault during parsing
// shows.
std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>& libraries)
{
    return ResourceSeeds(libraries, kResourceMenu, {SampleMenu()});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<MenuTemplateItem> items;
    std::string error;
    ParseMenuTemplate({data, size}, items, error);
    return 0;
}
