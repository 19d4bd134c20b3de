/*
 * Parses a binary dialog template into a header record and a list of controls. ParseDialogTemplate
 * picks the layout from the first bytes, reads the header and checks its geometry and control
 * count, then lets ReadItem take the controls one after another from the same cursor. The fields
 * have no offsets of their own, so each must be consumed in its exact order and width for the next
 * to be found. Kind and Find then serve users of the finished records.
 */
#include "platform/DialogTemplate.h"

#include <algorithm>

#include "platform/ByteCursor.h"

namespace {

// A class, menu or title reference: 0xFFFF and a number, or a zero-terminated text.
bool ReadNameOrNumber(CByteCursor& in, ResourceId& out, bool* isNumber = nullptr)
{
    out = ResourceId();
    uint16_t first = 0;
    // Looks at the first unit through a copy, so that a text is still read from its first
    // character. A zero unit is an empty text and takes just those two bytes.
    CByteCursor peek = in;
    if (!peek.U16(first)) return false;
    if (first == 0xFFFF) {
        uint16_t number = 0;
        in.Skip(2);
        if (!in.U16(number)) return false;
        out.number = number;
        if (isNumber) *isNumber = true;
        return true;
    }
    if (isNumber) *isNumber = false;
    return in.ZeroTerminated(out.name);
}

// Folds ASCII letters only, so the comparison does not depend on the locale.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool ClassIs(const std::u16string& name, const char* ascii)
{
    size_t n = 0;
    for (; ascii[n]; ++n)
        if (n >= name.size() || Lower(name[n]) != Lower(char16_t(ascii[n]))) return false;
    // Rejects names that merely begin with the class name, such as "EditBox" for "Edit".
    return n == name.size();
}

bool InDialogRange(int16_t x, int16_t y, int16_t cx, int16_t cy)
{
    // Positions may be negative, from -4096 to 4096, but sizes must lie between 0 and 4096.
    auto position = [](int v) { return v >= -kMaxDialogUnits && v <= kMaxDialogUnits; };
    auto size = [](int v) { return v >= 0 && v <= kMaxDialogUnits; };
    return position(x) && position(y) && size(cx) && size(cy);
}

bool ReadItem(CByteCursor& in, bool extended, DialogTemplateItem& item)
{
    uint16_t x = 0, y = 0, cx = 0, cy = 0, extra = 0;
    uint32_t rawId = 0;
    // Controls start on 4-byte boundaries counted from the start of the template, so the parsed
    // data must begin exactly there.
    if (!in.AlignTo(4)) return false;
    // The two layouts order the styles differently: the extended one has the help id, extended
    // style and style, the plain one the style first and no help id.
    bool ok = extended ? in.U32(item.helpId) && in.U32(item.exStyle) && in.U32(item.style)
                       : in.U32(item.style) && in.U32(item.exStyle);
    ok = ok && in.U16(x) && in.U16(y) && in.U16(cx) && in.U16(cy);
    if (extended) {
        ok = ok && in.U32(rawId);
    } else {
        uint16_t id16 = 0;
        ok = ok && in.U16(id16);
        rawId = id16;
    }
    ok = ok && ReadNameOrNumber(in, item.windowClass) && ReadNameOrNumber(in, item.title, &item.titleIsNumber) &&
         in.U16(extra);
    if (!ok) return false;
    item.x = int16_t(x), item.y = int16_t(y), item.cx = int16_t(cx), item.cy = int16_t(cy);
    // The "no id" value is all ones, 16 bits wide in the plain layout and up to 32 in the extended
    // one; both become -1.
    item.id = (rawId == 0xFFFFFFFFu || rawId == 0xFFFFu) ? -1 : int32_t(rawId);
    if (extra) {
        // The plain layout counts the size word itself.
        size_t n = extended ? extra : (extra >= 2 ? extra - 2u : 0u);
        std::span<const uint8_t> bytes;
        // With a size word of 6, the plain layout has 4 bytes of data following, the extended one
        // 6.
        if (!in.Bytes(n, bytes)) return false;
        item.creationData.assign(bytes.begin(), bytes.end());
    }
    return true;
}

}  // namespace

// A class given by number is matched against the system's predefined ordinals, one given by name
// against the table below, ignoring ASCII case. Variants that differ only in style, such as check
// boxes and push buttons, share one kind.
DialogControlKind DialogTemplateItem::Kind() const
{
    if (!windowClass.IsNamed()) {
        switch (windowClass.number) {
        case 0x80: return DialogControlKind::Button;
        case 0x81: return DialogControlKind::Edit;
        case 0x82: return DialogControlKind::Static;
        case 0x83: return DialogControlKind::ListBox;
        case 0x84: return DialogControlKind::ScrollBar;
        case 0x85: return DialogControlKind::ComboBox;
        default: return DialogControlKind::Unknown;
        }
    }
    static const struct {
        const char* name;
        DialogControlKind kind;
    } kClasses[] = {
        {"Button", DialogControlKind::Button},           {"Edit", DialogControlKind::Edit},
        {"Static", DialogControlKind::Static},           {"ListBox", DialogControlKind::ListBox},
        {"ScrollBar", DialogControlKind::ScrollBar},     {"ComboBox", DialogControlKind::ComboBox},
        {"SysListView32", DialogControlKind::ListView},  {"SysTreeView32", DialogControlKind::TreeView},
        {"SysTabControl32", DialogControlKind::TabControl},
        {"SysDateTimePick32", DialogControlKind::DateTimePicker},
        {"msctls_progress32", DialogControlKind::Progress}, {"msctls_updown32", DialogControlKind::UpDown},
        {"msctls_trackbar32", DialogControlKind::TrackBar}, {"RichEdit20W", DialogControlKind::RichEdit},
        {"RichEdit20A", DialogControlKind::RichEdit},    {"RICHEDIT50W", DialogControlKind::RichEdit},
        {"MfcLink", DialogControlKind::LinkButton},      {"MfcButton", DialogControlKind::ImageButton},
    };
    for (const auto& c : kClasses)
        if (ClassIs(windowClass.name, c.name)) return c.kind;
    return DialogControlKind::Unknown;
}

const DialogTemplateItem* DialogTemplate::Find(int32_t id) const
{
    // Unnamed controls all carry -1, so searching for -1 gives just the first of them. The pointer
    // is valid only while `items` stays unchanged.
    auto it = std::find_if(items.begin(), items.end(), [id](const DialogTemplateItem& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
}

bool ParseDialogTemplate(std::span<const uint8_t> data, DialogTemplate& out, std::string& error)
{
    out = DialogTemplate();
    CByteCursor in(data);
    bool ok;
    // The extended layout opens with version 1 and the marker 0xFFFF, little-endian; a plain
    // template has its style in these four bytes.
    if (data.size() >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF) {
        out.extended = true;
        ok = in.Skip(4) && in.U32(out.helpId) && in.U32(out.exStyle) && in.U32(out.style);
    } else {
        ok = in.U32(out.style) && in.U32(out.exStyle);
    }
    uint16_t count = 0, x = 0, y = 0, cx = 0, cy = 0;
    ok = ok && in.U16(count) && in.U16(x) && in.U16(y) && in.U16(cx) && in.U16(cy) &&
         ReadNameOrNumber(in, out.menu) && ReadNameOrNumber(in, out.windowClass) && in.ZeroTerminated(out.title);
    // The font fields exist only when this style bit is set; reading them without it would eat
    // into the first control. Weight, italic and character set appear in the extended layout
    // alone.
    if (ok && (out.style & ws::kDsSetFont)) {
        out.hasFont = true;
        ok = in.U16(out.pointSize);
        if (ok && out.extended) {
            uint8_t italic = 0;
            ok = in.U16(out.weight) && in.U8(italic) && in.U8(out.charset);
            out.italic = italic != 0;
        }
        ok = ok && in.ZeroTerminated(out.typeface);
    }
    // One test covers the whole header, since the chain stops at the first failed read. On any
    // false return `items` is empty, though header fields may already be filled.
    if (!ok) {
        error = "dialog template header is truncated";
        return false;
    }
    // The words are read unsigned and reinterpreted here: 0xFFFF becomes -1.
    out.x = int16_t(x), out.y = int16_t(y), out.cx = int16_t(cx), out.cy = int16_t(cy);
    if (!InDialogRange(out.x, out.y, out.cx, out.cy)) {
        error = "dialog template position or size is out of range";
        return false;
    }
    // Each item takes at least 18 bytes; a larger count cannot be true.
    if (count > in.Remaining() / 18 + 1) {
        error = "dialog template claims more controls than it holds";
        return false;
    }
    // The check above bounds this by the data's real size: with 36 bytes left, at most 36 / 18 + 1
    // = 3 controls pass.
    out.items.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        DialogTemplateItem item;
        if (!ReadItem(in, out.extended, item)) {
            // Drops the controls already read, so a damaged template never yields a partial list.
            out.items.clear();
            error = "dialog template control " + std::to_string(i) + " is truncated";
            return false;
        }
        if (!InDialogRange(item.x, item.y, item.cx, item.cy)) {
            out.items.clear();
            error = "dialog template control " + std::to_string(i) + " has a position or size out of range";
            return false;
        }
        out.items.push_back(std::move(item));
    }
    return true;
}
