// The two built language libraries, opened once per test program.
#pragma once

#include "platform/PeResourceReader.h"

#include <string>

inline constexpr uint16_t kEnglishLanguage = 1033;
inline constexpr uint16_t kGermanLanguage = 1031;

inline std::string LanguageLibraryPath(const std::string& code) {
    return std::string(COFRIX_DATA_DIR) + "/cofrix" + code + ".dll";
}

// Fails the calling test (through the reader's error) when the library is missing or unreadable.
const CPeResourceReader& EnglishLibrary();
const CPeResourceReader& GermanLibrary();
