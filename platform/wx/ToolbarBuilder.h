// Pane toolbars from a toolbar layout (type 241) and its image strip.
#pragma once

#include <cstdint>

class wxAuiToolBar;
struct ToolbarLayout;

// Adds the layout's buttons to `toolbar`, each image cut from bitmap `bitmapId` in button order and each
// tooltip from the command's prompt. A strip with fewer images leaves the last buttons blank. False when
// the library lacks the layout (the toolbar stays empty).
bool LoadResToolbar(wxAuiToolBar* toolbar, uint16_t layoutId, uint16_t bitmapId);
bool LoadResToolbarLayout(uint16_t layoutId, ToolbarLayout& layout);
