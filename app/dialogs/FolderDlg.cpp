/*
 * Runs the toolkit's directory chooser and accepts only a directory that exists when the dialog
 * closes.
 */
#include "app/dialogs/FolderDlg.h"

#include <wx/dirdlg.h>
#include <wx/filename.h>

#include "platform/wx/ResourceText.h"

// DoModal reads this but does not store the chosen folder in it; that is left to other code.
wxString g_lastExtractFolder;

int CFolderDlg::DoModal()
{
    m_strFolder.clear();
    long style = wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST;
    // GTK's chooser keeps its create-folder button; the style asks for none.
    if (m_bNoNewFolderButton) style &= ~wxDD_NEW_DIR_BUTTON;
    wxDirDialog dialog(m_pOwner, m_strTitle, g_lastExtractFolder, style);
    if (dialog.ShowModal() == wxID_OK && wxFileName::DirExists(dialog.GetPath())) m_strFolder = dialog.GetPath();
    return m_strFolder.empty() ? IDCANCEL : IDOK;
}
