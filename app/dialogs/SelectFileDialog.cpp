/*
 * Shows the toolkit's file chooser with a relabelled accept button and keeps the chosen paths that
 * exist, so IDOK can come with none.
 */
#include "app/dialogs/SelectFileDialog.h"

#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "platform/wx/ResourceText.h"

namespace {
constexpr uint32_t kSelectButton = 528;
}  // namespace

void CSelectFileDialog::NameAcceptButton(wxFileDialog& dialog)
{
    // The chooser's accept button is the toolkit's "Open"; the library names it.
    const wxString select = LoadResString(kSelectButton);
    // A chooser with no GtkDialog behind it yields null here and keeps its own label.
    GtkWidget* accept = dialog.GetHandle() && GTK_IS_DIALOG(dialog.GetHandle())
                            ? gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog.GetHandle()), GTK_RESPONSE_ACCEPT)
                            : nullptr;
    if (accept && GTK_IS_BUTTON(accept) && !select.empty()) {
        wxString label = select;
        // Doubling comes first: "&Pick_it" ends as "_Pick__it", while the other order would double
        // the access key's own underscore.
        label.Replace("_", "__");  // the label reads underscores as access keys
        label.Replace("&", "_");
        gtk_button_set_label(GTK_BUTTON(accept), label.utf8_str());
    }
}

int CSelectFileDialog::DoModal()
{
    // Emptied before the chooser runs, so a cancelled second run leaves no paths of the first.
    m_aSelectedPaths.clear();
    wxFileName initial(m_initialPath);
    wxFileDialog dialog(m_parent, m_title, initial.GetPath(), initial.GetFullName(), m_filter,
                        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    NameAcceptButton(dialog);
    if (dialog.ShowModal() != wxID_OK) return IDCANCEL;
    wxArrayString paths;
    dialog.GetPaths(paths);
    for (const wxString& path : paths)
        if (wxFileName::Exists(path)) m_aSelectedPaths.push_back(path);
    return IDOK;
}
