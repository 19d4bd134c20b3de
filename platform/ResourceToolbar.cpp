/*
 * Reads an 8-byte header, then one 16-bit command per button.
 */
#include "platform/ResourceToolbar.h"

#include "platform/ByteCursor.h"

bool ParseToolbarLayout(std::span<const uint8_t> data, ToolbarLayout& layout, std::string& error) {
    layout = {};
    CByteCursor in(data);
    uint16_t count = 0;
    if (!in.U16(layout.version) || !in.U16(layout.buttonWidth) || !in.U16(layout.buttonHeight) || !in.U16(count)) {
        error = "toolbar layout is truncated";
        return false;
    }
    if (layout.version != 1) {
        error = "toolbar layout version " + std::to_string(layout.version) + " is not supported";
        return false;
    }
    // Checked before the resize so that the reads below cannot fail: 7 bytes left allow 7 / 2 = 3
    // commands. On failure commands stays empty.
    if (count > in.Remaining() / 2) {
        error = "toolbar buttons run past the data";
        return false;
    }
    layout.commands.resize(count);
    for (uint16_t& command : layout.commands) in.U16(command);
    return true;
}
