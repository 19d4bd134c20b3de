// The folder chooser: a directory dialog that starts at the last extraction folder.
#pragma once

#include <wx/string.h>

class wxWindow;

extern wxString g_lastExtractFolder;

class CFolderDlg {
public:
    virtual ~CFolderDlg() = default;
    // IDOK with m_strFolder, or IDCANCEL with it empty.
    virtual int DoModal();

    int m_bNoNewFolderButton = 0;
    wxWindow* m_pOwner = nullptr;
    wxString m_strTitle;
    wxString m_strFolder;
};
