// The standard menu template of a language library, parsed into a tree.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr uint16_t kMenuGrayed = 0x0001;
inline constexpr uint16_t kMenuDisabled = 0x0002;
inline constexpr uint16_t kMenuChecked = 0x0008;
inline constexpr uint16_t kMenuPopup = 0x0010;
inline constexpr uint16_t kMenuEnd = 0x0080;
inline constexpr uint16_t kMenuSeparator = 0x0800;

struct MenuTemplateItem {
    uint16_t flags = 0;
    uint16_t id = 0;           // 0 for pop-ups and separators
    std::u16string text;       // with "&" access keys and the "\t" shortcut text
    std::vector<MenuTemplateItem> items;  // the pop-up's items

    bool IsPopup() const { return flags & kMenuPopup; }
    bool IsSeparator() const { return !IsPopup() && ((flags & kMenuSeparator) || (id == 0 && text.empty())); }
    bool IsChecked() const { return flags & kMenuChecked; }
};

// Pop-ups nest at most this deep; deeper templates are refused.
inline constexpr int kMaxMenuDepth = 16;

// False with a reason for anything but a well-formed template (version 0); the data is outside input.
bool ParseMenuTemplate(std::span<const uint8_t> data, std::vector<MenuTemplateItem>& items, std::string& error);
