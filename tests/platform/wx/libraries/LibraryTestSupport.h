// The built language libraries for the builder tests: which ones there are, making one current, and the
// templates each one carries.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WxTestSupport.h"
#include "platform/LanguageLibrary.h"
#include "platform/wx/DialogBuilder.h"

namespace libtest {

struct Library {
    const char* code;  // "ENU", "DEU"
};
inline const Library kLibraries[] = {{"ENU"}, {"DEU"}};

inline bool UseLibrary(const Library& library)
{
    std::string error;
    bool loaded = LoadLanguageLibraryFile(COFRIX_DATA_DIR, std::string("cofrix") + library.code + ".dll", error);
    EXPECT_TRUE(loaded) << library.code << ": " << error;
    return loaded;
}

// Every numbered dialog template of the current library, parsed.
inline std::vector<DialogResource> AllDialogs(const Library& library)
{
    std::vector<DialogResource> out;
    for (const ResourceId& name : GetResourceLibrary()->Names(kResourceDialog)) {
        if (name.IsNamed()) continue;
        DialogResource resource;
        std::string error;
        if (LoadDialogResource(name.number, resource, error))
            out.push_back(std::move(resource));
        else
            ADD_FAILURE() << library.code << " dialog " << name.number << ": " << error;
    }
    EXPECT_GE(out.size(), 30u) << library.code;
    return out;
}

inline bool IsPage(const DialogResource& resource) { return resource.dialogTemplate.style & ws::kChild; }

inline std::string Where(const Library& library, const DialogResource& resource, int controlId = 0)
{
    std::string text = std::string(library.code) + " dialog " + std::to_string(resource.id);
    if (controlId) text += " control " + std::to_string(controlId);
    return text;
}

}  // namespace libtest
