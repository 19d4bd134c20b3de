// The Delete key in the browser views: it runs the view's delete command by that command's own enable rule,
// with the command's question. With a modifier the key is left alone (Shift+Delete is the library's Cut).
#pragma once

class wxKeyEvent;
class wxWindow;

// Runs command `id` on `view` as its menu would, unless the view's update rule disables it; false when it
// did not run.
bool RunViewCommand(wxWindow& view, int id);
// True when `event` was a bare Delete and went to the view's delete command.
bool HandleDeleteKey(wxWindow& view, const wxKeyEvent& event);
// The key events of `control` (the view itself, or a control inside it) reach HandleDeleteKey first.
void BindDeleteKey(wxWindow& control, wxWindow& view);
