/*
 * Reads a PE file into memory, checks its headers and section table, and flattens the type, name
 * and language tree into one list of entries. Open loads the file and hands it to OpenBytes, which
 * keeps the buffer and runs Parse; a failure drops everything but the error text. Lookups scan the
 * list in file order and return pointers and spans into the reader's own storage, which hold only
 * until it is closed or reopened. String lookups first find the block by number and then walk the
 * length-prefixed texts inside it.
 */
#include "platform/PeResourceReader.h"

#include "platform/ByteCursor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The top bit of an entry's data field marks an offset to a further directory; in the name field
// it marks an offset to a text instead of a number. The other 31 bits are the offset.
constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr uint32_t kNameFlag = 0x80000000u;
constexpr uint16_t kMaxSections = 96;
// Every directory entry visited costs one step; the budget bounds the walk of a tree whose directories
// are shared between many parents.
constexpr size_t kMaxWalkSteps = 1u << 20;

// Folds a to z only, so matching does not depend on the locale.
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

bool ResourceId::Matches(const ResourceId& other) const {
    // A number and a text never match, not even 128 and "128".
    if (IsNamed() != other.IsNamed()) return false;
    if (!IsNamed()) return number == other.number;
    if (name.size() != other.name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (AsciiUpper(name[i]) != AsciiUpper(other.name[i])) return false;
    return true;
}

std::string ResourceId::ToString() const { return IsNamed() ? ResourceTextToUtf8(name) : std::to_string(number); }

bool Utf8ToResourceText(std::string_view text, std::u16string& out) {
    auto p = reinterpret_cast<const uint8_t*>(text.data());
    size_t n = text.size();
    out.clear();
    for (size_t i = 0; i < n;) {
        uint32_t c = p[i];
        // The high bits of the lead byte give the sequence length; 0 stands for bytes that cannot
        // start one, such as a stray 0x80.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || len > n - i) return false;
        // Strips the length marker from the lead byte. For three bytes the mask is 0x0F, so E2 82
        // AC starts as 2 and grows to 0x20AC.
        if (len > 1) c &= (0xFF >> (len + 1));
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        // The smallest code point that needs each length. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        if (c >= 0x10000) {
            // Splits the value into a surrogate pair: 0x1F600 becomes 0xF600, whose upper ten bits
            // give D83D and lower ten DE00.
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
        i += len;
    }
    return true;
}

std::string ResourceTextToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The reverse of the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of i consumes the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Returns false so that a caller can report and leave in one statement. Clearing the entries keeps
// a half-walked tree from being seen through the lookups.
bool CPeResourceReader::Fail(std::string message) {
    m_error = std::move(message);
    m_bytes.clear();
    m_sections.clear();
    m_entries.clear();
    m_open = false;
    return false;
}

// Unlike Fail, this also forgets the last error.
void CPeResourceReader::Close() {
    m_bytes.clear();
    m_sections.clear();
    m_entries.clear();
    m_error.clear();
    m_open = false;
}

bool CPeResourceReader::Open(const std::string& path) {
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot open " + path + ": " + std::strerror(errno));
    struct stat info {};
    // Checks the opened descriptor, not the path, so the file examined is the one that is read.
    // Directories and devices are refused here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail(path + " is not a readable file");
    }
    // Must precede the allocation, which takes its size from the file.
    if (static_cast<uint64_t>(info.st_size) > kMaxFileSize) {
        ::close(fd);
        return Fail(path + " is too large for a resource library");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A read interrupted by a signal has transferred nothing and is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // Saved first because close may overwrite errno.
            int error = errno;
            ::close(fd);
            return Fail("cannot read " + path + (got < 0 ? std::string(": ") + std::strerror(error) : ": file shrank"));
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    return OpenBytes(std::move(bytes));
}

bool CPeResourceReader::OpenBytes(std::vector<uint8_t> bytes) {
    Close();
    if (bytes.size() > kMaxFileSize) return Fail("file is too large for a resource library");
    // The buffer must be in place before Parse, which reads the member and stores offsets into it.
    m_bytes = std::move(bytes);
    // Parse has already recorded the error and cleared the state through Fail.
    if (!Parse()) return false;
    m_open = true;
    return true;
}

// Maps an address in the loaded image to a file position through the section that holds it. With a
// section at 0x3000 whose data starts at file offset 0x1200, address 0x3010 becomes 0x1210.
bool CPeResourceReader::RvaToOffset(uint32_t rva, uint32_t size, uint32_t& offset) const {
    for (const Section& section : m_sections) {
        if (rva < section.virtualAddress) continue;
        uint64_t into = static_cast<uint64_t>(rva) - section.virtualAddress;
        // A position exactly at the end of a section is accepted only for an empty range.
        if (into >= section.rawSize && !(into == section.rawSize && size == 0)) continue;
        // Comparing with the remaining bytes avoids an overflowing sum. A range that starts in
        // this section but outruns its file data fails at once; later sections are not tried.
        if (static_cast<uint64_t>(size) > section.rawSize - into) return false;
        // Fits 32 bits because Parse keeps only sections that end within the file, whose size is
        // capped.
        offset = static_cast<uint32_t>(section.rawOffset + into);
        return true;
    }
    return false;
}

bool CPeResourceReader::Parse() {
    // This span, and the cursors built on it, view m_bytes. Fail clears that buffer, so every
    // failing step below has to return at once.
    std::span<const uint8_t> file(m_bytes);
    CByteCursor dos(file);
    uint16_t mz = 0;
    uint32_t peOffset = 0;
    if (!dos.U16(mz) || mz != 0x5A4D) return Fail("not a PE file (no MZ header)");
    // The offset of the PE header is stored at 0x3C; two bytes were already consumed by the MZ
    // check.
    if (!dos.Skip(0x3C - 2) || !dos.U32(peOffset)) return Fail("truncated DOS header");

    CByteCursor pe(file, peOffset);
    uint32_t signature = 0;
    uint16_t machine = 0, sectionCount = 0, optionalSize = 0, characteristics = 0;
    if (!pe.Ok() || !pe.U32(signature)) return Fail("PE header lies beyond the end of the file");
    if (signature != 0x00004550) return Fail("not a PE file (no PE signature)");
    if (!pe.U16(machine) || !pe.U16(sectionCount) || !pe.Skip(12) || !pe.U16(optionalSize) ||
        !pe.U16(characteristics))
        return Fail("truncated file header");
    if (sectionCount > kMaxSections) return Fail("too many sections");

    // The section table is found from here by adding the declared optional header size, whatever
    // the fields inside it say.
    size_t optionalStart = pe.Position();
    uint16_t magic = 0;
    if (!pe.U16(magic)) return Fail("truncated optional header");
    size_t directoryCountAt = 0;
    // 0x20B is PE32+ and 0x10B is PE32. The wider fields of PE32+ put its directory count 16 bytes
    // later.
    if (magic == 0x20B)
        directoryCountAt = 108;
    else if (magic == 0x10B)
        directoryCountAt = 92;
    else
        return Fail("unknown optional header kind");
    if (optionalSize < directoryCountAt + 4) return Fail("optional header too small");
    // The cursor ends where the declared header ends, so a large directory count cannot make
    // section table bytes pass for directories.
    CByteCursor optional(file.first(std::min(file.size(), optionalStart + optionalSize)), optionalStart);
    uint32_t directoryCount = 0, resourceRva = 0, resourceSize = 0;
    if (!optional.Skip(directoryCountAt) || !optional.U32(directoryCount))
        return Fail("truncated optional header");
    // The resource directory is the third, after two of 8 bytes each. A file that declares fewer
    // leaves both values at 0 and is treated as having no resources.
    if (directoryCount > 2) {
        if (!optional.Skip(2 * 8) || !optional.U32(resourceRva) || !optional.U32(resourceSize))
            return Fail("truncated data directories");
    }

    CByteCursor table(file, optionalStart + optionalSize);
    if (!table.Ok()) return Fail("section table lies beyond the end of the file");
    for (uint16_t i = 0; i < sectionCount; ++i) {
        Section section{};
        // One header is 40 bytes: 8 of name, the four fields read here, and 16 that are not
        // needed.
        if (!table.Skip(8) || !table.U32(section.virtualSize) || !table.U32(section.virtualAddress) ||
            !table.U32(section.rawSize) || !table.U32(section.rawOffset) || !table.Skip(16))
            return Fail("truncated section table");
        // A section without file data has nothing to map, so its offset is not checked either.
        if (section.rawSize == 0) continue;
        if (static_cast<uint64_t>(section.rawOffset) + section.rawSize > file.size())
            return Fail("section data lies beyond the end of the file");
        m_sections.push_back(section);
    }

    if (resourceRva == 0 || resourceSize == 0) return true;  // a file without resources
    uint32_t rootOffset = 0;
    // The directory may be shorter than its declared size claims; only what lies in the file is walked.
    uint32_t available = resourceSize;
    // Asks for zero bytes so that only the start has to lie in a section; the loop below shortens
    // the length.
    if (!RvaToOffset(resourceRva, 0, rootOffset)) return Fail("resource directory lies outside every section");
    for (const Section& section : m_sections) {
        // Accepts the same positions as RvaToOffset does for an empty range, so both settle on the
        // same section.
        if (resourceRva >= section.virtualAddress && resourceRva - section.virtualAddress <= section.rawSize) {
            // With 0x800 bytes in the section, a start 0x100 into it and a declared size of
            // 0x1000, 0x700 remain.
            available = std::min<uint64_t>(resourceSize, section.rawSize - (resourceRva - section.virtualAddress));
            break;
        }
    }
    // Offsets of directories, names and data entries count from the start of this span. Only the
    // data itself is given by image address.
    std::span<const uint8_t> root = file.subspan(rootOffset, available);
    size_t steps = 0;

    struct Level {
        uint32_t offset;
        std::vector<std::pair<uint32_t, uint32_t>> entries;  // name field, data field
    };
    auto readDirectory = [&](uint32_t offset, Level& level) -> bool {
        CByteCursor cursor(root, offset);
        uint16_t named = 0, numbered = 0;
        if (!cursor.Ok() || !cursor.Skip(12) || !cursor.U16(named) || !cursor.U16(numbered))
            return Fail("resource directory at " + std::to_string(offset) + " is truncated");
        size_t count = static_cast<size_t>(named) + numbered;
        // An entry takes 8 bytes, so 20 remaining bytes allow two. Checking before the resize
        // keeps the allocation within what the file really holds.
        if (count > cursor.Remaining() / 8) return Fail("resource directory entries run past the section");
        // A directory reached from two parents is charged twice, which is what limits trees that
        // share branches.
        steps += count;
        if (steps > kMaxWalkSteps) return Fail("resource directory tree is too large");
        level.offset = offset;
        level.entries.resize(count);
        for (auto& [nameField, dataField] : level.entries) {
            // These reads need no check, as the count was already measured against the remaining
            // bytes.
            cursor.U32(nameField);
            cursor.U32(dataField);
        }
        return true;
    };
    auto readId = [&](uint32_t nameField, ResourceId& id) -> bool {
        if (!(nameField & kNameFlag)) {
            if (nameField > 0xFFFF) return Fail("resource number out of range");
            id = ResourceId(static_cast<uint16_t>(nameField));
            return true;
        }
        CByteCursor cursor(root, nameField & ~kNameFlag);
        // Counts UTF-16 units, not bytes.
        uint16_t length = 0;
        std::u16string text;
        if (!cursor.Ok() || !cursor.U16(length) || !cursor.Units(length, text))
            return Fail("resource name runs past the section");
        // An id with an empty text would look like the number 0, because IsNamed tests only for
        // text.
        if (text.empty()) return Fail("empty resource name");
        id = ResourceId(std::u16string_view(text));
        return true;
    };

    Level types;
    if (!readDirectory(0, types)) return false;
    for (auto [typeName, typeData] : types.entries) {
        ResourceId type;
        if (!readId(typeName, type)) return false;
        if (!(typeData & kSubdirectoryFlag)) return Fail("resource type " + type.ToString() + " has no directory");
        Level names;
        if (!readDirectory(typeData & ~kSubdirectoryFlag, names)) return false;
        for (auto [nameName, nameData] : names.entries) {
            ResourceId name;
            if (!readId(nameName, name)) return false;
            if (!(nameData & kSubdirectoryFlag))
                return Fail("resource " + type.ToString() + "/" + name.ToString() + " has no language directory");
            Level languages;
            if (!readDirectory(nameData & ~kSubdirectoryFlag, languages)) return false;
            for (auto [languageName, leaf] : languages.entries) {
                if (languageName > 0xFFFF) return Fail("resource language is not a number");
                // The depth is fixed at three levels, so a directory that points back to one of
                // its parents ends here instead of looping.
                if (leaf & kSubdirectoryFlag) return Fail("resource directory nests deeper than three levels");
                CByteCursor dataEntry(root, leaf);
                PeResourceEntry entry;
                uint32_t rva = 0;
                if (!dataEntry.Ok() || !dataEntry.U32(rva) || !dataEntry.U32(entry.size) ||
                    !dataEntry.U32(entry.codePage))
                    return Fail("resource data entry runs past the section");
                // The data may lie in any section, not only the one that holds the tree, so its
                // address is mapped separately.
                if (!RvaToOffset(rva, entry.size, entry.fileOffset))
                    return Fail("data of resource " + type.ToString() + "/" + name.ToString() +
                                " lies outside the file");
                if (m_entries.size() >= kMaxEntries) return Fail("too many resources");
                entry.type = type;
                entry.name = name;
                entry.language = static_cast<uint16_t>(languageName);
                m_entries.push_back(std::move(entry));
            }
        }
    }
    return true;
}

// Compares with the last id only, relying on the walk having left entries of one type side by
// side.
std::vector<ResourceId> CPeResourceReader::Types() const {
    std::vector<ResourceId> out;
    for (const PeResourceEntry& entry : m_entries)
        if (out.empty() || !(out.back() == entry.type)) out.push_back(entry.type);
    return out;
}

std::vector<ResourceId> CPeResourceReader::Names(const ResourceId& type) const {
    std::vector<ResourceId> out;
    // As in Types, neighbours are compared; a name with several languages is listed once because
    // its entries are adjacent.
    for (const PeResourceEntry& entry : m_entries)
        if (entry.type == type && (out.empty() || !(out.back() == entry.name))) out.push_back(entry.name);
    return out;
}

std::vector<uint16_t> CPeResourceReader::Languages(const ResourceId& type, const ResourceId& name) const {
    std::vector<uint16_t> out;
    for (const PeResourceEntry& entry : m_entries)
        if (entry.type == type && entry.name == name) out.push_back(entry.language);
    return out;
}

const PeResourceEntry* CPeResourceReader::Find(const ResourceId& type, const ResourceId& name,
                                               uint16_t language) const {
    // With kAnyLanguage the first match in file order wins. The returned pointer refers into
    // m_entries.
    for (const PeResourceEntry& entry : m_entries)
        if (entry.type == type && entry.name == name && (language == kAnyLanguage || entry.language == language))
            return &entry;
    return nullptr;
}

std::span<const uint8_t> CPeResourceReader::Data(const PeResourceEntry& entry) const {
    // Checked again because the caller may hold a copy of an entry from before the reader was
    // closed; the sum is taken in 64 bits so it cannot wrap.
    if (static_cast<uint64_t>(entry.fileOffset) + entry.size > m_bytes.size()) return {};
    return std::span<const uint8_t>(m_bytes).subspan(entry.fileOffset, entry.size);
}

std::span<const uint8_t> CPeResourceReader::Bytes(const ResourceId& type, const ResourceId& name,
                                                  uint16_t language) const {
    const PeResourceEntry* entry = Find(type, name, language);
    // A missing resource and one of zero length look the same here; Find tells them apart.
    return entry ? Data(*entry) : std::span<const uint8_t>();
}

namespace {

// The string at `index` of a 16-string block; false when the block is too short to hold it.
bool StringInBlock(std::span<const uint8_t> block, unsigned index, std::u16string& text) {
    CByteCursor cursor(block);
    // The block has no index table, so each earlier string has to be stepped over by its length.
    for (unsigned i = 0;; ++i) {
        uint16_t length = 0;
        if (!cursor.U16(length)) return false;
        if (i == index) return cursor.Units(length, text);
        if (!cursor.Skip(static_cast<size_t>(length) * 2)) return false;
    }
}

}  // namespace

bool CPeResourceReader::FindString(uint32_t id, std::u16string& text, uint16_t language) const {
    text.clear();
    if (id > 0xFFFF) return false;
    // Blocks hold 16 strings and are numbered from 1: string 100 is in block 7 at index 4. The
    // highest id, 65535, gives block 4096, so the cast loses nothing.
    std::span<const uint8_t> block = Bytes(kResourceString, static_cast<uint16_t>(id / 16 + 1), language);
    if (block.empty() || !StringInBlock(block, id % 16, text)) {
        // Drops anything a failed read may have left, so the text is empty whenever the result is
        // false.
        text.clear();
        return false;
    }
    return !text.empty();
}

std::u16string CPeResourceReader::LoadString(uint32_t id, uint16_t language) const {
    std::u16string text;
    // The result can be ignored, since FindString leaves the text empty on failure.
    FindString(id, text, language);
    return text;
}

std::vector<std::pair<uint32_t, std::u16string>> CPeResourceReader::AllStrings(uint16_t language) const {
    std::vector<std::pair<uint32_t, std::u16string>> out;
    for (const ResourceId& block : Names(kResourceString)) {
        // A named block has no string numbers, and block 0 would wrap below zero in the
        // calculation further down.
        if (block.IsNamed() || block.number == 0) continue;
        std::span<const uint8_t> bytes = Bytes(kResourceString, block, language);
        // A block that lacks the requested language gives no bytes and is passed over.
        for (unsigned i = 0; i < 16 && !bytes.empty(); ++i) {
            std::u16string text;
            if (StringInBlock(bytes, i, text) && !text.empty())
                out.emplace_back((static_cast<uint32_t>(block.number) - 1) * 16 + i, std::move(text));
        }
    }
    return out;
}
