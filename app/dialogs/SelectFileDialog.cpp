#include "app/dialogs/SelectFileDialog.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "platform/wx/ResourceText.h"

int CSelectFileDialog::DoModal()
{
    m_aSelectedPaths.clear();
    wxFileName initial(m_initialPath);
    wxFileDialog dialog(m_parent, m_title, initial.GetPath(), initial.GetFullName(), m_filter,
                        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return IDCANCEL;
    wxArrayString paths;
    dialog.GetPaths(paths);
    for (const wxString& path : paths)
        if (wxFileName::Exists(path)) m_aSelectedPaths.push_back(path);
    return IDOK;
}
