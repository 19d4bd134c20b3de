#pragma once
// A request of the online-lock service runs off the window's thread: the window stays live, a please-wait box
// with Cancel shows meanwhile, and a close of the program (which ends every modal loop unanswered) cancels the
// request as Cancel does. The client's calls stay synchronous on the thread that runs them.
#include <atomic>
#include <functional>

#include <wx/string.h>

class wxWindow;

// Runs `request` on a thread of its own and returns its result. A Cancel (or the box's close) raises `cancel`,
// which the request's client heeds, waits for the request's end and returns false with `cancelled` set.
bool RunOnlineRequest(wxWindow* parent, const wxString& text, std::atomic<bool>& cancel,
                      const std::function<bool()>& request, bool& cancelled);
