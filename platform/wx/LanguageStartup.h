// Start-up's choice of the language library.
#pragma once

#include <functional>
#include <string>

class wxString;

// The folder that holds the program's data (the language libraries): the build tree's data folder when
// the program runs from the build tree, else the installed data folder. Never the current folder.
std::string GetProgramDataFolder();

enum class LanguageLoadResult {
    Loaded,
    LoadFailed,       // "Load language resource fail: " and the file name was shown
    UnknownLanguage,  // the value is not in the language table: start-up ends without a message
};

// Maps the "UILanguage" value through the language table and loads that library from `dataFolder`
// (GetProgramDataFolder() when empty). A failed load shows the load failure message.
LanguageLoadResult LoadUiLanguageLibrary(const std::string& uiLanguage, const std::string& dataFolder = {});

// Replaces the message box of a failed load (tests capture the text); an empty function restores it.
void SetLanguageLoadFailureReporter(std::function<void(const wxString&)> reporter);
