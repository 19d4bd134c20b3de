/*
 * Holds the one current resource library behind a mutex and answers text and data lookups from it.
 * A load opens its reader completely before publishing it. Both lookups work on their own
 * shared_ptr copy, so replacing the library in the meantime cannot free the one they are reading.
 */
#include "platform/LanguageLibrary.h"

#include <mutex>

namespace {

// Guards the pointer only; the lock is not held while a lookup reads the library.
std::mutex g_libraryLock;
std::shared_ptr<const CPeResourceReader> g_library;

}  // namespace

std::string LanguageLibraryFileName(std::string_view uiLanguage)
{
    for (const auto& entry : kLanguageLibraryTable)
        if (uiLanguage == entry.uiLanguage) return std::string("cofrix") + entry.code + ".dll";
    return std::string();
}

bool LoadLanguageLibraryFile(const std::string& dataFolder, const std::string& fileName, std::string& error)
{
    // Comes before the checks, so after any failure below there is no current library and lookups
    // come back empty.
    SetResourceLibrary(nullptr);
    if (dataFolder.empty() || dataFolder[0] != '/') {
        error = "the data folder is not an absolute path";
        return false;
    }
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..") {
        error = "not a bare file name: " + fileName;
        return false;
    }
    auto reader = std::make_shared<CPeResourceReader>();
    if (!reader->Open(dataFolder + "/" + fileName)) {
        error = reader->GetError();
        return false;
    }
    SetResourceLibrary(std::move(reader));
    return true;
}

void SetResourceLibrary(std::shared_ptr<const CPeResourceReader> library)
{
    std::lock_guard<std::mutex> lock(g_libraryLock);
    g_library = std::move(library);
}

std::shared_ptr<const CPeResourceReader> GetResourceLibrary()
{
    std::lock_guard<std::mutex> lock(g_libraryLock);
    return g_library;
}

std::u16string LoadResourceText(uint32_t stringId)
{
    auto library = GetResourceLibrary();
    return library ? library->LoadString(stringId) : std::u16string();
}

bool LoadResourceData(const ResourceId& type, const ResourceId& name, std::vector<uint8_t>& out)
{
    out.clear();
    auto library = GetResourceLibrary();
    const PeResourceEntry* entry = library ? library->Find(type, name) : nullptr;
    if (!entry) return false;
    // Data returns a view into the reader's buffer, so the copy must be made while the local
    // pointer keeps the reader alive.
    auto bytes = library->Data(*entry);
    out.assign(bytes.begin(), bytes.end());
    return true;
}
