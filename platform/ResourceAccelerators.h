// Accelerator tables of a language library.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr uint16_t kAccelVirtualKey = 0x01;
inline constexpr uint16_t kAccelNoInvert = 0x02;
inline constexpr uint16_t kAccelShift = 0x04;
inline constexpr uint16_t kAccelControl = 0x08;
inline constexpr uint16_t kAccelAlt = 0x10;
inline constexpr uint16_t kAccelLast = 0x80;

struct AcceleratorEntry {
    uint16_t flags = 0;  // without kAccelLast
    uint16_t key = 0;    // a Windows virtual-key code when kAccelVirtualKey is set, else a character
    uint16_t command = 0;
};

// False with a reason when the table is empty, truncated or lacks its last-entry mark.
bool ParseAcceleratorTable(std::span<const uint8_t> data, std::vector<AcceleratorEntry>& entries, std::string& error);
