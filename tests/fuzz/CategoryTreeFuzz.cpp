// The category deposit of an archive's root.
#include "engine/labels/CategoryTree.h"
#include "tests/fuzz/FuzzTarget.h"

// Loads the bytes as categories into state shared by the whole process, writes them out, loads
// that and requires the second writing to match. The seeds are built through the same shared
// state, which is cleared before and after.
std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>&)
{
    ClearCategories();
    std::vector<FuzzInput> seeds{SerializeCategories()};
    AddCategory(u"\\Holiday");
    AddCategory(u"\\Holiday\\Beach");
    AddCategory(u"\\Work");
    CategoryDeposit reference;
    reference.name = u"a.jpg";
    reference.folderPath = u"\\Photos\\";
    AddCategoryDeposit(u"\\Holiday\\Beach", u"a.jpg", reference);
    seeds.push_back(SerializeCategories());
    ClearCategories();
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!DeserializeCategories(data, size))
        return 0;
    const std::vector<uint8_t> bytes = SerializeCategories();
    // The rewritten bytes are compared, not the input, so accepted input may differ from what the
    // writer produces.
    if (!DeserializeCategories(bytes.data(), bytes.size()) || SerializeCategories() != bytes)
        FuzzFailure();
    ClearCategories();
    return 0;
}
