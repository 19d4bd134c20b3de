/*
 * Turns a look id into a LookStyle and puts it on three parts of the frame. The ribbon and the
 * tabs each get a new art provider, which they own from then on and which replaces the old one,
 * while the docking manager only has its hint flags exchanged. A null ribbon or null tabs are
 * skipped.
 */
#include "program/frame/ApplicationLook.h"

#include <wx/aui/aui.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>

#include "platform/wx/RibbonCommandBar.h"

LookStyle GetLookStyle(int lookId)
{
    switch (lookId) {
    case 33123: return {false, 0xD4D0C8, true, false};   // Windows 2000: flat grey
    case 33124: return {false, 0xC0C8D8, true, false};   // Office XP
    case 33125: return {false, 0xB8CCE8, false, false};  // Windows XP
    case 33126: return {false, 0x9EBEF5, false, true};   // Office 2003
    case 33127: return {false, 0xD8D4C4, false, true};   // VS 2005
    case 33128: return {false, 0xBCC7D8, false, true};   // VS 2008
    case 33129: return {true, 0xC2D9F5, false, true};    // Office 2007 blue
    case 33130: return {true, 0x4C4C4C, false, true};    // Office 2007 black
    case 33131: return {true, 0xD0D4DC, false, true};    // Office 2007 silver
    case 33132: return {true, 0xA8D8E0, false, true};    // Office 2007 aqua
    case 33133: return {true, 0xDAE6F4, false, true};    // Windows 7
    default: return {true, 0, false, true};
    }
}

void ApplyLookStyle(const LookStyle& style, wxRibbonBar* ribbon, wxAuiManager& docking, wxAuiNotebook* tabs)
{
    if (ribbon) {
        wxRibbonArtProvider* art = ribbon->GetArtProvider();
        wxColour primary, secondary, tertiary;
        // The colours are read before SetArtProvider, which deletes the old provider.
        if (art) art->GetColourScheme(&primary, &secondary, &tertiary);
        art = style.msRibbonArt ? static_cast<wxRibbonArtProvider*>(new wxRibbonMSWArtProvider)
                                : new wxRibbonAUIArtProvider;
        if (style.primaryColour) {
            unsigned rgb = style.primaryColour;
            // Red, green and blue are cut from the 0xRRGGBB value: 0xC2D9F5 gives 194, 217, 245.
            primary = wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
            art->SetColourScheme(primary, secondary.IsOk() ? secondary : primary, tertiary.IsOk() ? tertiary : primary);
        } else if (primary.IsOk()) {
            // With primaryColour 0 the new provider takes over the colours of the outgoing one, so
            // the result depends on the look before.
            art->SetColourScheme(primary, secondary, tertiary);
        }
        // Comes after SetColourScheme, which recomputes the provider's colours.
        SetDisabledLabelColour(art);
        ribbon->SetArtProvider(art);
        ribbon->Realize();
        ribbon->Refresh();
    }
    if (tabs) {
        if (style.simpleTabs)
            tabs->SetArtProvider(new wxAuiSimpleTabArt);
        else
            tabs->SetArtProvider(new wxAuiGenericTabArt);
    }
    // All four hint bits are cleared first, so a change of look leaves no hint of the former one;
    // other flags stay.
    unsigned flags = docking.GetFlags() & ~(wxAUI_MGR_LIVE_RESIZE | wxAUI_MGR_VENETIAN_BLINDS_HINT |
                                            wxAUI_MGR_TRANSPARENT_HINT | wxAUI_MGR_RECTANGLE_HINT);
    if (style.smartDocking)
        flags |= wxAUI_MGR_LIVE_RESIZE | wxAUI_MGR_VENETIAN_BLINDS_HINT;
    else
        flags |= wxAUI_MGR_RECTANGLE_HINT;
    docking.SetFlags(flags);
    docking.Update();
}
