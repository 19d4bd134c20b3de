/*
 * Opens each language library on its first request and hands later callers the same reader, kept
 * for the life of the test program.
 */
#include "LanguageLibraries.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const CPeResourceReader& Opened(const std::string& code) {
    static std::map<std::string, CPeResourceReader> readers;
    auto [it, inserted] = readers.try_emplace(code);
    if (inserted) it->second.Open(LanguageLibraryPath(code));
    // A failed open stays in the map and is not tried again, so each later caller fails here as
    // well.
    EXPECT_TRUE(it->second.IsOpen()) << it->second.GetError();
    return it->second;
}

}  // namespace

const CPeResourceReader& EnglishLibrary() { return Opened("ENU"); }
const CPeResourceReader& GermanLibrary() { return Opened("DEU"); }
