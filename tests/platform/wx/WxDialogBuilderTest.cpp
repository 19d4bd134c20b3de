/*
 * Builds two dialog templates with CResourceDialog and compares the live wx controls with what the
 * templates ask for: class and id, style flags, initial contents, position and size. A fixture
 * templated on the template number makes a new modeless dialog before each test and destroys it
 * afterwards, so a test may change its controls without affecting the next. The expected pixels
 * come from the dialog's own parsed template, converted with the units of its font. The last test
 * works without the fixture, because it needs a creation that fails.
 */
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "WxTestSupport.h"
#include "platform/wx/DateCtrl.h"
#include "platform/wx/GtkCompact.h"

namespace {

// One template of the test library, built as a modeless dialog.
template <int TemplateId>
class WxBuiltDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the dialog is created, since the template is looked up in the library
        // this selects.
        UseLayerFixture();
        dialog = new CResourceDialog(TemplateId);
        // A fatal failure here makes googletest skip the test body but still run TearDown, so the
        // tests use the dialog without checking it.
        ASSERT_TRUE(dialog->CreateModeless()) << dialog->GetLoadError();
    }
    void TearDown() override
    {
        // Destroy, not delete: wx puts off deleting a top-level window until its pending events
        // are handled, which is also why the dialog lives on the heap.
        if (dialog) dialog->Destroy();
    }
    CResourceDialog* dialog = nullptr;
};

using WxDialogBuilder = WxBuiltDialog<IDD_FIXTURE>;
using WxDialogRows = WxBuiltDialog<IDD_FIXTURE_ROWS>;

TEST_F(WxDialogBuilder, EveryControlHasItsClassAndId)
{
    const struct {
        int id;
        wxClassInfo* expected;
    } cases[] = {
        {1, wxCLASSINFO(wxButton)},           {2, wxCLASSINFO(wxButton)},
        {IDC_LABEL, wxCLASSINFO(wxStaticText)}, {IDC_EDIT, wxCLASSINFO(wxTextCtrl)},
        {IDC_PASSWORD, wxCLASSINFO(wxTextCtrl)}, {IDC_CHECK, wxCLASSINFO(wxCheckBox)},
        {IDC_RADIO_A, wxCLASSINFO(wxRadioButton)}, {IDC_GROUP, wxCLASSINFO(wxStaticBox)},
        {IDC_DROPLIST, wxCLASSINFO(wxChoice)},  {IDC_COMBO, wxCLASSINFO(wxComboBox)},
        {IDC_LIST, wxCLASSINFO(wxListBox)},     {IDC_LISTVIEW, wxCLASSINFO(wxListCtrl)},
        {IDC_TREE, wxCLASSINFO(wxTreeCtrl)},    {IDC_TABS, wxCLASSINFO(wxNotebook)},
        {IDC_DATE, wxCLASSINFO(CDateCtrl)}, {IDC_LINK, wxCLASSINFO(wxHyperlinkCtrl)},
        {IDC_IMAGEBUTTON, wxCLASSINFO(wxButton)}, {IDC_ICON, wxCLASSINFO(wxStaticBitmap)},
    };
    for (const auto& c : cases) {
        wxWindow* control = dialog->GetDlgItem(c.id);
        // Stops at a missing control, because the next line dereferences it.
        ASSERT_NE(control, nullptr) << c.id;
        // IsKindOf accepts derived classes too, so a control may be a subclass of the class
        // listed.
        EXPECT_TRUE(control->IsKindOf(c.expected)) << c.id << " is " << control->GetClassInfo()->GetClassName();
    }
    EXPECT_EQ(dialog->GetTitle(), "Fixture");
    EXPECT_TRUE(dialog->GetDlgItem(IDC_PASSWORD)->HasFlag(wxTE_PASSWORD));
    EXPECT_TRUE(dialog->GetDlgItem(IDC_MULTILINE)->HasFlag(wxTE_MULTILINE));
    EXPECT_FALSE(dialog->GetDlgItem(IDC_DATE)->IsEnabled());
    // GetLabelText returns the label without access key marks.
    EXPECT_EQ(static_cast<wxStaticText*>(dialog->GetDlgItem(IDC_LABEL))->GetLabelText(), "Label text");
    EXPECT_EQ(dialog->GetDefaultId(), 1);
}

TEST_F(WxDialogBuilder, RadioGroupsStartWhereTheTemplateSays)
{
    // Only the first button of a group carries wxRB_GROUP, so the four buttons form two groups: A
    // with B, and C with D.
    const struct {
        int id;
        bool starts;
    } cases[] = {{IDC_RADIO_A, true}, {IDC_RADIO_B, false}, {IDC_RADIO_C, true}, {IDC_RADIO_D, false}};
    for (const auto& c : cases) EXPECT_EQ(dialog->GetDlgItem(c.id)->HasFlag(wxRB_GROUP), c.starts) << c.id;

    CDataExchange load(dialog, false);
    // The values are positions within a group: 1 checks B, the second of its group, and 0 checks
    // C. Were the four one group, checking C would clear B and the first value would not come back
    // as 1.
    int second = 1, first = 0;
    DDX_Radio(load, IDC_RADIO_A, second);
    DDX_Radio(load, IDC_RADIO_C, first);
    CDataExchange save(dialog, true);
    // Starts at -1, which matches neither expected value, so a read that stores nothing fails the
    // test.
    int a = -1, c = -1;
    DDX_Radio(save, IDC_RADIO_A, a);
    DDX_Radio(save, IDC_RADIO_C, c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 0);
}

TEST_F(WxDialogBuilder, InitialisationDataFillsListsAndProperties)
{
    // The static casts here verify nothing; EveryControlHasItsClassAndId is what checks these
    // classes.
    auto* droplist = static_cast<wxChoice*>(dialog->GetDlgItem(IDC_DROPLIST));
    ASSERT_EQ(droplist->GetCount(), 2u);
    EXPECT_EQ(droplist->GetString(0), "One");
    auto* combo = static_cast<wxComboBox*>(dialog->GetDlgItem(IDC_COMBO));
    ASSERT_EQ(combo->GetCount(), 2u);
    EXPECT_EQ(combo->GetString(0), wxString::FromUTF8("Grüße"));  // sorted, decoded from UTF-8
    auto* link = static_cast<wxHyperlinkCtrl*>(dialog->GetDlgItem(IDC_LINK));
    EXPECT_EQ(link->GetURL(), "https://example.org/");
    EXPECT_EQ(link->GetToolTipText(), "A site");
    auto* imageButton = static_cast<wxButton*>(dialog->GetDlgItem(IDC_IMAGEBUTTON));
    EXPECT_TRUE(imageButton->GetBitmap().IsOk());
    EXPECT_EQ(imageButton->GetToolTipText(), "Up");
    EXPECT_TRUE(static_cast<wxStaticBitmap*>(dialog->GetDlgItem(IDC_ICON))->GetBitmap().IsOk());
}

TEST_F(WxDialogBuilder, PlacesControlsInDialogUnitsOfTheTemplateFont)
{
    const DialogTemplate& t = dialog->GetResource().dialogTemplate;
    CDialogUnits units(dialog, DialogFont(t));
    // The expected sizes below use these same units, so a wrong base could agree with itself.
    // These bounds are an independent check on it.
    EXPECT_GT(units.BaseX(), 3);
    EXPECT_GT(units.BaseY(), 8);
    EXPECT_EQ(dialog->GetClientSize(), wxSize(units.X(240), units.Y(200)));
    for (int id : {IDC_LABEL, IDC_EDIT, IDC_CHECK, IDC_LIST, IDC_TREE}) {
        const DialogTemplateItem* item = t.Find(id);
        wxWindow* control = dialog->GetDlgItem(id);
        EXPECT_EQ(control->GetPosition(), wxPoint(units.X(item->x), units.Y(item->y))) << id;
        // The width is the distance between two converted edges, not the converted width, so
        // rounding cannot move the right edge. At 7 pixels per 4 units, rounding down, x 5 and cx
        // 10 give 26 - 8 = 18, while cx alone would give 17.
        EXPECT_EQ(control->GetSize().x, units.X(item->x + item->cx) - units.X(item->x)) << id;
    }
}

TEST_F(WxDialogRows, CombosStayInTheirRowAndShowTheirText)
{
    const struct {
        int combo, nextRow;
    } rows[] = {{IDC_ROW_DROPLIST, IDC_ROW_EDIT}, {IDC_ROW_COMBO, IDC_ROW_LABEL}};
    for (const auto& row : rows) {
        wxWindow* combo = dialog->GetDlgItem(row.combo);
        wxRect r = combo->GetRect();
        // The sum is the first pixel below the combo, so touching is allowed: y 20 with height 24
        // permits a next row at 44.
        EXPECT_LE(r.y + r.height, dialog->GetDlgItem(row.nextRow)->GetPosition().y) << row.combo;
        // Guards the opposite mistake, a combo squeezed into its row until its text is cut off.
        EXPECT_GE(r.height, CompactMinimumSize(combo).y) << row.combo;
    }
}

TEST_F(WxDialogRows, LongTextsWrapWithinTheirRectangle)
{
    for (int id : {IDC_WRAP_CHECK, IDC_WRAP_RADIO, IDC_WRAP_LABEL}) {
        wxWindow* control = dialog->GetDlgItem(id);
        // Drops the cached best size, so that the text is measured as it is now laid out.
        control->InvalidateBestSize();
        // Labels are measured by wx itself, the check box and radio button by CompactMinimumSize.
        wxSize need = dynamic_cast<wxStaticText*>(control) ? control->GetBestSize() : CompactMinimumSize(control);
        EXPECT_LE(need.x, control->GetSize().x) << id;
        EXPECT_LE(need.y, control->GetSize().y) << id;
    }
}

TEST(WxDialogBuilderMissing, MissingTemplateFailsCreation)
{
    UseLayerFixture();
    CResourceDialog dialog(999);
    // -1 tells a dialog that never opened from one ended by a button.
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.GetLoadError().empty());
}

}  // namespace
