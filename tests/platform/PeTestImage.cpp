/*
 * Lays out a resource tree and wraps it in the smallest set of PE32+ headers the tests need.
 * BuildPeImage groups the input, assigns offsets to all parts in a first pass, fills the section
 * buffer in a second, and finally writes headers that describe it. Both passes must visit types,
 * names and languages in the same order, since offsets are matched up by index alone. StringBlock
 * prepares the payload of a string resource before it is handed in.
 */
#include "PeTestImage.h"

#include <map>

namespace {

void Append16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(v & 0xFF);
    out.push_back(v >> 8);
}

}  // namespace

std::vector<uint8_t> StringBlock(const std::vector<std::u16string>& strings) {
    std::vector<uint8_t> out;
    // Each slot is a length word followed by that many UTF-16 units without a terminator, so an
    // empty slot still takes two bytes. For "", "one", "", "three" that makes 16 * 2 + 8 * 2 = 48
    // bytes. Strings past the sixteenth are dropped.
    for (size_t i = 0; i < 16; ++i) {
        std::u16string text = i < strings.size() ? strings[i] : u"";
        Append16(out, static_cast<uint16_t>(text.size()));
        for (char16_t c : text) Append16(out, c);
    }
    return out;
}

PeTestImage BuildPeImage(const std::vector<TestResource>& resources) {
    PeTestImage image;
    // Group resources: type -> name -> languages, in the order given.
    struct Name {
        uint16_t id;
        std::vector<const TestResource*> languages;
    };
    // Holds pointers into the caller's vector, which are valid during this call; the first
    // resource of a group supplies its type key.
    struct Type {
        const TestResource* first;
        std::vector<Name> names;
    };
    std::vector<Type> types;
    for (const TestResource& r : resources) {
        // Compares with the last group alone, so a type that returns after another one would get a
        // second root entry instead of joining its first.
        if (types.empty() || types.back().first->type != r.type || types.back().first->typeName != r.typeName)
            types.push_back({&r, {}});
        auto& names = types.back().names;
        if (names.empty() || names.back().id != r.name) names.push_back({r.name, {}});
        names.back().languages.push_back(&r);
    }
    // Layout inside the section: root, name dirs, language dirs, type name strings, data entries, data.
    std::vector<uint8_t> rsrc;
    auto dirSize = [](size_t n) { return 16 + 8 * n; };
    // The root takes 16 bytes plus 8 for each type, 40 for three types; the name directories start
    // right behind it.
    uint32_t offset = static_cast<uint32_t>(dirSize(types.size()));
    // nameDirAt has one offset per type, while langDirAt is one flat list over the names of all
    // types.
    std::vector<uint32_t> nameDirAt, langDirAt;
    for (const Type& t : types) {
        nameDirAt.push_back(offset);
        offset += static_cast<uint32_t>(dirSize(t.names.size()));
    }
    for (const Type& t : types)
        for (const Name& n : t.names) {
            langDirAt.push_back(offset);
            offset += static_cast<uint32_t>(dirSize(n.languages.size()));
        }
    std::vector<uint32_t> typeNameAt;
    for (const Type& t : types) {
        // Numbered types get an offset too, though they take up no space, so that typeNameAt stays
        // indexed by type.
        typeNameAt.push_back(offset);
        if (!t.first->typeName.empty()) offset += static_cast<uint32_t>(2 + 2 * t.first->typeName.size());
    }
    // Type names take a multiple of 2 bytes, so the data entries are moved up to a multiple of 4,
    // for example from 234 to 236.
    offset = (offset + 3) & ~3u;
    uint32_t dataEntriesAt = offset;
    offset += static_cast<uint32_t>(16 * resources.size());
    std::vector<uint32_t> dataAt;
    for (const TestResource& r : resources) {
        dataAt.push_back(offset);
        // Payloads are spaced in steps of 8 bytes: 5 bytes take 8 and 11 take 16.
        offset += static_cast<uint32_t>((r.data.size() + 7) & ~size_t{7});
    }
    // Zero filling supplies the padding and the directory and data entry fields that are not
    // written below.
    rsrc.assign(offset, 0);
    // Offsets here count from the section start, unlike those of image.Put16 and image.Put32,
    // which count from the file start.
    auto put16 = [&](size_t at, uint16_t v) {
        rsrc[at] = v & 0xFF;
        rsrc[at + 1] = v >> 8;
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    auto putDir = [&](uint32_t at, uint16_t named, uint16_t numbered) {
        put16(at + 12, named);
        put16(at + 14, numbered);
    };
    // A directory stores separate counts of named and numbered entries, the named ones first.
    // Entries are written in input order, so named types have to come first in the input for the
    // counts to fit.
    size_t named = 0;
    for (const Type& t : types) named += !t.first->typeName.empty();
    putDir(0, static_cast<uint16_t>(named), static_cast<uint16_t>(types.size() - named));
    // These run on across all types and are not reset, because langDirAt and dataAt are flat lists
    // filled in the same order.
    size_t langIndex = 0, resourceIndex = 0;
    for (size_t ti = 0; ti < types.size(); ++ti) {
        const Type& t = types[ti];
        uint32_t entry = static_cast<uint32_t>(16 + 8 * ti);
        if (t.first->typeName.empty()) {
            put32(entry, t.first->type);
        } else {
            // The top bit says that the rest is the offset of a name string and not a number; in
            // the second field of an entry it says the target is another directory.
            put32(entry, 0x80000000u | typeNameAt[ti]);
            put16(typeNameAt[ti], static_cast<uint16_t>(t.first->typeName.size()));
            for (size_t i = 0; i < t.first->typeName.size(); ++i) put16(typeNameAt[ti] + 2 + 2 * i, t.first->typeName[i]);
        }
        put32(entry + 4, 0x80000000u | nameDirAt[ti]);
        putDir(nameDirAt[ti], 0, static_cast<uint16_t>(t.names.size()));
        for (size_t ni = 0; ni < t.names.size(); ++ni, ++langIndex) {
            const Name& n = t.names[ni];
            uint32_t nameEntry = static_cast<uint32_t>(nameDirAt[ti] + 16 + 8 * ni);
            put32(nameEntry, n.id);
            put32(nameEntry + 4, 0x80000000u | langDirAt[langIndex]);
            putDir(langDirAt[langIndex], 0, static_cast<uint16_t>(n.languages.size()));
            for (size_t li = 0; li < n.languages.size(); ++li, ++resourceIndex) {
                const TestResource& r = *n.languages[li];
                uint32_t langEntry = static_cast<uint32_t>(langDirAt[langIndex] + 16 + 8 * li);
                uint32_t dataEntry = static_cast<uint32_t>(dataEntriesAt + 16 * resourceIndex);
                put32(langEntry, r.language);
                // Without the top bit, the target is a data entry.
                put32(langEntry + 4, dataEntry);
                // A data entry holds an address relative to the image base, not an offset in the
                // section: data at 316 (0x13C) becomes 0x113C.
                put32(dataEntry, PeTestImage::kResourceRva + dataAt[resourceIndex]);
                put32(dataEntry + 4, static_cast<uint32_t>(r.data.size()));
                std::copy(r.data.begin(), r.data.end(), rsrc.begin() + dataAt[resourceIndex]);
            }
        }
    }
    // Resources were laid out in the order they were grouped; the grouping keeps the input order.
    image.resourceSize = static_cast<uint32_t>(rsrc.size());
    // Without resources there are no such directories and these offsets fall back to the root.
    image.firstNameDirectory = PeTestImage::kResourceOffset + (nameDirAt.empty() ? 0 : nameDirAt[0]);
    image.firstLanguageDirectory = PeTestImage::kResourceOffset + (langDirAt.empty() ? 0 : langDirAt[0]);
    image.firstDataEntry = PeTestImage::kResourceOffset + dataEntriesAt;

    // Raw data is rounded up to a multiple of 512, so 436 bytes become 512.
    uint32_t rawSize = (image.resourceSize + 0x1FF) & ~0x1FFu;
    image.bytes.assign(PeTestImage::kResourceOffset + rawSize, 0);
    image.bytes[0] = 'M';
    image.bytes[1] = 'Z';
    image.Put32(0x3C, PeTestImage::kPeOffset);
    image.bytes[0x40] = 'P';
    image.bytes[0x41] = 'E';
    image.Put16(0x44, 0x8664);
    image.Put16(0x46, 1);
    // The optional header's size fixes where the section table starts: 0x58 + 0xF0 = 0x148, which
    // must agree with kSectionTable.
    image.Put16(0x54, 0xF0);
    image.Put16(0x56, 0x2022);
    image.Put16(PeTestImage::kOptionalOffset, 0x20B);
    image.Put32(PeTestImage::kOptionalOffset + 108, 16);
    // Directory slots begin at 112 and take 8 bytes each; the resource directory is the third,
    // hence + 16 for its address and + 20 for its size.
    image.Put32(PeTestImage::kOptionalOffset + 112 + 16, PeTestImage::kResourceRva);
    image.Put32(PeTestImage::kOptionalOffset + 112 + 20, image.resourceSize);
    const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    std::copy(name, name + 8, image.bytes.begin() + PeTestImage::kSectionTable);
    // The virtual size is the exact length and the raw size below the padded one.
    image.Put32(PeTestImage::kSectionTable + 8, image.resourceSize);
    image.Put32(PeTestImage::kSectionTable + 12, PeTestImage::kResourceRva);
    image.Put32(PeTestImage::kSectionTable + 16, rawSize);
    image.Put32(PeTestImage::kSectionTable + 20, PeTestImage::kResourceOffset);
    std::copy(rsrc.begin(), rsrc.end(), image.bytes.begin() + PeTestImage::kResourceOffset);
    return image;
}
