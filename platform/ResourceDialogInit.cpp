/*
 * Reads records in stored order until a zero control number ends the list; data that runs out
 * earlier clears the records and fails.
 */
#include "platform/ResourceDialogInit.h"

#include "platform/ByteCursor.h"

bool ParseDialogInit(std::span<const uint8_t> data, std::vector<DialogInitRecord>& records, std::string& error) {
    records.clear();
    CByteCursor in(data);
    for (;;) {
        DialogInitRecord record;
        uint32_t length = 0;
        std::span<const uint8_t> bytes;
        if (!in.U16(record.control)) break;
        // The terminator is a lone 16-bit zero, so it is tested before message and length.
        if (record.control == 0) return true;
        if (!in.U16(record.message) || !in.U32(length) || !in.Bytes(length, bytes)) break;
        record.data.assign(bytes.begin(), bytes.end());
        records.push_back(std::move(record));
    }
    records.clear();
    error = "dialog initialisation data is truncated";
    return false;
}
