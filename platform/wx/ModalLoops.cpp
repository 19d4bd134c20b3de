#include "platform/wx/ModalLoops.h"

#include <algorithm>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "platform/wx/ResourceDialog.h"

namespace {

class CModalWatch : public wxModalDialogHook {
public:
    std::vector<wxDialog*> open;
    bool ending = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (ending) return UnansweredResult(dialog);
        open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override { open.erase(std::remove(open.begin(), open.end(), dialog), open.end()); }

public:
    // What Escape gives: Cancel where there is one, No for a question without it, OK for a notice.
    static int UnansweredResult(wxDialog* dialog)
    {
        if (dynamic_cast<CResourceDialog*>(dialog)) return IDCANCEL;
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            const long style = box->GetMessageDialogStyle();
            if (style & wxCANCEL) return wxID_CANCEL;
            if (style & wxYES_NO) return wxID_NO;
            return wxID_OK;
        }
        return wxID_CANCEL;
    }
    static gint UnansweredResponse(wxDialog* dialog)
    {
        switch (dialog ? UnansweredResult(dialog) : wxID_CANCEL) {
        case wxID_NO: return GTK_RESPONSE_NO;
        case wxID_OK: return GTK_RESPONSE_OK;
        default: return GTK_RESPONSE_DELETE_EVENT;
        }
    }
};

CModalWatch& Watch()
{
    static CModalWatch watch;
    return watch;
}

// The menu a visible popup window shows (a context menu runs a loop of its own until it closes), else null.
GtkMenuShell* ShownMenu(GtkWindow* window)
{
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) return nullptr;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    return child && GTK_IS_MENU(child) ? GTK_MENU_SHELL(child) : nullptr;
}

// The visible modal windows of the toolkit (wxWidgets' own dialogs and the ones GTK runs itself) and the
// popup windows of open menus.
std::vector<GtkWindow*> ModalToolkitWindows()
{
    std::vector<GtkWindow*> windows;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if ((gtk_window_get_modal(window) && gtk_widget_get_visible(GTK_WIDGET(window))) || ShownMenu(window))
            windows.push_back(window);
    }
    g_list_free(all);
    return windows;
}

}  // namespace

void WatchModalLoops()
{
    static bool registered = false;
    if (registered) return;
    registered = true;
    Watch().Register();
}

void EndModalLoops()
{
    CModalWatch& watch = Watch();
    watch.ending = true;
    // Innermost first; each loop ends once the stack unwinds to it.
    std::vector<wxDialog*> open = watch.open;
    std::vector<GtkWidget*> ended;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        wxDialog* dialog = *it;
        if (!dialog->IsModal()) continue;
        ended.push_back(static_cast<GtkWidget*>(dialog->GetHandle()));
        if (auto* resource = dynamic_cast<CResourceDialog*>(dialog))
            resource->EndDialog(IDCANCEL);
        else
            dialog->EndModal(wxID_CANCEL);
    }
    // The rest run GTK's own loop (message boxes, colour choosers, the desktop's program chooser, menus): a
    // response or a cancel ends it.
    for (GtkWindow* window : ModalToolkitWindows()) {
        if (GtkMenuShell* menu = ShownMenu(window)) {
            gtk_menu_shell_cancel(menu);
            continue;
        }
        if (!GTK_IS_DIALOG(window) || std::find(ended.begin(), ended.end(), GTK_WIDGET(window)) != ended.end()) continue;
        wxDialog* owner = nullptr;
        for (wxDialog* dialog : open)
            if (dialog->GetHandle() == GTK_WIDGET(window)) owner = dialog;
        gtk_dialog_response(GTK_DIALOG(window), CModalWatch::UnansweredResponse(owner));
    }
}

bool ModalLoopsEnding() { return Watch().ending; }

void ResumeModalLoops() { Watch().ending = false; }

bool InsideModalLoop()
{
    if (!Watch().open.empty() || !ModalToolkitWindows().empty()) return true;
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    return !active || !wxTheApp || active != wxTheApp->GetMainLoop() || active->IsYielding();
}
