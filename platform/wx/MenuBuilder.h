// Menus from the library's menu templates, with the template's command numbers as item ids.
// The shortcut text after "\t" is shown beside the item but never installs a key of its own: the keys
// that work come from the accelerator table alone.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "platform/ResourceMenu.h"

class wxMenu;
class wxMenuBar;
class wxMenuItem;

// Null when the library lacks the menu or it is damaged.
wxMenuBar* LoadResMenuBar(uint16_t menuId);
// The first submenu of a context menu template (the part the views show). The toolkit checks only items made
// checkable; `everyItemCheckable` makes each one so, for a menu whose choice moves its mark.
wxMenu* LoadResPopupMenu(uint16_t menuId, bool everyItemCheckable = false);

wxMenuBar* BuildMenuBar(const std::vector<MenuTemplateItem>& items);
wxMenu* BuildMenu(const std::vector<MenuTemplateItem>& items, bool everyItemCheckable = false);

// The shortcut text shown beside an item (empty when it has none).
wxString GetMenuItemShortcutText(const wxMenuItem* item);
