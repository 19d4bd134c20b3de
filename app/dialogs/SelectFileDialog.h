// The file chooser of the import: several files at once, returned as full paths.
#pragma once

#include <vector>

#include <wx/string.h>

class wxFileDialog;
class wxWindow;

class CSelectFileDialog {
public:
    CSelectFileDialog(wxWindow* parent, const wxString& title, const wxString& filter, const wxString& initialPath)
        : m_parent(parent), m_title(title), m_filter(filter), m_initialPath(initialPath)
    {
    }
    // IDOK with m_aSelectedPaths, or IDCANCEL.
    int DoModal();
    // Gives the chooser's accept button the library's "Select".
    static void NameAcceptButton(wxFileDialog& dialog);

    std::vector<wxString> m_aSelectedPaths;

private:
    wxWindow* m_parent;
    wxString m_title, m_filter, m_initialPath;
};
