// Builds small PE32+ images with a resource section, so the reader's tests need no fixture file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestResource {
    uint32_t type;              // a number, or 0 with typeName set
    std::u16string typeName;
    uint16_t name;
    uint16_t language;
    std::vector<uint8_t> data;
};

struct PeTestImage {
    std::vector<uint8_t> bytes;
    static constexpr uint32_t kPeOffset = 0x40;
    static constexpr uint32_t kOptionalOffset = 0x58;
    static constexpr uint32_t kSectionTable = 0x148;
    static constexpr uint32_t kResourceOffset = 0x200;  // file offset of the resource directory
    static constexpr uint32_t kResourceRva = 0x1000;
    uint32_t resourceSize = 0;
    // File offsets of the first type, name and language directories and of the first data entry.
    uint32_t firstNameDirectory = 0;
    uint32_t firstLanguageDirectory = 0;
    uint32_t firstDataEntry = 0;

    void Put16(size_t at, uint16_t v) {
        bytes[at] = v & 0xFF;
        bytes[at + 1] = v >> 8;
    }
    void Put32(size_t at, uint32_t v) {
        Put16(at, v & 0xFFFF);
        Put16(at + 2, v >> 16);
    }
};

// Resources must come grouped by type, then name (each group listed once, in the order wanted).
PeTestImage BuildPeImage(const std::vector<TestResource>& resources);

// A string-table block of 16 strings (missing ones empty).
std::vector<uint8_t> StringBlock(const std::vector<std::u16string>& strings);
