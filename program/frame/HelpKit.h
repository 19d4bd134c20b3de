// The help kit: the program's help book shown in wxWidgets' HTML help viewer.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

class wxWindow;
class wxHtmlHelpController;

// The help book in the program's data folder.
wxString GetHelpFilePath();
// Lets wxWidgets' file system read the pages inside the book (once for the process).
void EnableHelpBookReading();

class CHelpKit {
public:
    CHelpKit();
    ~CHelpKit();
    // Shows the book at `path` for a help command (15: the topic with context `data`); false when the
    // book is missing or cannot be shown.
    bool ShowHelp(wxWindow* parent, const wxString& path, int command, uintptr_t data);

private:
    std::unique_ptr<wxHtmlHelpController> m_controller;
    wxString m_book;
};
