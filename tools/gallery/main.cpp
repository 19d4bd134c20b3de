// Builds every dialog template (and the ribbon) of the language libraries on the display, writes one
// screenshot per window and a report of controls that are clipped by their window, overlap one another
// or are too small for their text.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/button.h>
#include <wx/utils.h>

#include "platform/LanguageLibrary.h"
#include "platform/wx/GtkCompact.h"
#include "platform/wx/ResourceDialog.h"
#include "platform/wx/ResourceText.h"
#include "platform/wx/LanguageStartup.h"
#include "platform/wx/RibbonApplicationButton.h"
#include "platform/wx/RibbonBuilder.h"
#include "platform/wx/RibbonKeyTips.h"

#include <wx/ribbon/bar.h>
#include <wx/sizer.h>

namespace {

// Lets pending events run for at least 100 ms in ten rounds, because handling one event, such as a
// resize, can queue others. Layout, painting and delayed destruction get their turn here.
void Settle()
{
    for (int i = 0; i < 10; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// Crops the root window with ImageMagick's import, so the picture shows whatever is on the screen
// in that area, popups included. A rectangle of 300 by 200 at 20,20 becomes "300x200+20+20".
bool ScreenshotRect(const wxRect& r, const wxString& file)
{
    wxString crop = wxString::Format("%dx%d+%d+%d", r.width, r.height, r.x, r.y);
    const char* argv[] = {"/usr/bin/import", "-window", "root", "-crop", nullptr, "+repage", nullptr, nullptr};
    // argv only stores pointers, so both buffers must live until wxExecute returns. The two empty
    // slots have to be filled as well, since the first null pointer ends the argument list.
    wxScopedCharBuffer cropText = crop.utf8_str();
    wxScopedCharBuffer fileText = file.utf8_str();
    argv[4] = cropText.data();
    argv[6] = fileText.data();
    // Waits for the program to end. A failed start gives -1 and a failed run a non-zero code, so
    // both count as no screenshot.
    return wxExecute(const_cast<char**>(argv), wxEXEC_SYNC) == 0;
}

bool Screenshot(wxWindow* window, const wxString& file)
{
    return ScreenshotRect(window->GetScreenRect(), file);
}

// Findings about the controls of one built template.
void Inspect(wxWindow* host, const DialogResource& resource, const std::string& name, std::ofstream& report)
{
    wxSize client = host->GetClientSize();
    // Direct children only, and hidden ones are left out because they cannot be seen to clip or
    // overlap.
    std::vector<wxWindow*> controls;
    for (wxWindow* child : host->GetChildren())
        if (child->IsShown()) controls.push_back(child);
    for (wxWindow* c : controls) {
        wxRect r = c->GetRect();
        // Automatically assigned wx ids are negative and say nothing about the template, so they
        // are all printed as -1.
        wxString id = wxString::Format("%d %s", c->GetId() < 0 ? -1 : c->GetId(), c->GetClassInfo()->GetClassName());
        // GetRight and GetBottom name the last pixel inside the control. A 200 pixel wide control
        // at x 0 ends at 199 and just fits a client width of 200.
        if (r.GetRight() >= client.x || r.GetBottom() >= client.y || r.x < 0 || r.y < 0)
            report << name << ": control " << id << " reaches outside the window (" << r.x << "," << r.y << " "
                   << r.width << "x" << r.height << " in " << client.x << "x" << client.y << ")\n";
        // Drops the cached value so that the next call measures the control as it is now.
        c->InvalidateBestSize();
        wxSize best = c->GetBestSize();
        bool isText = dynamic_cast<wxStaticText*>(c) != nullptr;
        bool isToggle = dynamic_cast<wxCheckBox*>(c) || dynamic_cast<wxRadioButton*>(c);
        bool isButton = dynamic_cast<wxButton*>(c) != nullptr;
        // wx's best size of a button is at least the theme's standard button; what matters is GTK's own need.
        if (isToggle || isButton) best = CompactMinimumSize(c);
        // One pixel of width is tolerated: with 80 available, a need of 81 passes and 82 is
        // reported. For the height of buttons and toggles the tolerance is two.
        if ((isToggle || isButton) && best.x > r.width + 1)
            report << name << ": control " << id << " \"" << c->GetLabel().utf8_str() << "\" needs " << best.x
                   << " px, has " << r.width << "\n";
        if ((isToggle || isButton) && best.y > r.height + 2)
            report << name << ": control " << id << " needs height " << best.y << " px, has " << r.height << "\n";
        if (isText) {
            auto* text = static_cast<wxStaticText*>(c);
            if (best.y > r.height + 1 || best.x > r.width + 1)
                report << name << ": label " << id << " \"" << text->GetLabel().utf8_str() << "\" needs " << best.x
                       << "x" << best.y << " px, has " << r.width << "x" << r.height << "\n";
        }
    }
    // Starting j behind i compares each pair once and never a control with itself.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            wxWindow* a = controls[i];
            wxWindow* b = controls[j];
            // Group boxes are meant to surround other controls, so their overlaps are no finding.
            if (dynamic_cast<wxStaticBox*>(a) || dynamic_cast<wxStaticBox*>(b)) continue;
            wxRect overlap = a->GetRect().Intersect(b->GetRect());
            // Shared borders of one pixel are ignored; both sides of the common area must be at
            // least 2 pixels.
            if (overlap.width > 1 && overlap.height > 1)
                report << name << ": controls " << a->GetId() << " and " << b->GetId() << " overlap by "
                       << overlap.width << "x" << overlap.height << " px\n";
        }
}

// Does all its work in OnInit and never enters an event loop of its own; Settle pumps the events
// instead. main fetches the result through ExitCode.
class CGalleryApp : public wxApp {
public:
    bool OnInit() override
    {
        wxString data = wxString::FromUTF8(GetProgramDataFolder());
        wxString out = "gallery";
        // Arguments are read as pairs of option and value. The bound makes sure that a value
        // exists, so a lone last option is ignored, as are unknown pairs.
        for (int i = 1; i + 1 < argc; i += 2) {
            if (argv[i] == "--data") data = argv[i + 1];
            if (argv[i] == "--out") out = argv[i + 1];
        }
        // Comes before the report is opened, because a file stream does not create folders.
        wxFileName::Mkdir(out, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        std::ofstream report((out + "/report.txt").utf8_str().data());
        int failures = 0;
        for (const char* code : {"ENU", "DEU"}) {
            std::string error;
            std::string file = std::string("cofrix") + code + ".dll";
            // The ribbon and the dialog names below are taken from the library loaded here, so
            // this comes first in each round. A library that fails to load is counted, and the
            // other one still gets its turn.
            if (!LoadLanguageLibraryFile(data.utf8_str().data(), file, error)) {
                std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
                ++failures;
                continue;
            }
            if (!ShowRibbon(out + "/ribbon-" + code, code)) ++failures;
            for (const ResourceId& name : GetResourceLibrary()->Names(kResourceDialog)) {
                if (name.IsNamed()) continue;
                std::string tag = std::string(code) + "-" + std::to_string(name.number);
                if (!Show(name.number, out + "/dialog-" + tag + ".png", tag, report)) ++failures;
            }
        }
        report.close();
        std::fprintf(stderr, "gallery written to %s\n", out.utf8_str().data());
        // Counts libraries that do not load and windows that are not built. Findings in the report
        // and missing screenshots leave the exit code at 0.
        m_exitCode = failures ? 1 : 0;
        return false;
    }
    int ExitCode() const { return m_exitCode; }

private:
    bool Show(uint16_t id, const wxString& file, const std::string& tag, std::ofstream& report)
    {
        DialogResource resource;
        std::string error;
        if (!LoadDialogResource(id, resource, error)) {
            std::fprintf(stderr, "%s: %s\n", tag.c_str(), error.c_str());
            return false;
        }
        bool ok = true;
        // The template read above only decides between page and dialog; Inspect gets the resource
        // of the window that was built.
        if (resource.dialogTemplate.style & ws::kChild) {
            // Pages show inside a plain frame of their own size.
            auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(tag), wxPoint(20, 20));
            auto* page = new CResourcePage(id);
            ok = page->Create(frame);
            // Follows Create, since the page is asked for its size only once it has been built.
            frame->SetClientSize(page->GetSize());
            frame->Show();
            // Inspect and the screenshot both need the window laid out and painted.
            Settle();
            Inspect(page, page->GetResource(), tag, report);
            if (!Screenshot(frame, file)) std::fprintf(stderr, "%s: no screenshot\n", tag.c_str());
            frame->Destroy();
        } else {
            auto* dialog = new CResourceDialog(id);
            ok = dialog->CreateModeless();
            dialog->Move(20, 20);
            dialog->Show();
            Settle();
            Inspect(dialog, dialog->GetResource(), tag, report);
            if (!Screenshot(dialog, file)) std::fprintf(stderr, "%s: no screenshot\n", tag.c_str());
            dialog->Destroy();
        }
        // Destroy only schedules the deletion of a top-level window. Running the events here gives
        // it the chance to go before the next window opens at the same place.
        Settle();
        if (!ok) std::fprintf(stderr, "%s: not built\n", tag.c_str());
        return ok;
    }

    // The ribbon in a frame of its own: one screenshot per category and one with the application menu
    // open. The frame answers every command's update so the buttons show as they will in the program,
    // except the commands that nothing handles.
    bool ShowRibbon(const wxString& stem, const char* code)
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxString("ribbon ") + code, wxPoint(20, 20), wxSize(1500, 420));
        frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) {
            int id = event.GetId();
            event.Enable(id != 33249 && id != 33253 && id != 33250);
            // Shows a few commands as checked, so that the pictures include that state as well.
            if (id == 59393 || id == 33118 || id == 33119 || id == 33169) event.Check(true);
        });
        CRibbonHost* ribbon = LoadResRibbon(frame, frame, 544, 59398);
        ribbon->SetRecentFiles({"/home/user/Pictures/holiday-2026.cxa", "/home/user/Documents/taxes.cxa",
                                "/media/usb/a very long folder name that needs shortening/archive.cxa"});
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(ribbon, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        Settle();
        ribbon->UpdateRibbonCommandUI();
        // Asked now because the ribbon goes away with the frame, before the result is returned.
        bool ok = !ribbon->IsEmpty();
        wxRibbonBar* bar = ribbon->GetRibbonBar();
        for (size_t i = 0; i < bar->GetPageCount(); ++i) {
            bar->SetActivePage(i);
            Settle();
            // The new page's buttons get their enabled and checked states here, and the second
            // Settle paints them before the picture is taken.
            ribbon->UpdateRibbonCommandUI();
            Settle();
            // The first page gets the plain name and the others a number from 2 on, as in
            // ribbon-ENU.png and ribbon-ENU-2.png.
            wxString file = i == 0 ? stem + ".png" : wxString::Format("%s-%zu.png", stem, i + 1);
            if (!Screenshot(frame, file)) std::fprintf(stderr, "ribbon %s: no screenshot\n", code);
        }
        // The cast selects the overload that takes an index; a plain 0 could also be a null page
        // pointer.
        bar->SetActivePage(size_t(0));
        if (CRibbonKeyTips* tips = ribbon->GetKeyTips()) {
            // The key tips of the top row, then those of the Home page.
            tips->ShowTop();
            Settle();
            if (!Screenshot(frame, stem + "-keytips.png")) std::fprintf(stderr, "ribbon %s: no key-tip screenshot\n", code);
            tips->ShowPage();
            Settle();
            if (!Screenshot(frame, stem + "-keytips-page.png"))
                std::fprintf(stderr, "ribbon %s: no key-tip screenshot\n", code);
            // Takes the tips down so that they do not appear in the menu pictures.
            tips->Hide();
            Settle();
        }
        if (CRibbonApplicationButton* button = ribbon->GetApplicationButton()) {
            button->ShowMenu();
            Settle();
            if (CRibbonApplicationMenu* menu = button->GetOpenMenu()) {
                // The menu is a window of its own and may reach beyond the frame. The area is
                // worked out once, so both menu pictures have the same crop.
                wxRect area = frame->GetScreenRect().Union(menu->GetScreenRect());
                if (!ScreenshotRect(area, stem + "-menu.png")) std::fprintf(stderr, "ribbon %s: no menu screenshot\n", code);
                menu->HoverCommand(57607);
                Settle();
                if (!ScreenshotRect(area, stem + "-menu-print.png"))
                    std::fprintf(stderr, "ribbon %s: no menu screenshot\n", code);
            }
            button->CloseMenu();
        }
        frame->Destroy();
        Settle();
        if (!ok) std::fprintf(stderr, "ribbon %s: empty\n", code);
        return ok;
    }

    int m_exitCode = 0;
};

}  // namespace


// Starts wx step by step instead of through wxEntry, which would return its own code once OnInit
// returns false.
int main(int argc, char** argv)
{
    // Prints failed assertions instead of opening wx's dialog, which would halt an unattended run
    // and could show up in the screenshots.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
        std::fprintf(stderr, "assert %s:%d %s %s\n", file.utf8_str().data(), line, cond.utf8_str().data(),
                     msg.utf8_str().data());
    });
    auto* app = new CGalleryApp;
    // Has to precede wxEntryStart, which creates an application object itself when none is set.
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv)) return 2;
    app->CallOnInit();
    // Read before the cleanup, which deletes the application object.
    int code = app->ExitCode();
    wxEntryCleanup();
    return code;
}
