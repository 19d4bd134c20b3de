// A whole resource library: the PE headers and resource directory, then every resource it holds through the
// reader of its type, as loading a language library does.
#include "platform/ControlProperties.h"
#include "platform/DialogTemplate.h"
#include "platform/DibImage.h"
#include "platform/ResourceAccelerators.h"
#include "platform/ResourceDialogInit.h"
#include "platform/ResourceGroup.h"
#include "platform/ResourceToolbar.h"
#include "platform/RibbonDefinition.h"
#include "tests/fuzz/ResourceSamples.h"
#include "tests/platform/PeTestImage.h"

// Opens the bytes as a PE library, exercises the reader's own lookups, then sends each numbered
// resource to the decoder or parser for its type. Decoding results are dropped, so a run fails
// only by a fault on the way. The main seed is an image built in memory with a sample of each type
// handled below, and small libraries are added whole.
std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>& libraries)
{
    // Menu 128 appears in two languages, 0x0409 and 0x0407, so the language level of the directory
    // has more than one entry, and the last resource has a type given by name instead of number.
    const std::vector<TestResource> resources{
        {kResourceCursor, u"", 8, 0x0409, [] {
             // The cursor is the icon sample behind its hotspot, two 16-bit words of 1.
             FuzzInput cursor = SampleIconImage();
             cursor.insert(cursor.begin(), {1, 0, 1, 0});
             return cursor;
         }()},
        {kResourceBitmap, u"", 130, 0x0409, SampleBitmap()},
        {kResourceIcon, u"", 7, 0x0409, SampleIconImage()},
        {kResourceMenu, u"", 128, 0x0409, SampleMenu()},
        {kResourceMenu, u"", 128, 0x0407, SampleMenu()},
        {kResourceDialog, u"", 100, 0x0409, SampleDialog()},
        {kResourceString, u"", 1, 0x0409, StringBlock({u"", u"Archive", u"%1 of %2!d!"})},
        {kResourceAccelerator, u"", 128, 0x0409, SampleAccelerators()},
        {kResourceGroupCursor, u"", 9, 0x0409, SampleCursorGroup()},
        {kResourceGroupIcon, u"", 128, 0x0409, SampleIconGroup()},
        {kResourceRibbon, u"", 1, 0x0409, SampleRibbon()},
        {kResourceDialogInit, u"", 100, 0x0409, SampleDialogInit()},
        {kResourceToolbar, u"", 128, 0x0409, SampleToolbar()},
        {0, u"PNG", 200, 0x0409, {0x89, 'P', 'N', 'G'}},
    };
    std::vector<FuzzInput> seeds{BuildPeImage(resources).bytes};
    // A library above kMaxSeedSize, 65536 bytes, is left out here, not cut, since a shortened one
    // would no longer be a whole file.
    for (const FuzzInput& library : libraries)
        if (library.size() <= kMaxSeedSize)
            seeds.push_back(library);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPeResourceReader reader;
    if (!reader.OpenBytes(FuzzInput(data, data + size)))
        return 0;
    // Walks the three levels of the resource directory, type, name and language, for the sake of
    // the walk alone.
    for (const ResourceId& type : reader.Types())
        for (const ResourceId& name : reader.Names(type))
            reader.Languages(type, name);
    reader.AllStrings();
    // String tables hold 16 strings a block, so id 2 lies in block 1; in the built seed it is the
    // pattern with two inserts.
    reader.LoadString(2);
    // The seed stores this type as "PNG", so the lower-case spelling also exercises how names are
    // compared.
    reader.Find(u"png", 200);
    std::string error;
    for (const PeResourceEntry& entry : reader.Entries()) {
        // The data is fetched before named types are skipped, so the lookup runs for every entry,
        // whatever its type.
        const std::span<const uint8_t> bytes = reader.Data(entry);
        // The switch below goes by the type's number, which a named type does not have.
        if (entry.type.IsNamed())
            continue;
        // Declared afresh for each entry, so no decoder starts from the image of an earlier one;
        // the error text, by contrast, is shared and not read.
        DibImage image;
        uint16_t hotX = 0, hotY = 0;
        // Types without a case are passed over; strings, for example, were already read by
        // AllStrings.
        switch (entry.type.number) {
            case kResourceCursor:
                DecodeCursorImage(bytes, image, hotX, hotY);
                break;
            case kResourceBitmap:
                DecodeBitmapResource(bytes, image);
                break;
            case kResourceIcon:
                DecodeIconImage(bytes, image);
                break;
            case kResourceMenu: {
                std::vector<MenuTemplateItem> items;
                ParseMenuTemplate(bytes, items, error);
                break;
            }
            case kResourceDialog: {
                DialogTemplate dialog;
                ParseDialogTemplate(bytes, dialog, error);
                break;
            }
            case kResourceAccelerator: {
                std::vector<AcceleratorEntry> entries;
                ParseAcceleratorTable(bytes, entries, error);
                break;
            }
            case kResourceGroupCursor:
            case kResourceGroupIcon: {
                std::vector<ResourceGroupImage> images;
                // Icon and cursor groups share one parser, and the second argument tells it which
                // layout the entries have.
                ParseResourceGroup(bytes, entry.type.number == kResourceGroupCursor, images, error);
                break;
            }
            case kResourceRibbon: {
                RibbonDefinition ribbon;
                ParseRibbonDefinition(bytes, ribbon, error);
                break;
            }
            case kResourceDialogInit: {
                std::vector<DialogInitRecord> records;
                // Records are used only when the whole block was accepted, then go through the
                // same two steps as in the dialog initialisation target.
                if (ParseDialogInit(bytes, records, error))
                    for (const DialogInitRecord& record : records)
                        ParseControlProperties(DecodeResourceText8(record.data));
                break;
            }
            case kResourceToolbar: {
                ToolbarLayout layout;
                ParseToolbarLayout(bytes, layout, error);
                break;
            }
        }
    }
    return 0;
}
