// GTK's theme gives entries, buttons, combos and check boxes a minimum height well above what dialog
// templates allot them; controls built from templates get a compact style that fits the template's rows.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

// Marks a control as built from a template, so the compact style holds for it from now on.
void ApplyCompactStyle(wxWindow* control);

// GTK styles a class added after a widget was created only at the next style validation, which for the
// inner parts of composite widgets (a combo's entry and button) comes after the builder has sized them.
// While this scope lives the compact style holds for every new widget, so they are measured compact from
// their creation on. Build the controls inside it; afterwards their class keeps them compact.
class CCompactStyleScope {
public:
    CCompactStyleScope();
    ~CCompactStyleScope();
    CCompactStyleScope(const CCompactStyleScope&) = delete;
    CCompactStyleScope& operator=(const CCompactStyleScope&) = delete;

private:
    void* m_provider = nullptr;
};

// The narrowest width GTK can draw the control at, and the least height at its present width, whatever
// size it was given.
wxSize CompactMinimumSize(wxWindow* control);

// Lets the label of a check box or radio button wrap within the control's width.
void WrapToggleLabel(wxWindow* control);
