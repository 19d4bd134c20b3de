// Dialog templates, the extended and the plain layout, read into plain records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/PeResourceReader.h"

// Window and dialog style bits that the builders look at.
namespace ws {
inline constexpr uint32_t kPopup = 0x80000000, kChild = 0x40000000, kVisible = 0x10000000, kDisabled = 0x08000000,
                          kCaption = 0x00C00000, kBorder = 0x00800000, kVScroll = 0x00200000, kHScroll = 0x00100000,
                          kSysMenu = 0x00080000, kGroup = 0x00020000, kTabStop = 0x00010000;
inline constexpr uint32_t kDsSetFont = 0x40, kDsModalFrame = 0x80, kDsCenter = 0x0800;
}  // namespace ws

// The predefined control classes, by their ordinal or class name.
enum class DialogControlKind {
    Button, Edit, Static, ListBox, ScrollBar, ComboBox,
    ListView, TreeView, TabControl, DateTimePicker, Progress, UpDown, TrackBar, RichEdit,
    LinkButton, ImageButton,  // the class library's Feature Pack controls
    Unknown
};

struct DialogTemplateItem {
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    int32_t id = -1;  // -1 for unnamed labels
    ResourceId windowClass;
    ResourceId title;  // a text, or a resource number (the icon or bitmap of a static)
    bool titleIsNumber = false;
    std::vector<uint8_t> creationData;

    DialogControlKind Kind() const;
};

struct DialogTemplate {
    bool extended = false;
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    ResourceId menu;
    ResourceId windowClass;
    std::u16string title;
    bool hasFont = false;
    uint16_t pointSize = 0;
    uint16_t weight = 0;
    bool italic = false;
    uint8_t charset = 0;
    std::u16string typeface;
    std::vector<DialogTemplateItem> items;

    // The first item with this id, or null.
    const DialogTemplateItem* Find(int32_t id) const;
};

// False with a reason for damaged input; a template claims at most as many controls as its bytes hold.
// Positions and sizes beyond this many dialog units are damage: no screen holds such a dialog, and at common
// font sizes they pass the largest window GDK can make.
inline constexpr int kMaxDialogUnits = 4096;

bool ParseDialogTemplate(std::span<const uint8_t> data, DialogTemplate& out, std::string& error);
