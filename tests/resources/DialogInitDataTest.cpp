// The dialog initialisation data (type 240) and the empty dialog layout records of both libraries: records
// that end exactly where their lengths say, combo lists in order, the tagged properties of the link and
// image buttons, and the same usable lists in German as in English.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/resources/DialogLibraryTest.h"

namespace {

using dlgtest::kLibraries;

// The message of a record decides the form of its data: kAddString carries one zero-terminated
// combo item, kInitControl a run of tagged properties. RecordsFitTheirControls fails on any third
// value.
constexpr uint16_t kAddString = 0x0403, kInitControl = 0x037C;

struct Record {
    uint16_t control;
    uint16_t message;
    // The bytes exactly as stored, so a combo item still has its closing zero here; ComboItems
    // takes it off.
    std::string data;
};

// Every record checked against the bytes left; false when a length runs past the end or the closing zero
// is missing or followed by anything but padding.
bool ReadRecords(std::span<const uint8_t> bytes, std::vector<Record>& out)
{
    // Stays at or below bytes.size() throughout, so the subtractions from the size below cannot
    // wrap.
    size_t at = 0;
    // Reads low byte first and checks nothing itself; each call needs its two bytes to have been
    // tested against the size beforehand.
    auto word = [&](size_t offset) { return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8); };
    while (true) {
        // Room for a control number or the closing zero. Empty input fails here, and so does data
        // that stops right after its last record.
        if (bytes.size() - at < 2) return false;
        const uint16_t control = word(at);
        if (control == 0) {
            at += 2;
            // At most three zero bytes may follow the closing word. If it ends at offset 30, a
            // total size of 32 passes with two bytes of padding, while 34 fails.
            return std::all_of(bytes.begin() + at, bytes.end(), [](uint8_t b) { return b == 0; }) &&
                   bytes.size() - at < 4;
        }
        // The header is eight bytes: control, message and a 32-bit length. The position has not
        // moved past the control number yet.
        if (bytes.size() - at < 8) return false;
        // The high word is widened before the shift so that it cannot reach the sign bit of an
        // int. Words 0x0005 and 0x0001 give a length of 65541.
        const uint32_t length = word(at + 4) | static_cast<uint32_t>(word(at + 6)) << 16;
        at += 8;
        // Compares with the bytes left instead of adding to the position, so a huge length cannot
        // wrap round and pass.
        if (length > bytes.size() - at) return false;
        // The position is already past the header, so the message sits six bytes back: for a
        // record at 0 the position is 8 and the message is read at 2.
        out.push_back({control, word(at - 6), std::string(bytes.begin() + at, bytes.begin() + at + length)});
        at += length;
    }
}

// Failures are only recorded, since a function that returns a value cannot use the ASSERT macros.
// Callers may therefore get an empty or cut-off list and must check its size before indexing.
std::vector<Record> Records(const CPeResourceReader& reader, uint16_t dialog, uint16_t language)
{
    std::vector<Record> records;
    const auto bytes = reader.Bytes(kResourceDialogInit, dialog, language);
    EXPECT_FALSE(bytes.empty()) << "no initialisation data for dialog " << dialog;
    EXPECT_TRUE(ReadRecords(bytes, records)) << "damaged initialisation data for dialog " << dialog;
    return records;
}

// Items come out in record order, which the list comparisons below rely on. The last byte is
// dropped unseen; that it is the only zero is checked in RecordsFitTheirControls.
std::vector<std::string> ComboItems(const std::vector<Record>& records, uint16_t control)
{
    std::vector<std::string> items;
    for (const auto& r : records)
        if (r.control == control && r.message == kAddString) items.push_back(r.data.substr(0, r.data.size() - 1));
    return items;
}

// "<Tag>value</Tag>..." in order; an empty result for text that is not a clean sequence of tags.
std::vector<std::pair<std::string, std::string>> Tags(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> tags;
    // Each pass moves behind a complete end tag, so the loop always advances and can only finish
    // at the exact end of the text.
    for (size_t at = 0; at < text.size();) {
        const size_t close = text.find('>', at);
        // One stray character between two tags discards everything gathered so far, so callers
        // never see a partial list.
        if (text[at] != '<' || close == std::string::npos) return {};
        const std::string name = text.substr(at + 1, close - at - 1);
        const std::string end = "</" + name + ">";
        // Takes the first matching end tag, so a value may hold other angle brackets but not its
        // own end tag. In "<A>x</A>" the name closes at 2, the end tag starts at 4, the value is
        // "x" and the position becomes 8.
        const size_t stop = text.find(end, close + 1);
        if (name.empty() || stop == std::string::npos) return {};
        tags.emplace_back(name, text.substr(close + 1, stop - close - 1));
        at = stop + end.size();
    }
    return tags;
}

// Compared as a whole with what the library holds, so a dialog that gains or loses initialisation
// data must be changed here too.
const std::set<uint16_t> kDialogsWithData = {100, 132, 139, 350, 353, 390};

// The parameter is an index into kLibraries, so each TEST_P runs once per library.
class DialogInitDataTest : public ::testing::TestWithParam<int> {
protected:
    const dlgtest::Library& Lib() const { return kLibraries[GetParam()]; }
    const CPeResourceReader& Reader() const { return dlgtest::OpenLibrary(Lib()); }
};

// Each record belongs to a control of its dialog that takes that message, and its data has the right form.
TEST_P(DialogInitDataTest, RecordsFitTheirControls)
{
    ASSERT_TRUE(Reader().IsOpen()) << Reader().GetError();
    std::set<uint16_t> carried;
    for (const auto& name : Reader().Names(kResourceDialogInit)) carried.insert(name.number);
    // Not fatal: the loop below goes by the expected set, so the dialogs are still checked when
    // the sets differ.
    EXPECT_EQ(carried, kDialogsWithData);
    for (const uint16_t id : kDialogsWithData) {
        const auto dialog = dlgtest::LoadDialog(Reader(), id, Lib().language);
        ASSERT_TRUE(dialog) << id;
        for (const auto& r : Records(Reader(), id, Lib().language)) {
            SCOPED_TRACE("dialog " + std::to_string(id) + " control " + std::to_string(r.control));
            // Control ids are signed and record numbers are not, so a control with id -1 can never
            // be picked here.
            const auto c = std::find_if(dialog->controls.begin(), dialog->controls.end(),
                                        [&](const auto& c) { return c.id == r.control; });
            ASSERT_NE(c, dialog->controls.end());
            if (r.message == kAddString) {
                EXPECT_EQ(c->classOrdinal, 0x85);
                // One character and the zero at least, so an empty item fails. It also keeps the
                // size minus one below from wrapping.
                ASSERT_GE(r.data.size(), 2u);
                // The first zero must be the last byte, which rules out both a missing zero and an
                // early one.
                EXPECT_EQ(r.data.find('\0'), r.data.size() - 1) << "item not closed by exactly one zero";
            } else {
                ASSERT_EQ(r.message, kInitControl);
                EXPECT_TRUE(c->className == "MFCLINK" || c->className == "MFCBUTTON") << c->className;
                // Unlike combo items, property text is stored without a closing zero.
                EXPECT_EQ(r.data.find('\0'), std::string::npos);
                EXPECT_FALSE(Tags(r.data).empty()) << r.data;
            }
        }
    }
}

// Lists that hold values the program stores or parses are the same in every language.
TEST_P(DialogInitDataTest, ValueListsAreTheSameInEveryLanguage)
{
    ASSERT_TRUE(Reader().IsOpen()) << Reader().GetError();
    const auto options = Records(Reader(), 350, Lib().language);
    // Whole vectors are compared, so spelling, order and count all matter, and the same literals
    // serve both libraries.
    EXPECT_EQ(ComboItems(options, 1043),
              (std::vector<std::string>{"English", "Chinese_Simple", "Chinese_Traditional", "Russian", "French",
                                        "Germany", "Spanish", "Japanese", "Korean", "Vietnamese"}));
    EXPECT_EQ(ComboItems(options, 1027),
              (std::vector<std::string>{"4 GB", "8 GB", "12 GB", "16 GB", "20 GB", "24 GB", "28 GB", "32 GB",
                                        "36 GB", "40 GB", "44 GB", "48 GB", "52 GB"}));
    EXPECT_EQ(ComboItems(Records(Reader(), 353, Lib().language), 1027),
              (std::vector<std::string>{"4 GB", "8 GB", "16 GB", "32 GB", "64 GB", "128 GB", "256 GB", "512 GB",
                                        "1 TB", "2 TB", "4 TB"}));
}

TEST(DialogInitDataLanguages, PictureListsInBothLanguages)
{
    const auto& english = dlgtest::OpenLibrary(kLibraries[0]);
    const auto& german = dlgtest::OpenLibrary(kLibraries[1]);
    ASSERT_TRUE(english.IsOpen() && german.IsOpen());
    const auto rotate = Records(english, 132, 1033);
    EXPECT_EQ(ComboItems(rotate, 1019),
              (std::vector<std::string>{"Nearest neighbour", "Bilinear", "Bicubic (hard)", "Bicubic 2 (soft)",
                                        "BSpline (blur)", "Lanzcos (sharp)", "Hermite"}));
    EXPECT_EQ(ComboItems(rotate, 1020),
              (std::vector<std::string>{"Background (or [0,0] color)", "Background (or Black)",
                                        "Background (or White)", "Wrap", "Repeat", "Mirror", "Transparent"}));
    // The control number is the same as in dialog 132 but the list is not: index 2 is "Bicubic
    // (hard)" there and "Bilinear 2 (pixel center)" here.
    EXPECT_EQ(ComboItems(Records(english, 139, 1033), 1019),
              (std::vector<std::string>{"Nearest neighbour", "Bilinear (pixel corner)", "Bilinear 2 (pixel center)",
                                        "Bicubic (hard)", "Bicubic 2 (soft)", "BSpline (blur)", "Lanzcos (sharp)",
                                        "Hermite"}));
    // German gets the same lists, translated; the selected index is what the dialogs read.
    struct List { uint16_t dialog, control; };
    for (const List list : {List{132, 1019}, List{132, 1020}, List{139, 1019}}) {
        const auto en = ComboItems(Records(english, list.dialog, 1033), list.control);
        const auto de = ComboItems(Records(german, list.dialog, 1031), list.control);
        ASSERT_EQ(de.size(), en.size()) << list.dialog << "/" << list.control;
        // The lists must differ somewhere, so single items may read the same in both languages.
        EXPECT_NE(de, en);
    }
    // 8-bit texts are Windows-1252, as the class library hands them to the combo box.
    EXPECT_EQ(ComboItems(Records(german, 132, 1031), 1019).front(), "N\xE4" "chster Nachbar");
}

TEST(DialogInitDataLanguages, LinkAndImageButtonProperties)
{
    const auto& english = dlgtest::OpenLibrary(kLibraries[0]);
    const auto& german = dlgtest::OpenLibrary(kLibraries[1]);
    ASSERT_TRUE(english.IsOpen() && german.IsOpen());
    for (const auto& lib : kLibraries) {
        const auto records = Records(dlgtest::OpenLibrary(lib), 100, lib.language);
        // Fatal, because the first record is indexed right after; the link is the only control of
        // dialog 100 with data.
        ASSERT_EQ(records.size(), 1u);
        const auto tags = Tags(records[0].data);
        ASSERT_EQ(tags.size(), 4u);
        EXPECT_EQ(tags[0].first, "MFCLink_Url");
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(tags[0].second.rfind("https://", 0), 0u) << lib.code << " link without an address";
        EXPECT_EQ(tags[1].first, "MFCLink_UrlPrefix");
        EXPECT_EQ(tags[2], (std::pair<std::string, std::string>{"MFCLink_Tooltip", tags[0].second}));
        EXPECT_EQ(tags[3], (std::pair<std::string, std::string>{"MFCLink_FullTextTooltip", "FALSE"}));
    }

    // Button and picture number in record order; the loop below pairs them with the records by
    // index.
    const std::vector<std::pair<uint16_t, std::string>> images = {
        {1051, "393"}, {1052, "394"}, {1053, "395"}, {1054, "396"}, {1055, "397"},
        {1056, "398"}, {1083, "593"}, {1084, "595"}, {1085, "596"}};
    // The exact tag sequence. The fixed indexes below depend on it: 0 is the style, 2 the tooltip,
    // 5 the image type and 6 the image number.
    const std::vector<std::string> order = {
        "MFCButton_Style", "MFCButton_Autosize", "MFCButton_Tooltip", "MFCButton_FullTextTool",
        "MFCButton_CursorType", "MFCButton_ImageType", "MFCButton_ImageID", "MFCButton_Image",
        "MFCButton_ImageOnTop", "MFCButton_ImageOnRight"};
    const auto en = Records(english, 390, 1033);
    const auto de = Records(german, 390, 1031);
    ASSERT_EQ(en.size(), images.size());
    ASSERT_EQ(de.size(), images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE("button " + std::to_string(images[i].first));
        EXPECT_EQ(en[i].control, images[i].first);
        EXPECT_EQ(de[i].control, images[i].first);
        const auto te = Tags(en[i].data), td = Tags(de[i].data);
        ASSERT_EQ(te.size(), order.size());
        ASSERT_EQ(td.size(), order.size());
        for (size_t t = 0; t < order.size(); ++t) {
            EXPECT_EQ(te[t].first, order[t]);
            EXPECT_EQ(td[t].first, order[t]);
            // Both libraries show the same pictures; only the tooltip is a text.
            if (order[t] != "MFCButton_Tooltip") {
                EXPECT_EQ(td[t].second, te[t].second) << order[t];
            }
        }
        EXPECT_EQ(te[0].second, "6");
        EXPECT_EQ(te[5].second, "10");
        EXPECT_EQ(te[6].second, images[i].second);
        const std::string& tipEn = te[2].second;
        const std::string& tipDe = td[2].second;
        EXPECT_TRUE(std::all_of(tipEn.begin(), tipEn.end(), [](char ch) { return (ch & 0x80) == 0; })) << tipEn;
        // A button has a tooltip in both languages or in neither; only existing ones have to
        // differ.
        EXPECT_EQ(tipDe.empty(), tipEn.empty());
        if (!tipEn.empty()) {
            EXPECT_NE(tipDe, tipEn);
        }
    }
}

// The layout records carry nothing: one 16-bit zero each, named after a dialog the library has.
TEST_P(DialogInitDataTest, LayoutRecordsAreEmpty)
{
    ASSERT_TRUE(Reader().IsOpen()) << Reader().GetError();
    const ResourceId type(u"AFX_DIALOG_LAYOUT");
    const auto names = Reader().Names(type);
    EXPECT_EQ(names.size(), 19u);
    for (const auto& name : names) {
        const auto bytes = Reader().Bytes(type, name, Lib().language);
        // Copied into a vector because spans have no comparison of their own. A missing record
        // gives an empty vector and fails as well.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), (std::vector<uint8_t>{0, 0})) << name.ToString();
        EXPECT_TRUE(dlgtest::LoadDialog(Reader(), name.number, Lib().language)) << name.ToString();
    }
}

// The library code becomes the suffix of the test name, so a failure shows ENU or DEU instead of
// an index.
INSTANTIATE_TEST_SUITE_P(Libraries, DialogInitDataTest, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(kLibraries[info.param].code); });

}  // namespace
