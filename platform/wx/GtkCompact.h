// GTK's theme gives entries, buttons and combos a minimum height well above what dialog templates
// allot them; controls built from templates get a compact style that fits the template's rows.
#pragma once

class wxWindow;

void ApplyCompactStyle(wxWindow* control);
