// Every dialog template of both language libraries, built into real windows: the controls by id with
// their wxWidgets classes, the radio groups, and the buttons and keys that end a dialog.
#include <algorithm>
#include <map>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/treectrl.h>

#include "LibraryTestSupport.h"
#include "platform/ControlProperties.h"
#include "platform/wx/DateCtrl.h"

namespace {

using namespace libtest;

// True when the window is a T, or derived from it, and none of the Not types. With no Not types
// the fold is true, so only T counts; a null window gives false. The Not list matters for
// wxChoice, since under GTK a wxComboBox is a wxChoice too.
template <typename T, typename... Not>
bool Is(wxWindow* window)
{
    return dynamic_cast<T*>(window) && (!dynamic_cast<Not*>(window) && ...);
}

// Pairs the class name used in messages with the test for it. Both stay null for a control class
// that has no match, which callers must check before calling `matches`.
struct ExpectedClass {
    const char* name = nullptr;
    bool (*matches)(wxWindow*) = nullptr;
};

// The wxWidgets control each platform control class and style stands for.
ExpectedClass Expect(const DialogTemplateItem& item)
{
    // A template gives the class as a number or as a name. A name such as "Button" is turned into
    // its number 0x80 and then takes the same path through the switch as a numeric class; the
    // other names are answered from the table.
    uint16_t ordinal = item.windowClass.number;
    if (item.windowClass.IsNamed()) {
        // Windows ignores case in class names, so the keys below are all lower case.
        wxString name = ToWx(item.windowClass.name).Lower();
        static const std::map<wxString, uint16_t> kPredefined = {
            {"button", 0x80}, {"edit", 0x81}, {"static", 0x82}, {"listbox", 0x83}, {"scrollbar", 0x84},
            {"combobox", 0x85}};
        auto predefined = kPredefined.find(name);
        if (predefined != kPredefined.end()) {
            ordinal = predefined->second;
        } else {
            static const std::map<wxString, ExpectedClass> kNamed = {
                {"syslistview32", {"wxListCtrl", Is<wxListCtrl>}},
                {"systreeview32", {"wxTreeCtrl", Is<wxTreeCtrl>}},
                {"systabcontrol32", {"wxNotebook", Is<wxNotebook>}},
                {"msctls_progress32", {"wxGauge", Is<wxGauge>}},
                {"msctls_updown32", {"wxSpinButton", Is<wxSpinButton>}},
                {"msctls_trackbar32", {"wxSlider", Is<wxSlider>}},
                {"richedit20w", {"wxTextCtrl", Is<wxTextCtrl>}},
                {"mfclink", {"wxHyperlinkCtrl", Is<wxHyperlinkCtrl>}},
                {"mfcbutton", {"wxButton", Is<wxButton>}},
            };
            // Handled apart from the table because the style decides. Both bits of 0x9 must be set
            // for a time field: style 0xC holds only the 8 and therefore stays a date field.
            if (name == "sysdatetimepick32")
                return (item.style & 0x9) == 0x9 ? ExpectedClass{"wxTimePickerCtrl", Is<wxTimePickerCtrl>}
                                                 : ExpectedClass{"CDateCtrl", Is<CDateCtrl>};
            auto named = kNamed.find(name);
            return named == kNamed.end() ? ExpectedClass{} : named->second;
        }
    }
    switch (ordinal) {
    case 0x80:
        // The low four bits are one number for the button type, not separate flags, so they are
        // compared as a whole. Types not listed, among them 0 and 1, become push buttons.
        switch (item.style & 0xF) {
        case 2: case 3: case 5: case 6: return {"wxCheckBox", Is<wxCheckBox>};
        case 4: case 9: return {"wxRadioButton", Is<wxRadioButton>};
        case 7: return {"wxStaticBox", Is<wxStaticBox>};
        default: return {"wxButton", Is<wxButton>};
        }
    case 0x81: return {"wxTextCtrl", Is<wxTextCtrl>};
    case 0x82:
        // The low five bits hold the type of a static control, again as one number. Other style
        // bits must be masked off, or a centred text with extra flags would match nothing.
        switch (item.style & 0x1F) {
        case 0x3: case 0xE: return {"wxStaticBitmap", Is<wxStaticBitmap>};
        case 0x10: case 0x11: return {"wxStaticLine", Is<wxStaticLine>};
        case 0x4: case 0x5: case 0x6: case 0x7: case 0x8: case 0x9: case 0x12: return {"wxPanel", Is<wxPanel>};
        case 0x0:
            // A label of hyphens only is the templates' rule and is drawn as one.
            if (item.title.name.size() >= 8 && item.title.name.find_first_not_of(u'-') == std::u16string::npos)
                return {"wxStaticLine", Is<wxStaticLine>};
            return {"wxStaticText", Is<wxStaticText>};
        default: return {"wxStaticText", Is<wxStaticText>};
        }
    case 0x83: return {"wxListBox", Is<wxListBox>};
    case 0x84: return {"wxScrollBar", Is<wxScrollBar>};
    case 0x85:
        // A drop-down list only chooses; the others can be typed into.
        return (item.style & 0x3) == 0x3 ? ExpectedClass{"wxChoice", Is<wxChoice, wxComboBox>}
                                         : ExpectedClass{"wxComboBox", Is<wxComboBox>};
    default: return {};
    }
}

// Covers the class given by name and by number. An "mfcbutton" is not included, although it also
// becomes a wxButton.
bool IsButtonClass(const DialogTemplateItem& item)
{
    return item.windowClass.IsNamed() ? ToWx(item.windowClass.name).Lower() == "button"
                                      : item.windowClass.number == 0x80;
}

// Types 4 and 9 are the manual and the automatic radio button.
bool IsRadio(const DialogTemplateItem& item)
{
    return IsButtonClass(item) && ((item.style & 0xF) == 4 || (item.style & 0xF) == 9);
}

// Type 0 is a plain push button and type 1 the default one.
bool IsPushButton(const DialogTemplateItem& item)
{
    return IsButtonClass(item) && (item.style & 0xF) <= 1;
}

// A template built as the program builds it: pop-ups as dialogs, child templates as pages in a frame.
class BuiltTemplate {
public:
    // A page cannot stand alone, so it gets a frame as its parent. m_top is then the frame to
    // destroy and m_host the page that holds the controls; for a dialog both are the same window.
    explicit BuiltTemplate(const DialogResource& resource)
    {
        if (IsPage(resource)) {
            m_top = new wxFrame(nullptr, wxID_ANY, "page");
            m_page = new CResourcePage(resource.id);
            m_built = m_page->Create(m_top);
            m_host = m_page;
        } else {
            m_dialog = new CResourceDialog(resource.id);
            m_built = m_dialog->CreateModeless();
            m_top = m_host = m_dialog;
        }
    }
    // Destroys the top window through wxWidgets rather than with delete, as top-level windows may
    // still have events pending. A page goes along with its frame.
    ~BuiltTemplate() { m_top->Destroy(); }

    bool Built() const { return m_built; }
    CResourceDialog* Dialog() const { return m_dialog; }
    wxWindow* Host() const { return m_host; }
    // The constructor sets either m_page or m_dialog, so one of the two can always answer.
    wxWindow* Item(int id) const { return m_page ? m_page->GetDlgItem(id) : m_dialog->GetDlgItem(id); }

private:
    wxWindow* m_top = nullptr;
    // The direct parent of the template's controls, used for counting children and for data
    // exchange.
    wxWindow* m_host = nullptr;
    CResourcePage* m_page = nullptr;
    CResourceDialog* m_dialog = nullptr;
    bool m_built = false;
};

TEST(LibraryDialogs, EveryControlIsFoundByItsIdWithItsClassAndState)
{
    int highIds = 0;  // ids wxWidgets refuses at creation (the All button)
    for (const Library& library : kLibraries) {
        if (!UseLibrary(library)) continue;
        for (const DialogResource& resource : AllDialogs(library)) {
            BuiltTemplate built(resource);
            ASSERT_TRUE(built.Built()) << Where(library, resource);
            const auto& items = resource.dialogTemplate.items;
            // Also covers the controls with id -1, which the loop below has to pass over because
            // they cannot be looked up.
            EXPECT_EQ(built.Host()->GetChildren().size(), items.size()) << Where(library, resource);
            if (CResourceDialog* dialog = built.Dialog()) {
                EXPECT_EQ(dialog->GetTitle(), ToWx(resource.dialogTemplate.title)) << Where(library, resource);
                // A visible template shows itself as soon as it is created.
                EXPECT_EQ(dialog->IsShown(), (resource.dialogTemplate.style & ws::kVisible) != 0)
                    << Where(library, resource);
            }
            for (const DialogTemplateItem& item : items) {
                if (item.id == -1) continue;
                std::string where = Where(library, resource, item.id);
                wxWindow* control = built.Item(item.id);
                ASSERT_NE(control, nullptr) << where;
                // Adds one for each id from 32767 up.
                highIds += item.id >= 0x7FFF;
                ExpectedClass expected = Expect(item);
                ASSERT_NE(expected.name, nullptr) << where << ": no wxWidgets class for this control class";
                EXPECT_TRUE(expected.matches(control))
                    << where << " is " << control->GetClassInfo()->GetClassName() << ", not " << expected.name;
                EXPECT_EQ(control->IsShown(), (item.style & ws::kVisible) != 0) << where;
                // IsThisEnabled gives the control's own state. IsEnabled would also be false for a
                // disabled parent and so hide what the template says.
                EXPECT_EQ(control->IsThisEnabled(), (item.style & ws::kDisabled) == 0) << where;
                // A numeric title names a resource instead of text, so there is no label to
                // compare.
                if (IsButtonClass(item) && !item.titleIsNumber) {
                    EXPECT_EQ(control->GetLabel(), ToWx(item.title.name)) << where;
                }
            }
        }
    }
    // Lower bound of three such controls in each of two libraries. It fails if the loops above ran
    // over too little to prove anything.
    EXPECT_GE(highIds, 2 * 3);
}

TEST(LibraryDialogs, RadioGroupsStartWhereTheTemplatesSayAndStayApart)
{
    int groupsSeen = 0;
    for (const Library& library : kLibraries) {
        if (!UseLibrary(library)) continue;
        for (const DialogResource& resource : AllDialogs(library)) {
            // A group runs from a control with the group style to the next one.
            std::vector<std::vector<int>> groups;
            // `group` counts every control with the group style, radio or not. Two radios in group
            // 1, then an edit that opens group 2, then another radio give the lists {a, b} and
            // {c}. Starting lastRadioGroup at -1 makes the first radio open a list even if no
            // group style came before it.
            int group = 0, lastRadioGroup = -1;
            for (const DialogTemplateItem& item : resource.dialogTemplate.items) {
                if (item.style & ws::kGroup) ++group;
                if (!IsRadio(item)) continue;
                if (group != lastRadioGroup) groups.emplace_back();
                groups.back().push_back(item.id);
                lastRadioGroup = group;
            }
            if (groups.empty()) continue;
            BuiltTemplate built(resource);
            ASSERT_TRUE(built.Built()) << Where(library, resource);
            // Gives null for an id that is missing or belongs to another kind of control.
            auto radio = [&](int id) { return dynamic_cast<wxRadioButton*>(built.Item(id)); };
            for (const auto& members : groups) {
                ++groupsSeen;
                for (size_t i = 0; i < members.size(); ++i) {
                    wxRadioButton* button = radio(members[i]);
                    ASSERT_NE(button, nullptr) << Where(library, resource, members[i]);
                    // Only the first radio carries wxRB_GROUP; a second one with it would split
                    // the group. wxWidgets selects the first button of a group at the start, hence
                    // the value check that follows.
                    EXPECT_EQ(button->HasFlag(wxRB_GROUP), i == 0) << Where(library, resource, members[i]);
                    EXPECT_EQ(button->GetValue(), i == 0) << Where(library, resource, members[i]);
                }
            }
            // Choosing the last radio of a group through the data exchange clears the rest of its own group
            // and no other; each group reads back as the index of its chosen radio.
            std::vector<int> chosen(groups.size(), 0);
            // `chosen` keeps the earlier choices, so each round also checks that they survived.
            // With groups of 3 and 2 radios the expected indices are {2, 0} after the first round
            // and {2, 1} after the second.
            for (size_t g = 0; g < groups.size(); ++g) {
                // A group of one has no other radio to move the choice to.
                if (groups[g].size() < 2) continue;
                chosen[g] = int(groups[g].size()) - 1;
                // `false` copies the variable into the controls and `true`, used below, reads them
                // back. DDX_Radio is given the first radio's id and handles the group as a whole.
                CDataExchange load(built.Host(), false);
                DDX_Radio(load, groups[g][0], chosen[g]);
                for (size_t other = 0; other < groups.size(); ++other) {
                    for (size_t i = 0; i < groups[other].size(); ++i)
                        EXPECT_EQ(radio(groups[other][i])->GetValue(), int(i) == chosen[other])
                            << Where(library, resource, groups[other][i]) << " after choosing " << groups[g].back();
                    CDataExchange save(built.Host(), true);
                    // No group can yield -2, so an index that was never written is caught.
                    int index = -2;
                    DDX_Radio(save, groups[other][0], index);
                    EXPECT_EQ(index, chosen[other]) << Where(library, resource, groups[other][0]);
                }
            }
        }
    }
    EXPECT_GE(groupsSeen, 2 * 12);
}

TEST(LibraryDialogs, InitialisationDataFillsListsLinksAndImageButtons)
{
    int listsSeen = 0, imagesSeen = 0, linksSeen = 0;
    for (const Library& library : kLibraries) {
        if (!UseLibrary(library)) continue;
        for (const DialogResource& resource : AllDialogs(library)) {
            if (resource.initData.empty()) continue;
            std::map<int, wxArrayString> lists;
            std::map<int, std::map<std::u16string, std::u16string>> properties;
            // Strings for one control are gathered in record order, which is the order the list
            // must show them in. A property record instead replaces the whole set of its control,
            // so the last one counts.
            for (const DialogInitRecord& record : resource.initData) {
                if (record.message == 0x0403 || record.message == 0x0180)
                    lists[record.control].Add(ToWx(DecodeResourceText8(record.data)));
                else if (record.message == 0x037C)
                    properties[record.control] = ParseControlProperties(DecodeResourceText8(record.data));
            }
            BuiltTemplate built(resource);
            ASSERT_TRUE(built.Built()) << Where(library, resource);
            for (const auto& [id, strings] : lists) {
                // wxItemContainer is the common base of list boxes, choices and combo boxes, so
                // one check serves them all. Comparing whole arrays covers count, order and text.
                auto* container = dynamic_cast<wxItemContainer*>(built.Item(id));
                ASSERT_NE(container, nullptr) << Where(library, resource, id);
                EXPECT_EQ(container->GetStrings(), strings) << Where(library, resource, id);
                ++listsSeen;
            }
            // `tags` is not const because operator[] adds an empty string for a missing tag. A
            // control without a tooltip tag is thereby expected to have no tooltip.
            for (auto& [id, tags] : properties) {
                wxWindow* control = built.Item(id);
                ASSERT_NE(control, nullptr) << Where(library, resource, id);
                wxString tooltip = control->GetToolTipText();
                if (auto* link = dynamic_cast<wxHyperlinkCtrl*>(control)) {
                    ++linksSeen;
                    // The address is the prefix followed by the URL tag. Without a URL tag nothing
                    // is compared.
                    if (!tags[u"MFCLink_Url"].empty()) {
                        EXPECT_EQ(link->GetURL(), ToWx(tags[u"MFCLink_UrlPrefix"] + tags[u"MFCLink_Url"]))
                            << Where(library, resource, id);
                    }
                    EXPECT_EQ(tooltip, ToWx(tags[u"MFCLink_Tooltip"])) << Where(library, resource, id);
                } else if (auto* button = dynamic_cast<wxButton*>(control)) {
                    // A bitmap is expected only if the tag is a whole number from 1 to 65535 and
                    // the library holds that bitmap. The range has to be tested before the cast to
                    // uint16_t, which would turn 65537 into 1.
                    long image = 0;
                    bool named = ToWx(tags[u"MFCButton_ImageID"]).ToLong(&image) && image > 0 && image < 0x10000 &&
                                 GetResourceLibrary()->Find(kResourceBitmap, uint16_t(image));
                    EXPECT_EQ(button->GetBitmap().IsOk(), named) << Where(library, resource, id) << " image " << image;
                    imagesSeen += named;
                    EXPECT_EQ(tooltip, ToWx(tags[u"MFCButton_Tooltip"])) << Where(library, resource, id);
                } else {
                    // Properties on any other control type are reported, so a new kind of control
                    // cannot go by without checks of its own.
                    ADD_FAILURE() << Where(library, resource, id) << " has properties but is "
                                  << control->GetClassInfo()->GetClassName();
                }
            }
        }
    }
    // Lower bounds on what was compared, since templates without initialisation data are skipped
    // silently.
    EXPECT_GE(listsSeen, 5 + 1);
    EXPECT_GE(linksSeen, 2);
    EXPECT_GE(imagesSeen, 9);
}

// The ids for which a click is expected to end the dialog with the id itself as the result.
bool IsEndButton(int id) { return id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO; }

// Enter runs the template's first default push button, or OK when it has none.
int DefaultButton(const DialogTemplate& t)
{
    for (const DialogTemplateItem& item : t.items)
        if (IsButtonClass(item) && (item.style & 0xF) == 1) return item.id;
    return IDOK;
}

TEST(LibraryDialogs, ButtonsEnterAndEscapeEndEveryDialogWithItsResult)
{
    int dialogsRun = 0;
    for (const Library& library : kLibraries) {
        if (!UseLibrary(library)) continue;
        for (const DialogResource& resource : AllDialogs(library)) {
            // Pages are never run modally, so they have no result to check.
            if (IsPage(resource)) continue;
            const DialogTemplate& t = resource.dialogTemplate;
            // `act` runs inside the modal loop and has to end the dialog; `expected` is what
            // DoModal must then return. `what` only tells the cases apart in messages.
            struct Case {
                std::string what;
                std::function<void(CResourceDialog&)> act;
                int expected;
            };
            std::vector<Case> cases;
            for (const DialogTemplateItem& item : t.items) {
                // Disabled buttons are left out because they do not react to a click and cannot
                // take the focus.
                if (!IsPushButton(item) || !IsEndButton(item.id) || (item.style & ws::kDisabled)) continue;
                int id = item.id;
                // Clicks the native GTK button, so the path from the GTK signal to the wxWidgets
                // handler is tested too, not just the handler. The id is captured by value.
                cases.push_back({"click " + std::to_string(id),
                                 [id](CResourceDialog& d) { gtk_button_clicked(GTK_BUTTON(d.GetDlgItem(id)->GetHandle())); },
                                 id});
                // Enter presses the push button that has the focus.
                cases.push_back({"Enter on " + std::to_string(id),
                                 [id](CResourceDialog& d) {
                                     d.GetDlgItem(id)->SetFocus();
                                     SendKey(&d, GDK_KEY_Return);
                                 },
                                 id});
            }
            // A dialog without any usable end button is not run at all and does not count towards
            // the minimum at the end.
            if (cases.empty()) continue;
            ++dialogsRun;
            cases.push_back({"Escape", [](CResourceDialog& d) { SendKey(&d, GDK_KEY_Escape); }, IDCANCEL});
            // Closing the window must give the same result as Escape.
            cases.push_back({"close box", [](CResourceDialog& d) { d.Close(); }, IDCANCEL});
            // With the focus off the push buttons, Enter runs the default one.
            int defaultId = DefaultButton(t);
            // Moves the focus to the first child that is no button and can take it, and returns
            // false if there is none. Enter would otherwise press the focused button and never
            // reach the default one.
            auto focusOffButtons = [](CResourceDialog& d) {
                for (wxWindow* child : d.GetChildren())
                    if (!dynamic_cast<wxButton*>(child) && child->IsShown() && child->IsEnabled() &&
                        child->AcceptsFocus()) {
                        child->SetFocus();
                        return true;
                    }
                return false;
            };
            // (The prompt box has nothing but its button to focus.)
            bool focusable = std::any_of(t.items.begin(), t.items.end(), [](const DialogTemplateItem& item) {
                // Decides from the template alone whether a control other than a button can take
                // the focus. The cases below then require that the real window has one as well. A
                // null name, for an unknown class, counts as no.
                const char* kind = Expect(item).name;
                return (item.style & ws::kTabStop) && (item.style & ws::kVisible) && !(item.style & ws::kDisabled) &&
                       kind && std::string(kind) != "wxButton";
            });
            if (focusable && IsEndButton(defaultId)) {
                cases.push_back({"Enter off the buttons",
                                 [=](CResourceDialog& d) {
                                     EXPECT_TRUE(focusOffButtons(d));
                                     SendKey(&d, GDK_KEY_Return);
                                 },
                                 defaultId});
            } else if (focusable) {
                // A default button of the dialog's own (Find All) leaves ending to its class.
                cases.push_back({"Enter off the buttons, default " + std::to_string(defaultId),
                                 [=](CResourceDialog& d) {
                                     // Enter must leave the dialog open here, which IsModal
                                     // confirms. Escape then ends it, so the expected result is
                                     // IDCANCEL and not the id of the default button.
                                     EXPECT_TRUE(focusOffButtons(d));
                                     SendKey(&d, GDK_KEY_Return);
                                     EXPECT_TRUE(d.IsModal());
                                     SendKey(&d, GDK_KEY_Escape);
                                 },
                                 IDCANCEL});
            }
            for (const Case& c : cases) {
                // Each case gets a dialog of its own, because running one ends it.
                CResourceDialog dialog(resource.id);
                // Noted before `act` runs, as the action may move the focus. The message reads it
                // after RunModal has returned, while the dialog and its controls still exist.
                wxWindow* focus = nullptr;
                // If the action fails to end the dialog, the guard timer ends it after five
                // seconds with -99, which matches none of the expected ids.
                EXPECT_EQ(RunModal(dialog,
                                   [&] {
                                       focus = wxWindow::FindFocus();
                                       c.act(dialog);
                                   }),
                          c.expected)
                    << Where(library, resource) << ": " << c.what << " (focus on "
                    << (focus ? focus->GetId() : 0) << ")";
            }
        }
    }
    // At least 20 dialogs in each of two libraries must have been run.
    EXPECT_GE(dialogsRun, 2 * 20);
}

TEST(LibraryDialogs, ModelessDialogsHideWithTheirResult)
{
    // The prompt box and the three find dialogs run modeless.
    const struct {
        const char* what;
        void (*act)(CResourceDialog&);
    } ways[] = {
        {"Cancel", [](CResourceDialog& d) { gtk_button_clicked(GTK_BUTTON(d.GetDlgItem(IDCANCEL)->GetHandle())); }},
        {"Escape", [](CResourceDialog& d) { SendKey(&d, GDK_KEY_Escape); }},
    };
    for (const Library& library : kLibraries) {
        if (!UseLibrary(library)) continue;
        for (uint16_t id : {348, 563, 570, 571})
            for (const auto& way : ways) {
                // Created with new because Destroy() below deletes it; a dialog on the stack would
                // be freed twice.
                auto* dialog = new CResourceDialog(id);
                ASSERT_TRUE(dialog->CreateModeless()) << library.code << " dialog " << id;
                dialog->Show();
                way.act(*dialog);
                // Ending a modeless dialog hides it and keeps the object, so its result can still
                // be read until Destroy() is called.
                EXPECT_FALSE(dialog->IsShown()) << library.code << " dialog " << id << " " << way.what;
                EXPECT_EQ(dialog->GetResult(), IDCANCEL) << library.code << " dialog " << id << " " << way.what;
                dialog->Destroy();
            }
    }
}

}  // namespace
