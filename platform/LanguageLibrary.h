// The user-interface language library: which file a "UILanguage" value names, and the one library that
// every resource lookup of the program reads from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "platform/PeResourceReader.h"

struct LanguageLibraryEntry {
    const char* uiLanguage;  // the "UILanguage" value, compared case-sensitively
    const char* code;        // the library is "cofrix" + code + ".dll"
};

inline constexpr LanguageLibraryEntry kLanguageLibraryTable[] = {
    {"English", "ENU"},  {"Chinese_Simple", "CHS"}, {"Chinese_Traditional", "CHT"}, {"Russian", "RUS"},
    {"French", "FRA"},   {"Germany", "DEU"},        {"Spanish", "ESN"},             {"Japanese", "JPN"},
    {"Korean", "KOR"},   {"Vietnamese", "VNM"},
};

// "cofrixDEU.dll" for "Germany"; empty for a value outside the table.
std::string LanguageLibraryFileName(std::string_view uiLanguage);

// Opens `fileName` inside the absolute folder `dataFolder` (never the current folder) and makes it the
// current library; an earlier library is released first, also when the new one fails. `fileName` must
// be a bare file name.
bool LoadLanguageLibraryFile(const std::string& dataFolder, const std::string& fileName, std::string& error);

// Makes `library` current (null releases it). Used by start-up and by tests that build their own.
void SetResourceLibrary(std::shared_ptr<const CPeResourceReader> library);
std::shared_ptr<const CPeResourceReader> GetResourceLibrary();

// Lookups in the current library; empty when there is none or it lacks the resource.
std::u16string LoadResourceText(uint32_t stringId);
// A copy of the resource bytes, so a caller never holds memory of a library that is replaced.
bool LoadResourceData(const ResourceId& type, const ResourceId& name, std::vector<uint8_t>& out);
