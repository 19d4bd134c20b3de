// Accelerator tables.
#include "platform/ResourceAccelerators.h"
#include "tests/fuzz/ResourceSamples.h"

// Hands raw bytes to the accelerator parser and ignores its result, so only a fault during parsing
// ends a run.
std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>& libraries)
{
    return ResourceSeeds(libraries, kResourceAccelerator, {SampleAccelerators()});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<AcceleratorEntry> entries;
    std::string error;
    ParseAcceleratorTable({data, size}, entries, error);
    return 0;
}
