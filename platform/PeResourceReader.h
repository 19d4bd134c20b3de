// Reads the resources of a PE32+ (or PE32) file as a data file: nothing in it is loaded or run.
// The whole file is checked against its own sizes before any resource is handed out, so a truncated
// or hostile library gives an error instead of an out-of-bounds read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Standard resource types by number.
inline constexpr uint16_t kResourceCursor = 1;
inline constexpr uint16_t kResourceBitmap = 2;
inline constexpr uint16_t kResourceIcon = 3;
inline constexpr uint16_t kResourceMenu = 4;
inline constexpr uint16_t kResourceDialog = 5;
inline constexpr uint16_t kResourceString = 6;
inline constexpr uint16_t kResourceAccelerator = 9;
inline constexpr uint16_t kResourceRcData = 10;
inline constexpr uint16_t kResourceGroupCursor = 12;
inline constexpr uint16_t kResourceGroupIcon = 14;
inline constexpr uint16_t kResourceVersion = 16;
inline constexpr uint16_t kResourceManifest = 24;
inline constexpr uint16_t kResourceRibbon = 28;
inline constexpr uint16_t kResourceDialogInit = 240;
inline constexpr uint16_t kResourceToolbar = 241;

// Matches the first language a resource has.
inline constexpr uint16_t kAnyLanguage = 0xFFFF;

// A resource type or name: a number, or a text compared without regard to ASCII case.
struct ResourceId {
    uint16_t number = 0;
    std::u16string name;  // non-empty for a named id

    ResourceId() = default;
    ResourceId(uint16_t value) : number(value) {}
    ResourceId(const char16_t* text) : name(text) {}
    ResourceId(std::u16string_view text) : name(text) {}

    bool IsNamed() const { return !name.empty(); }
    bool Matches(const ResourceId& other) const;
    bool operator==(const ResourceId& other) const { return Matches(other); }
    std::string ToString() const;  // "128" or "TEXT", for messages
};

struct PeResourceEntry {
    ResourceId type;
    ResourceId name;
    uint16_t language = 0;
    uint32_t codePage = 0;
    uint32_t fileOffset = 0;  // where the data lies in the file, already checked against the file size
    uint32_t size = 0;
};

class CPeResourceReader {
public:
    // Files larger than this are refused before they are read.
    static constexpr size_t kMaxFileSize = 256u << 20;
    // A directory tree with more leaves than this is refused as hostile.
    static constexpr size_t kMaxEntries = 1u << 18;

    bool Open(const std::string& path);
    bool OpenBytes(std::vector<uint8_t> bytes);
    void Close();
    bool IsOpen() const { return m_open; }
    const std::string& GetError() const { return m_error; }

    // Every resource in directory order (types, then names, then languages, as the file sorts them).
    const std::vector<PeResourceEntry>& Entries() const { return m_entries; }
    std::vector<ResourceId> Types() const;
    std::vector<ResourceId> Names(const ResourceId& type) const;
    std::vector<uint16_t> Languages(const ResourceId& type, const ResourceId& name) const;

    // The resource in exactly that language, or with kAnyLanguage the first one there is; null when missing.
    const PeResourceEntry* Find(const ResourceId& type, const ResourceId& name,
                                uint16_t language = kAnyLanguage) const;
    std::span<const uint8_t> Data(const PeResourceEntry& entry) const;
    // The raw bytes of a resource; empty span when missing.
    std::span<const uint8_t> Bytes(const ResourceId& type, const ResourceId& name,
                                   uint16_t language = kAnyLanguage) const;

    // A string by number; a missing string, block or a malformed block gives an empty text.
    std::u16string LoadString(uint32_t id, uint16_t language = kAnyLanguage) const;
    // False when the string is missing (an empty string in a block counts as missing).
    bool FindString(uint32_t id, std::u16string& text, uint16_t language = kAnyLanguage) const;
    // Every non-empty string of the tables in the language (kAnyLanguage: each block's first language),
    // in increasing number.
    std::vector<std::pair<uint32_t, std::u16string>> AllStrings(uint16_t language = kAnyLanguage) const;

private:
    bool Fail(std::string message);
    bool Parse();
    bool RvaToOffset(uint32_t rva, uint32_t size, uint32_t& offset) const;

    struct Section {
        uint32_t virtualAddress;
        uint32_t virtualSize;
        uint32_t rawSize;
        uint32_t rawOffset;
    };

    std::vector<uint8_t> m_bytes;
    std::vector<Section> m_sections;
    std::vector<PeResourceEntry> m_entries;
    std::string m_error;
    bool m_open = false;
};

// UTF-16 to UTF-8 for messages and tests; unpaired surrogates become U+FFFD.
std::string ResourceTextToUtf8(std::u16string_view text);

// Strict UTF-8 to UTF-16: false on any malformed, overlong or surrogate sequence (out is then partial).
bool Utf8ToResourceText(std::string_view text, std::u16string& out);
