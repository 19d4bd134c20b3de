/*
 * Shows messages too long for an ordinary message box. MessageTooTall tells whether a text needs
 * this, and ShowLongMessage splits it into an opening beside the icon and a scrolling read-only
 * list below. Both measure against the screen of the parent window.
 */
#include "platform/wx/LongMessageBox.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Lines of the opening kept out of the list at most; the rest of the text scrolls.
constexpr size_t kOpeningLines = 4;

// Falls back to display 0 without a parent or when the parent is on no display.
wxRect ScreenOf(wxWindow* parent)
{
    const int index = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
    return wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
}

int LineHeight(wxWindow* parent)
{
    // Without a parent the top window is measured, and with no window at all 18 pixels are
    // assumed.
    wxWindow* measure = parent ? parent : wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    return measure ? measure->GetCharHeight() : 18;
}

// Counts line breaks plus one, so an empty text is one line; lines wrapped on screen are not
// counted.
size_t LineCount(const wxString& text) { return size_t(text.Freq('\n')) + 1; }

// The opening: up to the first empty line, when one comes early enough, else the first line.
void SplitOpening(const wxString& text, wxString& opening, wxString& rest)
{
    const size_t blank = text.find("\n\n");
    if (blank != wxString::npos && LineCount(text.substr(0, blank)) <= kOpeningLines) {
        opening = text.substr(0, blank);
        rest = text.substr(blank + 2);
    } else {
        opening = text.BeforeFirst('\n');
        rest = text.AfterFirst('\n');
    }
}

}  // namespace

// With 18-pixel lines on a screen 1000 high the limit is 500: 27 lines (486) pass, 28 (504) are
// too tall.
bool MessageTooTall(const wxString& text, wxWindow* parent)
{
    // A box of that many lines with its title, icon and button must leave room around it.
    return int(LineCount(text)) * LineHeight(parent) > ScreenOf(parent).GetHeight() / 2;
}

void ShowLongMessage(const wxString& text, const wxString& title, long iconStyle, wxWindow* parent)
{
    wxString opening, rest;
    SplitOpening(text, opening, rest);
    wxDialog dialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // The first match wins when several flags are set; with none of the three the warning icon is
    // shown.
    const wxArtID art = (iconStyle & wxICON_ERROR)         ? wxART_ERROR
                        : (iconStyle & wxICON_QUESTION)    ? wxART_QUESTION
                        : (iconStyle & wxICON_INFORMATION) ? wxART_INFORMATION
                                                           : wxART_WARNING;
    top->Add(new wxStaticBitmap(&dialog, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)), 0,
             wxALL | wxALIGN_TOP, 10);
    top->Add(new wxStaticText(&dialog, wxID_ANY, opening), 1, wxALL | wxEXPAND, 10);
    auto* list = new wxTextCtrl(&dialog, wxID_ANY, rest, wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    const wxRect screen = ScreenOf(parent);
    // The cap keeps the height product below small; the screen limit then decides for long texts.
    const int lines = int(std::min<size_t>(LineCount(rest), 1000));
    list->SetMinSize(wxSize(std::min(screen.GetWidth() * 2 / 3, 720),
                            std::min(screen.GetHeight() / 2, (lines + 1) * LineHeight(parent))));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND);
    column->Add(list, 1, wxLEFT | wxRIGHT | wxEXPAND, 10);
    column->Add(dialog.CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxEXPAND, 10);
    dialog.SetSizerAndFit(column);
    dialog.SetMaxSize(screen.GetSize());
    if (wxWindow* ok = dialog.FindWindow(wxID_OK)) ok->SetFocus();
    dialog.CentreOnParent();
    // Blocks until the dialog is closed, so the dialog can live on the stack.
    dialog.ShowModal();
}
