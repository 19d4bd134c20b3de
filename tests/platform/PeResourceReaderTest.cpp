/*
 * Checks how CPeResourceReader lists, finds and rejects resources, using images that BuildPeImage
 * puts together in memory. SampleResources supplies the same five resources to several tests. A
 * test opens the bytes with OpenBytes and then queries the reader, or first overwrites header and
 * directory fields through Put16 and Put32 at the offsets PeTestImage exposes. Where opening must
 * fail, the tests want both a false result and a non-empty GetError, so a silent failure counts as
 * a defect too.
 */
#include "platform/PeResourceReader.h"

#include "PeTestImage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// BuildPeImage writes entries in this order, so equal types and names must stay adjacent and the
// named type must come before the numbered ones. String block b holds the ids from (b - 1) * 16
// on: block 1 covers 0 to 15 and block 8 covers 112 to 127.
std::vector<TestResource> SampleResources() {
    return {
        {0, u"TEXT", 768, 1031, Bytes("Hallo")},
        {0, u"TEXT", 768, 1033, Bytes("Hello")},
        {kResourceString, u"", 1, 1033, StringBlock({u"", u"one", u"", u"three"})},
        {kResourceString, u"", 8, 1033, StringBlock({u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"last"})},
        {kResourceManifest, u"", 2, 1033, Bytes("<assembly/>")},
    };
}

TEST(PeResourceReader, FindsResourcesByTypeNameAndLanguage) {
    CPeResourceReader reader;
    ASSERT_TRUE(reader.OpenBytes(BuildPeImage(SampleResources()).bytes)) << reader.GetError();
    EXPECT_EQ(reader.Entries().size(), 5u);
    // Five resources fall into three types: the two TEXT languages share one type and name, and
    // the two string blocks share one type.
    ASSERT_EQ(reader.Types().size(), 3u);
    EXPECT_EQ(reader.Types()[0], ResourceId(u"text"));  // names compare without regard to case
    EXPECT_EQ(reader.Languages(u"TEXT", 768), (std::vector<uint16_t>{1031, 1033}));

    auto text = [](std::span<const uint8_t> b) { return std::string(b.begin(), b.end()); };
    EXPECT_EQ(text(reader.Bytes(u"TEXT", 768, 1033)), "Hello");
    EXPECT_EQ(text(reader.Bytes(u"TEXT", 768)), "Hallo");  // any language: the first there is
    // Asking for a language that is absent gives an empty span; there is no fallback to 1031 or
    // 1033 as there is when no language is given.
    EXPECT_TRUE(reader.Bytes(u"TEXT", 768, 1036).empty());
    EXPECT_TRUE(reader.Bytes(u"TEXT", 769).empty());
    // The builder pads this payload to 16 bytes, but the entry must report the true 11.
    EXPECT_EQ(reader.Find(kResourceManifest, 2)->size, 11u);
}

TEST(PeResourceReader, MissingStringsLoadAsEmptyText) {
    CPeResourceReader reader;
    ASSERT_TRUE(reader.OpenBytes(BuildPeImage(SampleResources()).bytes)) << reader.GetError();
    std::u16string text;
    EXPECT_EQ(reader.LoadString(1), u"one");
    EXPECT_EQ(reader.LoadString(3), u"three");
    // 127 / 16 + 1 = 8 selects the block and 127 % 16 = 15 the slot, the last string of block 8.
    EXPECT_EQ(reader.LoadString(127), u"last");
    EXPECT_EQ(reader.LoadString(0), u"");       // empty slot
    EXPECT_EQ(reader.LoadString(16), u"");      // block missing
    EXPECT_EQ(reader.LoadString(70000), u"");   // beyond any block
    // LoadString cannot tell an empty slot from a missing block, while FindString reports either
    // as not found. Slot 2 exists in block 1 but has length zero.
    EXPECT_FALSE(reader.FindString(2, text));
    EXPECT_TRUE(reader.FindString(1, text, 1033));
    EXPECT_FALSE(reader.FindString(1, text, 1031));
    auto all = reader.AllStrings();
    // Just the non-empty slots are listed, with their ids: 1, 3 and 127, not the 32 slots of the
    // two blocks.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].first, 127u);
}

TEST(PeResourceReader, MissingFileAndFileWithoutResources) {
    CPeResourceReader reader;
    EXPECT_FALSE(reader.Open("/nonexistent/cofrixXXX.dll"));
    EXPECT_FALSE(reader.GetError().empty());
    // A reader whose Open failed must still answer queries, with empty text.
    EXPECT_EQ(reader.LoadString(1), u"");
    // The same reader is opened again after its failure. This image still has a resource section,
    // holding a bare 16-byte root directory without entries, and that is no error.
    ASSERT_TRUE(reader.OpenBytes(BuildPeImage({}).bytes)) << reader.GetError();
    EXPECT_TRUE(reader.Entries().empty());
}

TEST(PeResourceReader, EveryTruncationIsAnError) {
    std::vector<uint8_t> full = BuildPeImage(SampleResources()).bytes;
    // The image is 1024 bytes: 512 of headers and 436 of resources rounded up to 512. Cuts inside
    // the zero padding must fail as well, because the section header still claims all 512 raw
    // bytes.
    for (size_t size = 0; size < full.size(); ++size) {
        CPeResourceReader reader;
        std::vector<uint8_t> cut(full.begin(), full.begin() + size);
        EXPECT_FALSE(reader.OpenBytes(cut)) << "size " << size;
        EXPECT_FALSE(reader.GetError().empty());
    }
}

TEST(PeResourceReader, HostileHeadersAndDirectoriesGiveErrors) {
    const PeTestImage base = BuildPeImage(SampleResources());
    using Edit = std::function<void(PeTestImage&)>;
    // Both are file offsets. A directory has a 16-byte header, so root + 16 is the name field of
    // the first type entry and root + 16 + 4 its target, where the top bit marks a subdirectory.
    // In the section header, +16 is the raw size and +20 the raw data's file offset.
    constexpr uint32_t root = PeTestImage::kResourceOffset;
    constexpr uint32_t section = PeTestImage::kSectionTable;
    struct Case {
        const char* what;
        Edit edit;
    } cases[] = {
        {"no MZ", [](PeTestImage& i) { i.bytes[0] = 'X'; }},
        {"PE header far beyond the end", [](PeTestImage& i) { i.Put32(0x3C, 0xFFFFFFF0u); }},
        {"PE header at the last bytes", [](PeTestImage& i) { i.Put32(0x3C, static_cast<uint32_t>(i.bytes.size() - 2)); }},
        {"no PE signature", [](PeTestImage& i) { i.bytes[0x41] = 'X'; }},
        {"unknown optional header", [](PeTestImage& i) { i.Put16(PeTestImage::kOptionalOffset, 0x30B); }},
        {"optional header too small", [](PeTestImage& i) { i.Put16(0x54, 16); }},
        {"optional header beyond the file", [](PeTestImage& i) { i.Put16(0x54, 0xFFFF); }},
        {"too many sections", [](PeTestImage& i) { i.Put16(0x46, 0xFFFF); }},
        {"section data beyond the file", [](PeTestImage& i) { i.Put32(section + 20, 0xFFFFFF00u); }},
        {"huge section size", [](PeTestImage& i) { i.Put32(section + 16, 0xFFFFFFFFu); }},
        {"resource directory outside every section", [](PeTestImage& i) { i.Put32(PeTestImage::kOptionalOffset + 128, 0x90000000u); }},
        {"huge entry count", [](PeTestImage& i) { i.Put16(root + 14, 0xFFFF); }},
        {"type entry points to the root", [](PeTestImage& i) { i.Put32(root + 16 + 4, 0x80000000u); }},
        {"name directory points to itself",
         [](PeTestImage& i) { i.Put32(i.firstNameDirectory + 16 + 4, 0x80000000u | (i.firstNameDirectory - PeTestImage::kResourceOffset)); }},
        {"type directory offset beyond the section", [](PeTestImage& i) { i.Put32(root + 16 + 4, 0xFFFFFFF0u); }},
        {"type name offset beyond the section", [](PeTestImage& i) { i.Put32(root + 16, 0xFFFFFFF0u); }},
        {"type name longer than the section", [](PeTestImage& i) {
             // The low 16 bits of the name field are enough: the string lies 224 bytes into the
             // section, and leaving out the upper bytes drops the top-bit flag. The word at that
             // place is the string's length.
             uint32_t at = root + (i.bytes[root + 16] | (i.bytes[root + 17] << 8));
             i.Put16(at, 0xFFFF);
         }},
        {"type without a directory", [](PeTestImage& i) { i.Put32(root + 16 + 4, 0x00000010u); }},
        {"language that is a name", [](PeTestImage& i) { i.Put32(i.firstLanguageDirectory + 16, 0x80000000u); }},
        {"data entry beyond the section", [](PeTestImage& i) { i.Put32(i.firstLanguageDirectory + 16 + 4, 0x7FFFFFF0u); }},
        {"data beyond the file", [](PeTestImage& i) { i.Put32(i.firstDataEntry, 0x7FFFFFF0u); }},
        {"data before the section", [](PeTestImage& i) { i.Put32(i.firstDataEntry, 0x10u); }},
        {"huge data size", [](PeTestImage& i) { i.Put32(i.firstDataEntry + 4, 0xFFFFFFFFu); }},
        {"data running past the section", [](PeTestImage& i) { i.Put32(i.firstDataEntry + 4, i.resourceSize); }},
    };
    for (const Case& c : cases) {
        // Each case edits its own copy, so damage from one case never reaches the next.
        PeTestImage image = base;
        c.edit(image);
        CPeResourceReader reader;
        EXPECT_FALSE(reader.OpenBytes(image.bytes)) << c.what;
        EXPECT_FALSE(reader.GetError().empty()) << c.what;
        // Entries collected before the damage was met must not remain visible after a failure.
        EXPECT_TRUE(reader.Entries().empty()) << c.what;
    }
}

TEST(PeResourceReader, SharedDirectoriesCannotBlowUpTheWalk) {
    // One type directory whose 65535 entries all point at one name directory with 65535 entries,
    // all pointing at the same language directory: 4 * 10^9 leaves if walked naively.
    PeTestImage image = BuildPeImage({{kResourceString, u"", 1, 1033, StringBlock({u"x"})}});
    const uint32_t count = 0xFFFF;
    // 16 + 8 * 65535 = 524296 bytes for each big directory. Behind the two come a language
    // directory with one entry (16 + 8) and one data entry (16).
    const uint32_t dirBytes = 16 + 8 * count;
    std::vector<uint8_t> rsrc(2 * dirBytes + 16 + 8 + 16, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b) rsrc[at + b] = (v >> (8 * b)) & 0xFF;
    };
    auto dir = [&](uint32_t at, uint32_t target) {
        rsrc[at + 14] = count & 0xFF;
        rsrc[at + 15] = count >> 8;
        for (uint32_t e = 0; e < count; ++e) {
            // Ids run from 1 to 65535 without repeats, so the entries are distinct although they
            // share one target.
            put32(at + 16 + 8 * e, e + 1);
            put32(at + 16 + 8 * e + 4, 0x80000000u | target);
        }
    };
    dir(0, dirBytes);
    dir(dirBytes, 2 * dirBytes);
    rsrc[2 * dirBytes + 14] = 1;
    // The top bit is clear, so this entry is a leaf leading to the data entry right behind it.
    // That one points at the section start with size 0, which is within range, so the refusal has
    // to come from the number of entries walked.
    put32(2 * dirBytes + 16 + 4, 2 * dirBytes + 24);
    put32(2 * dirBytes + 24, PeTestImage::kResourceRva);
    image.bytes.resize(PeTestImage::kResourceOffset);
    image.bytes.insert(image.bytes.end(), rsrc.begin(), rsrc.end());
    // The directory size, virtual size and raw size must all grow with the replaced section, or
    // the new directories would lie outside it and the open would fail for another reason.
    image.Put32(PeTestImage::kOptionalOffset + 132, static_cast<uint32_t>(rsrc.size()));
    image.Put32(PeTestImage::kSectionTable + 8, static_cast<uint32_t>(rsrc.size()));
    image.Put32(PeTestImage::kSectionTable + 16, static_cast<uint32_t>(rsrc.size()));
    CPeResourceReader reader;
    EXPECT_FALSE(reader.OpenBytes(image.bytes));
    EXPECT_FALSE(reader.GetError().empty());
}

TEST(PeResourceReader, OversizedDirectorySizeIsClampedToTheSection) {
    PeTestImage image = BuildPeImage(SampleResources());
    // Unlike a raw section size beyond the file, which is an error, an excessive size in the data
    // directory is tolerated and lookups still work.
    image.Put32(PeTestImage::kOptionalOffset + 132, 0xFFFFFFFFu);
    CPeResourceReader reader;
    ASSERT_TRUE(reader.OpenBytes(image.bytes)) << reader.GetError();
    EXPECT_EQ(reader.LoadString(3), u"three");
}

}  // namespace
