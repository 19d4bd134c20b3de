#include "app/dialogs/OnlineRequestBox.h"

#include <exception>
#include <thread>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

// How often the box looks whether the request has ended.
constexpr int kEndPollMs = 20;

}  // namespace

bool RunOnlineRequest(wxWindow* parent, const wxString& text, std::atomic<bool>& cancel,
                      const std::function<bool()>& request, bool& cancelled)
{
    cancelled = false;
    std::atomic<bool> ended{false};
    bool result = false;
    std::exception_ptr error;
    std::thread thread([&] {
        try {
            result = request();
        } catch (...) {
            error = std::current_exception();
        }
        ended.store(true);
    });
    {
        wxDialog box(parent, wxID_ANY, LoadResString(AFX_IDS_APP_TITLE), wxDefaultPosition, wxDefaultSize,
                     wxCAPTION);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(&box, wxID_ANY, text), 0, wxALL, 16);
        column->Add(box.CreateStdDialogButtonSizer(wxCANCEL), 0, wxALL | wxEXPAND, 10);
        box.SetSizerAndFit(column);
        box.CentreOnParent();
        wxTimer poll(&box);
        box.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (ended.load() && box.IsModal()) box.EndModal(wxID_OK);
        });
        poll.Start(kEndPollMs);
        // A request that ends at once shows no box; a close that is under way shows none either (the loop
        // returns unanswered) and so cancels.
        if (!ended.load() && box.ShowModal() != wxID_OK) cancelled = !ended.load();
        poll.Stop();
    }
    if (cancelled) cancel.store(true);
    thread.join();
    if (error) std::rethrow_exception(error);
    return !cancelled && result;
}
