// Pane toolbars from a toolbar layout (type 241) and its image strip.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/bitmap.h>

class wxAuiToolBar;
struct ToolbarLayout;

// Adds the layout's buttons to `toolbar`, each image cut from bitmap `bitmapId` in button order and each
// tooltip from the command's prompt. A strip with fewer images leaves the last buttons blank. False when
// the library lacks the layout (the toolbar stays empty).
bool LoadResToolbar(wxAuiToolBar* toolbar, uint16_t layoutId, uint16_t bitmapId);
bool LoadResToolbarLayout(uint16_t layoutId, ToolbarLayout& layout);
// The images of bitmap `bitmapId` cut into buttons `buttonWidth` wide, the button-face grey of strips without
// alpha made transparent; empty when the library lacks the bitmap.
std::vector<wxBitmap> LoadResToolbarImages(uint16_t bitmapId, int buttonWidth);
// A button's tooltip: its prompt's tooltip part, or the whole prompt when it has none.
wxString LoadResToolTip(uint16_t command);

// Images of commands that no loaded toolbar shows, kept for the buttons that borrow them (the list panes' menu
// buttons). Filled from a toolbar layout and its strip, the layout's commands taking the strip's images in order.
class CCommandImages {
public:
    // False when the library lacks the layout; commands without an image in the strip are left out.
    bool AddToolbar(uint16_t layoutId, uint16_t bitmapId);
    // The image of `command`, or an invalid bitmap.
    wxBitmap Get(int command) const;
    const std::map<int, wxBitmap>& All() const { return m_images; }

private:
    std::map<int, wxBitmap> m_images;
};
