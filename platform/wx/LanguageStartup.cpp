/*
 * Turns the language setting into a library file name, loads that file and tells the user when the
 * load fails, through the installed reporter or else a message box.
 */
#include "platform/wx/LanguageStartup.h"

#include <wx/msgdlg.h>

#include "platform/LanguageLibrary.h"

namespace {

// Shared by all loads; while it is empty, failures go to the message box.
std::function<void(const wxString&)> g_failureReporter;

}  // namespace

void SetLanguageLoadFailureReporter(std::function<void(const wxString&)> reporter)
{
    g_failureReporter = std::move(reporter);
}

LanguageLoadResult LoadUiLanguageLibrary(const std::string& uiLanguage, const std::string& dataFolder)
{
    std::string fileName = LanguageLibraryFileName(uiLanguage);
    // Returns before a load is tried, so neither the reporter nor the message box is used.
    if (fileName.empty()) return LanguageLoadResult::UnknownLanguage;
    std::string error;
    if (LoadLanguageLibraryFile(dataFolder.empty() ? GetProgramDataFolder() : dataFolder, fileName, error))
        return LanguageLoadResult::Loaded;
    // No library text exists at this point, so this one message is the program's own.
    wxString message = wxString("Load language resource fail: ") + wxString::FromUTF8(fileName);
    if (g_failureReporter)
        g_failureReporter(message);
    else
        wxMessageBox(message, wxEmptyString, wxOK | wxICON_NONE);
    return LanguageLoadResult::LoadFailed;
}
