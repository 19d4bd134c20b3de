/*
 * Turns a packed table of 8-byte accelerator records into entries, stopping at the record that
 * carries the last-entry mark.
 */
#include "platform/ResourceAccelerators.h"

#include "platform/ByteCursor.h"

bool ParseAcceleratorTable(std::span<const uint8_t> data, std::vector<AcceleratorEntry>& entries, std::string& error) {
    entries.clear();
    CByteCursor cursor(data);
    while (cursor.Remaining() >= 8) {
        AcceleratorEntry entry;
        uint16_t padding = 0;
        cursor.U16(entry.flags);
        cursor.U16(entry.key);
        cursor.U16(entry.command);
        cursor.U16(padding);
        // The mark is read before it is cleared: flags 0x93 end the table and are stored as 0x13.
        bool last = entry.flags & kAccelLast;
        entry.flags &= static_cast<uint16_t>(~kAccelLast);
        entries.push_back(entry);
        if (last) return true;
    }
    entries.clear();
    error = "accelerator table is truncated";
    return false;
}
