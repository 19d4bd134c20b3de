/*
 * Loads an accelerator table, parses it and maps its entries to wxWidgets ones, with the command
 * as the event id. A table that cannot be loaded or parsed ends as an empty list, and from that as
 * an empty table, so callers get no error text.
 */
#include "platform/wx/AcceleratorBuilder.h"

#include "platform/LanguageLibrary.h"

int VirtualKeyToWx(uint16_t vk)
{
    // Digits and capital letters have the same code on both sides.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    // F1 to F24 are consecutive on both sides: 0x74 is 4 past 0x70 and gives WXK_F5.
    if (vk >= 0x70 && vk <= 0x87) return WXK_F1 + (vk - 0x70);
    if (vk >= 0x60 && vk <= 0x69) return WXK_NUMPAD0 + (vk - 0x60);
    switch (vk) {
    case 0x08: return WXK_BACK;
    case 0x09: return WXK_TAB;
    case 0x0D: return WXK_RETURN;
    case 0x13: return WXK_PAUSE;
    case 0x1B: return WXK_ESCAPE;
    case 0x20: return WXK_SPACE;
    case 0x21: return WXK_PAGEUP;
    case 0x22: return WXK_PAGEDOWN;
    case 0x23: return WXK_END;
    case 0x24: return WXK_HOME;
    case 0x25: return WXK_LEFT;
    case 0x26: return WXK_UP;
    case 0x27: return WXK_RIGHT;
    case 0x28: return WXK_DOWN;
    case 0x2D: return WXK_INSERT;
    case 0x2E: return WXK_DELETE;
    case 0x6A: return WXK_NUMPAD_MULTIPLY;
    case 0x6B: return WXK_NUMPAD_ADD;
    case 0x6C: return WXK_NUMPAD_SEPARATOR;
    case 0x6D: return WXK_NUMPAD_SUBTRACT;
    case 0x6E: return WXK_NUMPAD_DECIMAL;
    case 0x6F: return WXK_NUMPAD_DIVIDE;
    // The punctuation keys are named by their unshifted character on a US keyboard.
    case 0xBA: return ';';
    case 0xBB: return '=';
    case 0xBC: return ',';
    case 0xBD: return '-';
    case 0xBE: return '.';
    case 0xBF: return '/';
    default: return 0;
    }
}

std::vector<wxAcceleratorEntry> BuildAcceleratorEntries(const std::vector<AcceleratorEntry>& entries)
{
    std::vector<wxAcceleratorEntry> out;
    for (const auto& e : entries) {
        int flags = wxACCEL_NORMAL;
        int key;
        // The flag decides how the key is read: as a virtual-key code with it, as a character
        // without it.
        if (e.flags & kAccelVirtualKey) {
            key = VirtualKeyToWx(e.key);
            if (e.flags & kAccelShift) flags |= wxACCEL_SHIFT;
            if (e.flags & kAccelControl) flags |= wxACCEL_CTRL;
            if (e.flags & kAccelAlt) flags |= wxACCEL_ALT;
        } else if (e.key >= 1 && e.key <= 26) {
            // A control character: Ctrl and its letter.
            key = 'A' + e.key - 1;
            // A key of 3 became 'A' + 3 - 1, so the entry is Ctrl+C. Shift and Alt flags are not
            // looked at in this branch.
            flags |= wxACCEL_CTRL;
        } else {
            key = e.key;
            if (e.flags & kAccelAlt) flags |= wxACCEL_ALT;
        }
        // A key without an equivalent loses its own entry; the rest of the table stays.
        if (key) out.emplace_back(flags, key, int(e.command));
    }
    return out;
}

std::vector<wxAcceleratorEntry> LoadResAcceleratorEntries(uint16_t tableId)
{
    std::vector<uint8_t> bytes;
    std::vector<AcceleratorEntry> entries;
    std::string error;
    if (!LoadResourceData(kResourceAccelerator, tableId, bytes) || !ParseAcceleratorTable(bytes, entries, error))
        return {};
    return BuildAcceleratorEntries(entries);
}

wxAcceleratorTable LoadResAcceleratorTable(uint16_t tableId)
{
    auto entries = LoadResAcceleratorEntries(tableId);
    // The array constructor is used just for a list that has entries, since data() of an empty
    // vector may be null.
    return entries.empty() ? wxAcceleratorTable() : wxAcceleratorTable(int(entries.size()), entries.data());
}
