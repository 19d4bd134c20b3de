// Dialog initialisation data (type 240): a list of (control, message, bytes) records ended by a zero control.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct DialogInitRecord {
    uint16_t control = 0;
    uint16_t message = 0;           // e.g. 0x0403 adds a combo-box string
    std::vector<uint8_t> data;      // as stored; combo strings are zero-terminated 8-bit text
};

bool ParseDialogInit(std::span<const uint8_t> data, std::vector<DialogInitRecord>& records, std::string& error);
