// Toolbar layouts.
#include "platform/ResourceToolbar.h"
#include "tests/fuzz/ResourceSamples.h"

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>& libraries)
{
    return ResourceSeeds(libraries, kResourceToolbar, {SampleToolbar()});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ToolbarLayout layout;
    std::string error;
    // Success and failure are equally acceptable here, so layout and error are dropped and only a
    // crash counts.
    ParseToolbarLayout({data, size}, layout, error);
    return 0;
}
