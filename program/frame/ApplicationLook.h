// The visual looks of the View menu, mapped onto what wxAUI and the ribbon offer on GTK: the ribbon's two
// art providers with their colour schemes, the two tab arts of the document tabs and the docking hints.
#pragma once

class wxAuiManager;
class wxAuiNotebook;
class wxRibbonBar;

inline constexpr int kFirstLook = 33123, kLastLook = 33133;
inline constexpr int kDefaultLook = 33130;

struct LookStyle {
    bool msRibbonArt;          // wxRibbonMSWArtProvider, else wxRibbonAUIArtProvider
    unsigned primaryColour;    // 0xRRGGBB of the ribbon's colour scheme; 0 keeps the provider's own
    bool simpleTabs;           // wxAuiSimpleTabArt, else wxAuiGenericTabArt
    bool smartDocking;         // live resizing with the venetian-blind hint
};

// Any id outside the table gets the look of the 2007 family with its current scheme.
LookStyle GetLookStyle(int lookId);
void ApplyLookStyle(const LookStyle& style, wxRibbonBar* ribbon, wxAuiManager& docking, wxAuiNotebook* tabs);
