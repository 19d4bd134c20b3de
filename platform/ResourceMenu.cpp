/*
 * Parses a menu template into a tree: ParseMenuTemplate checks the version and skips the extra
 * header bytes, then ParseItems reads one level of items and calls itself for each pop-up.
 */
#include "platform/ResourceMenu.h"

#include "platform/ByteCursor.h"

namespace {

bool ParseItems(CByteCursor& cursor, int depth, std::vector<MenuTemplateItem>& items, std::string& error) {
    if (depth > kMaxMenuDepth) {
        error = "menu pop-ups nest too deeply";
        return false;
    }
    for (;;) {
        MenuTemplateItem item;
        // Pop-ups store no id, so their text follows the flags directly and id stays 0.
        if (!cursor.U16(item.flags) || (!(item.flags & kMenuPopup) && !cursor.U16(item.id)) ||
            !cursor.ZeroTerminated(item.text)) {
            error = "menu template is truncated";
            return false;
        }
        // The mark ends this level only. A pop-up that is last here still has its own items read
        // before the level returns.
        bool last = item.flags & kMenuEnd;
        if (item.IsPopup() && !ParseItems(cursor, depth + 1, item.items, error)) return false;
        items.push_back(std::move(item));
        if (last) return true;
    }
}

}  // namespace

bool ParseMenuTemplate(std::span<const uint8_t> data, std::vector<MenuTemplateItem>& items, std::string& error) {
    items.clear();
    CByteCursor cursor(data);
    uint16_t version = 0, headerSize = 0;
    if (!cursor.U16(version) || !cursor.U16(headerSize)) {
        error = "menu template is truncated";
        return false;
    }
    if (version != 0) {
        error = "menu template version " + std::to_string(version) + " is not supported";
        return false;
    }
    if (!cursor.Skip(headerSize)) {
        error = "menu template header runs past the data";
        return false;
    }
    if (!ParseItems(cursor, 0, items, error)) {
        items.clear();
        return false;
    }
    return true;
}
