// Dialog initialisation data (combo-box lists and control properties).
#include "platform/ResourceDialogInit.h"
#include "platform/ControlProperties.h"
#include "tests/fuzz/ResourceSamples.h"

// Splits the bytes into dialog initialisation records and, only if that succeeds, runs each
// record's text through the 8-bit decoder and the property parser, so one input can exercise all
// three.
std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>& libraries)
{
    return ResourceSeeds(libraries, kResourceDialogInit, {SampleDialogInit()});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<DialogInitRecord> records;
    std::string error;
    if (ParseDialogInit({data, size}, records, error))
        for (const DialogInitRecord& record : records)
            ParseControlProperties(DecodeResourceText8(record.data));
    return 0;
}
