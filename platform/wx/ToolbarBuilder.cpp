/*
 * Turns toolbar resources into wxWidgets objects: a layout gives the commands and button size, a
 * bitmap strip the images, and the commands' prompts the tooltips. LoadResToolbar fills a toolbar
 * from them, while CCommandImages keeps just the images, looked up by command. Both walk the
 * commands with a separate image index, because a separator (command 0) has no image in the strip.
 */
#include "platform/wx/ToolbarBuilder.h"

#include <wx/aui/auibar.h>

#include "platform/LanguageLibrary.h"
#include "platform/ResourceToolbar.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/ResourceText.h"

namespace {

// Strips without an alpha channel mark their background with the button face grey.
wxImage StripImage(uint16_t bitmapId)
{
    wxImage image = LoadResImage(bitmapId);
    if (image.IsOk() && !image.HasAlpha()) {
        // InitAlpha starts from opaque pixels (or the image's mask), so the loop only clears exact
        // matches: 192,192,192 vanishes, 192,192,193 stays visible.
        image.InitAlpha();
        unsigned char* rgb = image.GetData();
        unsigned char* alpha = image.GetAlpha();
        for (int i = 0, n = image.GetWidth() * image.GetHeight(); i < n; ++i)
            if (rgb[i * 3] == 192 && rgb[i * 3 + 1] == 192 && rgb[i * 3 + 2] == 192) alpha[i] = 0;
    }
    return image;
}

wxBitmap BlankBitmap(int width, int height)
{
    wxImage blank(width, height, true);
    // The cleared pixels are black; without zero alpha the button would show a black square.
    blank.InitAlpha();
    std::fill(blank.GetAlpha(), blank.GetAlpha() + width * height, 0);
    return wxBitmap(blank);
}

}  // namespace

bool LoadResToolbarLayout(uint16_t layoutId, ToolbarLayout& layout)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // A missing resource and one that does not parse both give false; the parser's error text is
    // dropped here.
    return LoadResourceData(kResourceToolbar, layoutId, bytes) && ParseToolbarLayout(bytes, layout, error);
}

std::vector<wxBitmap> LoadResToolbarImages(uint16_t bitmapId, int buttonWidth)
{
    wxImage strip = StripImage(bitmapId);
    return strip.IsOk() ? SplitImageStrip(wxBitmap(strip), buttonWidth) : std::vector<wxBitmap>();
}

wxString LoadResToolTip(uint16_t command)
{
    // A prompt without its tooltip part ("Zoom In") is its own tooltip.
    wxString tip = LoadPromptTooltip(command);
    return tip.empty() ? LoadResString(command) : tip;
}

bool CCommandImages::AddToolbar(uint16_t layoutId, uint16_t bitmapId)
{
    ToolbarLayout layout;
    if (!LoadResToolbarLayout(layoutId, layout)) return false;
    const std::vector<wxBitmap> images = LoadResToolbarImages(bitmapId, layout.buttonWidth);
    size_t next = 0;
    for (uint16_t command : layout.commands) {
        if (command == 0) continue;
        // A command already stored by an earlier call takes the newer image.
        if (next < images.size()) m_images[command] = images[next];
        ++next;
    }
    return true;
}

wxBitmap CCommandImages::Get(int command) const
{
    auto found = m_images.find(command);
    return found == m_images.end() ? wxBitmap() : found->second;
}

bool LoadResToolbar(wxAuiToolBar* toolbar, uint16_t layoutId, uint16_t bitmapId)
{
    ToolbarLayout layout;
    if (!LoadResToolbarLayout(layoutId, layout)) return false;
    const std::vector<wxBitmap> images = LoadResToolbarImages(bitmapId, layout.buttonWidth);
    size_t next = 0;
    for (uint16_t command : layout.commands) {
        if (command == 0) {
            toolbar->AddSeparator();
            continue;
        }
        wxBitmap bitmap = next < images.size() ? images[next] : BlankBitmap(layout.buttonWidth, layout.buttonHeight);
        // Counts buttons, not layout entries: commands 10, 0, 11 take images 0 and 1.
        ++next;
        const wxString tip = LoadResToolTip(command);
        toolbar->AddTool(command, tip, bitmap, tip);
    }
    // wxAuiToolBar lays out its tools here, so this follows the last AddTool.
    toolbar->Realize();
    return true;
}
