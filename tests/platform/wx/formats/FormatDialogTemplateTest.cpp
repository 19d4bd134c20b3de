#include "FormatFixture.h"
#include "platform/DialogTemplate.h"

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
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
            // The last control may end in padding; everything shorter than its text is damage.
            if (ParseDialogTemplate(cut, t, error)) {
                EXPECT_GE(n + 4, bytes.size()) << n;
            }
        }
    }
    auto bytes = FixtureBytes(kResourceDialog, IDD_FIXTURE);
    bytes[16] = 0xFF, bytes[17] = 0xFF;  // control count
    DialogTemplate t;
    std::string error;
    EXPECT_FALSE(ParseDialogTemplate(bytes, t, error));
    EXPECT_TRUE(t.items.empty());
}

}  // namespace
