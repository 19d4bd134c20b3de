/*
 * Builds menus and an accelerator table from the fixture library and checks that the two stay
 * apart. Menu items show their shortcut as plain text beside the label and install no key, while
 * the keys themselves come from the accelerator table. The menu checks look at the wx items and,
 * for one item, at the GTK widget beneath.
 */
#include <gtk/gtk.h>

#include <wx/menu.h>

#include "WxTestSupport.h"
#include "platform/wx/AcceleratorBuilder.h"
#include "platform/wx/MenuBuilder.h"

namespace {

void ExpectNoAccelerators(wxMenu* menu)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        // GetAccel hands over a new object that the caller must delete, hence the unique_ptr.
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        EXPECT_EQ(accel, nullptr) << item->GetItemLabel();
        EXPECT_FALSE(item->GetItemLabel().Contains("\t")) << item->GetItemLabel();
        // Descends into submenus, so one call covers a whole menu.
        if (item->IsSubMenu()) ExpectNoAccelerators(item->GetSubMenu());
    }
}

TEST(WxMenuBuilder, MenuBarKeepsIdsAndShowsShortcutsWithoutKeys)
{
    UseLayerFixture();
    // The bar is never attached to a frame, which would otherwise own and delete it.
    std::unique_ptr<wxMenuBar> bar(LoadResMenuBar(IDR_FIXTURE_MENU));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    wxMenuItem* open = bar->FindItem(32976);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetItemLabelText(), "Open Archive...");
    EXPECT_EQ(GetMenuItemShortcutText(open), "Ctrl+Shift+O");
    // A shortcut text that names no key is shown as it stands, beside the label like every other.
    EXPECT_EQ(GetMenuItemShortcutText(bar->FindItem(32977)), "Ctrl+ShiftN");
    // The shortcut is kept apart from the label, so the label must not contain it.
    EXPECT_FALSE(bar->FindItem(32977)->GetItemLabel().Contains("Ctrl+ShiftN"));
    EXPECT_EQ(GetMenuItemShortcutText(bar->FindItem(32926)), "Page Down");
    wxMenuItem* thumb = bar->FindItem(32773);
    EXPECT_TRUE(thumb->IsCheckable());
    EXPECT_TRUE(thumb->IsChecked());
    EXPECT_NE(bar->FindItem(57632), nullptr);  // inside the nested submenu
    EXPECT_EQ(bar->GetMenu(0)->GetMenuItems()[2]->GetKind(), wxITEM_SEPARATOR);
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) ExpectNoAccelerators(bar->GetMenu(i));

    std::unique_ptr<wxMenu> popup(LoadResPopupMenu(IDR_FIXTURE_POPUP));
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 2u);
    EXPECT_EQ(popup->GetMenuItems()[0]->GetId(), 57635);
    ExpectNoAccelerators(popup.get());

    // A label set with its shortcut, as a command's update sets one, keeps the shortcut beside it and installs
    // no key: the toolkit would draw its own spelling of the key a second time.
    wxMenuItem* item = popup->GetMenuItems()[0];
    item->SetItemLabel("Undo (3)\tCtrl+Z");
    // Set twice so that the second label has to replace the first, with its shortcut neither
    // doubled nor lost.
    item->SetItemLabel("Undo (12)\tCtrl+Z");
    EXPECT_EQ(item->GetItemLabel(), "Undo (12)");
    EXPECT_EQ(GetMenuItemShortcutText(item), "Ctrl+Z");
    // Reads the GTK label itself, since the wx item could be right while the widget still shows
    // the old text.
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item->GetMenuItem())))), std::string("Undo (12)"));
    // The list is newly allocated and freed below; an empty one is null, which g_list_free
    // accepts.
    GList* closures = gtk_widget_list_accel_closures(item->GetMenuItem());
    EXPECT_EQ(closures, nullptr) << "the toolkit was given a key";
    g_list_free(closures);
    ExpectNoAccelerators(popup.get());
    // A label without a tab clears the shortcut kept from the previous one.
    item->SetItemLabel("Undo");
    EXPECT_EQ(GetMenuItemShortcutText(item), "");

    EXPECT_EQ(LoadResMenuBar(999), nullptr);
}

TEST(WxMenuBuilder, AcceleratorTableSendsItsCommands)
{
    UseLayerFixture();
    auto entries = LoadResAcceleratorEntries(IDR_FIXTURE_ACCEL);
    ASSERT_EQ(entries.size(), 4u);
    auto command = [&](int flags, int key) {
        // Flags must match exactly: a Ctrl+Shift entry would not be found by asking for Ctrl. The
        // -1 below means no entry matched.
        for (const auto& e : entries)
            if (e.GetFlags() == flags && e.GetKeyCode() == key) return e.GetCommand();
        return -1;
    };
    EXPECT_EQ(command(wxACCEL_NORMAL, WXK_PAGEDOWN), 32915);
    EXPECT_EQ(command(wxACCEL_NORMAL, WXK_PAGEUP), 32926);
    EXPECT_EQ(command(wxACCEL_CTRL, 'C'), 57634);
    EXPECT_EQ(command(wxACCEL_SHIFT, WXK_DELETE), 57635);
    EXPECT_TRUE(LoadResAcceleratorTable(IDR_FIXTURE_ACCEL).IsOk());
    // A missing table gives an invalid object, not an empty valid one.
    EXPECT_FALSE(LoadResAcceleratorTable(999).IsOk());
}

}  // namespace
