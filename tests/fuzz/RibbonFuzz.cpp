// Ribbon definitions (XML).
#include "platform/RibbonDefinition.h"
#include "tests/fuzz/ResourceSamples.h"

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>& libraries)
{
    return ResourceSeeds(libraries, kResourceRibbon, {SampleRibbon()});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RibbonDefinition ribbon;
    std::string error;
    // The parse result is ignored because a refused input is an ordinary outcome; only a crash or
    // a sanitizer report ends the run.
    ParseRibbonDefinition({data, size}, ribbon, error);
    return 0;
}
