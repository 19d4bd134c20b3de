/*
 * Feeds dialog templates from the test library to ParseDialogTemplate and checks the frame, font
 * and controls it gives back. Two tests parse the bytes untouched, one an extended and one a plain
 * template. The other two shorten copies or overwrite 16-bit words in them, and the fixed offsets
 * they write to hold for the extended header layout only.
 */
#include "FormatFixture.h"
#include "platform/DialogTemplate.h"

#include <algorithm>

namespace {

TEST(FormatDialogTemplate, ExtendedTemplateGivesFrameFontAndEveryControl)
{
    auto bytes = FixtureBytes(kResourceDialog, IDD_FIXTURE);
    ASSERT_FALSE(bytes.empty()) << LayerFixture().GetError();
    DialogTemplate t;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate(bytes, t, error)) << error;
    EXPECT_TRUE(t.extended);
    EXPECT_EQ(t.title, u"Fixture");
    EXPECT_EQ(t.cx, 240);
    EXPECT_EQ(t.cy, 200);
    EXPECT_TRUE(t.hasFont);
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.weight, 400);
    EXPECT_EQ(t.typeface, u"MS Shell Dlg");
    ASSERT_EQ(t.items.size(), 25u);

    // Controls are looked up by id, so their order does not matter here, unlike the checks on
    // t.items[10] below and on the item count.
    const struct {
        int id;
        DialogControlKind kind;
    } expected[] = {
        {1, DialogControlKind::Button},          {IDC_EDIT, DialogControlKind::Edit},
        {IDC_LABEL, DialogControlKind::Static},  {IDC_DROPLIST, DialogControlKind::ComboBox},
        {IDC_LIST, DialogControlKind::ListBox},  {IDC_LISTVIEW, DialogControlKind::ListView},
        {IDC_TREE, DialogControlKind::TreeView}, {IDC_TABS, DialogControlKind::TabControl},
        {IDC_DATE, DialogControlKind::DateTimePicker}, {IDC_LINK, DialogControlKind::LinkButton},
        {IDC_IMAGEBUTTON, DialogControlKind::ImageButton}, {IDC_ICON, DialogControlKind::Static},
    };
    for (const auto& e : expected) {
        const DialogTemplateItem* item = t.Find(e.id);
        ASSERT_NE(item, nullptr) << e.id;
        EXPECT_EQ(item->Kind(), e.kind) << e.id;
    }
    const DialogTemplateItem* label = t.Find(IDC_LABEL);
    EXPECT_EQ(label->title.name, u"Label &text");
    EXPECT_EQ(label->x, 7);
    EXPECT_EQ(label->cx, 100);
    EXPECT_EQ(t.items[10].id, -1);  // the unnamed label
    const DialogTemplateItem* icon = t.Find(IDC_ICON);
    EXPECT_TRUE(icon->titleIsNumber);
    EXPECT_EQ(icon->title.number, IDI_FIXTURE);
    EXPECT_TRUE(t.Find(IDC_RADIO_A)->style & ws::kGroup);
    EXPECT_FALSE(t.Find(IDC_RADIO_B)->style & ws::kGroup);
    EXPECT_TRUE(t.Find(IDC_DATE)->style & ws::kDisabled);
}

TEST(FormatDialogTemplate, PlainTemplate)
{
    auto bytes = FixtureBytes(kResourceDialog, IDD_FIXTURE_PLAIN);
    DialogTemplate t;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate(bytes, t, error)) << error;
    EXPECT_FALSE(t.extended);
    EXPECT_TRUE(t.style & ws::kChild);
    EXPECT_EQ(t.typeface, u"MS Sans Serif");
    ASSERT_EQ(t.items.size(), 2u);
    EXPECT_EQ(t.items[0].title.name, u"Plain");
    EXPECT_EQ(t.items[1].id, 1);
}

TEST(FormatDialogTemplate, DamagedTemplatesAreRefused)
{
    for (uint16_t id : {uint16_t(IDD_FIXTURE), uint16_t(IDD_FIXTURE_PLAIN)}) {
        auto bytes = FixtureBytes(kResourceDialog, id);
        DialogTemplate t;
        std::string error;
        // Tries each length from 0 to one byte short of the whole. A cut may still parse only if
        // at most four bytes are missing: of a 100-byte template, 96 to 99 bytes may pass and 95
        // must not.
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
            // The last control may end in padding; everything shorter than its text is damage.
            if (ParseDialogTemplate(cut, t, error)) {
                EXPECT_GE(n + 4, bytes.size()) << n;
            }
        }
    }
    auto bytes = FixtureBytes(kResourceDialog, IDD_FIXTURE);
    // The count is a little-endian word, so this claims 65535 controls where the data holds 25.
    // The parse must fail and also leave no half-read controls in t.items.
    bytes[16] = 0xFF, bytes[17] = 0xFF;  // control count
    DialogTemplate t;
    std::string error;
    EXPECT_FALSE(ParseDialogTemplate(bytes, t, error));
    EXPECT_TRUE(t.items.empty());
}

// Sizes and positions no dialog can have would make windows wider than GDK allows: refused with a reason.
TEST(FormatDialogTemplate, OutOfRangeGeometryIsRefused)
{
    const auto good = FixtureBytes(kResourceDialog, IDD_FIXTURE);
    DialogTemplate t;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate(good, t, error)) << error;
    // The first control's x, y, cx and cy as stored, found by their values.
    ASSERT_FALSE(t.items.empty());
    const DialogTemplateItem& first = t.items[0];
    std::vector<uint8_t> geometry;
    // Builds the eight bytes as the template stores them, low byte first: a cx of 240 becomes F0
    // 00. A negative value goes through uint16_t so that its high byte comes from the plain bit
    // pattern.
    for (int16_t v : {first.x, first.y, first.cx, first.cy}) geometry.push_back(uint8_t(v)), geometry.push_back(uint8_t(uint16_t(v) >> 8));
    // The search starts at byte 26, after the frame's own x, y, cx and cy, so those cannot match
    // by chance. When nothing matches, the offset equals good.size() and the next assertion stops
    // the test.
    const size_t control = size_t(std::search(good.begin() + 26, good.end(), geometry.begin(), geometry.end()) - good.begin());
    ASSERT_LT(control, good.size());
    // Header words of the extended layout: x 18, y 20, cx 22, cy 24; then the control's own.
    const struct {
        // Byte offset of the word to overwrite. Values from 0x8000 up are negative as signed
        // words: 0xE000 is -8192 and 0xFFFF is -1. 0x1001 is 4097.
        size_t at;
        uint16_t value;
    } cases[] = {{22, 0x7FFF}, {24, 0x1001}, {22, 0x8000}, {18, 0x7FFF}, {20, 0xE000},
                 {control + 4, 0x7FFF}, {control + 6, 0xFFFF}, {control, 0x9000}};
    for (const auto& c : cases) {
        // A new copy for each case keeps a single field out of range, so the refusal can be put
        // down to that field.
        auto bytes = good;
        bytes[c.at] = uint8_t(c.value), bytes[c.at + 1] = uint8_t(c.value >> 8);
        EXPECT_FALSE(ParseDialogTemplate(bytes, t, error)) << c.at << " " << c.value;
        EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    }
}

}  // namespace
