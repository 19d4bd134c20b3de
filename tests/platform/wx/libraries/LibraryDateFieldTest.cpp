// The date fields of the find dialogs write and read dates in the library's language under the C locale the
// tests run in: German 16.12.2026, English 12/16/2026; a typed text that is no date gives way to the last one.
#include <wx/textctrl.h>

#include "LibraryTestSupport.h"
#include "platform/wx/DateCtrl.h"
#include "resources/resource.h"

using namespace libtest;

TEST(LibraryDateField, FindDialogsShowAndReadDatesInTheLibrarysLanguage)
{
    const struct {
        Library library;
        const char* shown;
        const char* other;  // another valid date, typed in the library's form
        const char* foreign;
    } cases[] = {{{"ENU"}, "12/16/2026", "02/29/2024", "16.12.2026"}, {{"DEU"}, "16.12.2026", "29.02.2024", "12/16/2026"}};
    for (const auto& c : cases) {
        if (!UseLibrary(c.library)) continue;
        for (const int dialogId : {IDD_FIND_PICTURE, IDD_FIND_XMP}) {
            SCOPED_TRACE(std::string(c.library.code) + " dialog " + std::to_string(dialogId));
            auto* dialog = new CResourceDialog(dialogId);
            ASSERT_TRUE(dialog->CreateModeless());
            auto* field = dynamic_cast<CDateCtrl*>(dialog->GetDlgItem(IDC_FIND_FROM));
            ASSERT_NE(field, nullptr);
            field->Enable();
            field->SetValue(wxDateTime(16, wxDateTime::Dec, 2026));
            EXPECT_EQ(field->GetTextCtrl()->GetValue(), c.shown);
            EXPECT_EQ(field->GetValue(), wxDateTime(16, wxDateTime::Dec, 2026));
            const auto type = [&](const char* text) {
                field->GetTextCtrl()->SetValue(text);
                wxFocusEvent left(wxEVT_KILL_FOCUS, field->GetTextCtrl()->GetId());
                left.SetEventObject(field->GetTextCtrl());
                field->GetTextCtrl()->GetEventHandler()->ProcessEvent(left);
            };
            type(c.other);
            EXPECT_EQ(field->GetValue(), wxDateTime(29, wxDateTime::Feb, 2024));
            EXPECT_EQ(field->GetTextCtrl()->GetValue(), c.other);
            type(c.foreign);
            EXPECT_EQ(field->GetTextCtrl()->GetValue(), c.other);
            type("30.02.2024");
            EXPECT_EQ(field->GetValue(), wxDateTime(29, wxDateTime::Feb, 2024));
            dialog->Destroy();
        }
    }
}
