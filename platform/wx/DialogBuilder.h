// Dialog templates to wxWidgets windows: every control of the template becomes its wxWidgets control at
// its place (dialog units converted with the template's font), with the template's id, styles, texts and
// the initialisation data of the dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>

#include "platform/DialogTemplate.h"
#include "platform/ResourceDialogInit.h"

class wxWindow;

struct DialogResource {
    uint16_t id = 0;
    DialogTemplate dialogTemplate;
    std::vector<DialogInitRecord> initData;  // empty when the library has none for this dialog
};

// Loads and parses the template (and its initialisation data) from the current library.
bool LoadDialogResource(uint16_t dialogId, DialogResource& out, std::string& error);

// The template's font on this system: the system's dialog face at the template's size and weight.
wxFont DialogFont(const DialogTemplate& dialogTemplate);

// Converts dialog units to pixels with the base units of `font` as measured on `window`.
class CDialogUnits {
public:
    CDialogUnits(wxWindow* window, const wxFont& font);
    int X(int dlu) const { return (dlu * m_baseX + 2) / 4; }
    int Y(int dlu) const { return (dlu * m_baseY + 4) / 8; }
    wxRect Rect(int x, int y, int cx, int cy) const;
    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

private:
    int m_baseX = 6;
    int m_baseY = 13;
};

// Creates the controls of `resource` as children of `host` and sizes the host's client area to the
// template. Returns the id of the default push button (the first one in template order), or 1.
int BuildDialogControls(wxWindow* host, const DialogResource& resource);
