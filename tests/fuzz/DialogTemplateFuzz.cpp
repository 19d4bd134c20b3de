// Dialog templates, extended and plain.
#include "platform/DialogTemplate.h"
#include "tests/fuzz/ResourceSamples.h"

// Parses the bytes as a dialog template and, once accepted, asks each item for its kind, so that
// the classification also meets fuzzed items.
std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>& libraries)
{
    return ResourceSeeds(libraries, kResourceDialog, {SampleDialog()});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DialogTemplate dialog;
    std::string error;
    if (ParseDialogTemplate({data, size}, dialog, error))
        for (const DialogTemplateItem& item : dialog.items)
            item.Kind();
    return 0;
}
