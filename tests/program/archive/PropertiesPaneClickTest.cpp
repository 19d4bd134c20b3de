// The properties pane in the running program: real pointer clicks on the deposit list show a photo's facts, and
// an XMP title edited there survives showing another deposit and closing the archive, also without that click,
// and a closed archive's deposit does not stay on show.
#include "ArchiveAppFixture.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include <wx/propgrid/manager.h>

#include "app/helpers/SidecarName.h"
#include "app/shell/UpdateHint.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/ThumbnailList.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "program/panes/BrowserPanes.h"
#include "tests/app/support/ScreenShot.h"

namespace {

wxPGProperty* RowByLabel(wxPropertyGridManager* grid, const wxString& label)
{
    for (wxPropertyGridIterator it = grid->GetGrid()->GetIterator(); !it.AtEnd(); ++it)
        if ((*it)->GetLabel() == label && !(*it)->IsCategory()) return *it;
    return nullptr;
}

wxString RowText(wxPropertyGridManager* grid, const wxString& label)
{
    wxPGProperty* row = RowByLabel(grid, label);
    return row ? row->GetValueAsString() : wxString("<no row " + label + ">");
}

class PropertiesPaneClick : public ArchiveAppFixture {
protected:
    CPropertiesPane& Pane() { return *Frame().GetPropertiesPane(); }

    void Settle()
    {
        for (int i = 0; i < 20; ++i) {  // GTK draws and delivers the pointer only when its own events run
            wxTheApp->Yield(true);
            Pump();
            wxMilliSleep(10);
        }
    }

    // A real press and release of the left button on the deposit's cell in the deposit list; true once the
    // pane shows that deposit.
    bool ClickDeposit(const std::u16string& name)
    {
        CDepositView& list = *GetDepositView(App());
        list.SetMode(ListViewMode::kLargeThumb);
        list.Refill();
        Frame().Raise();
        Settle();
        const long row = list.Model().Find(name);
        EXPECT_GE(row, 0);
        if (row < 0) return false;
        CThumbnailList& cells = *list.ThumbnailList();
        const wxRect cell = cells.CellRect(size_t(row));
        const wxPoint at = cells.ClientToScreen(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 3));
        const std::string command =
            "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.1 click 1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const auto until = WaitDeadline();
        // The XMP tab fills when its sidecar's parse beside the UI thread has ended.
        while ((Pane().Model().Deposit() != u"\\" + name || Pane().Model().XmpLoading()) &&
               std::chrono::steady_clock::now() < until)
            Settle();
        // Far enough in time that the next click is no double click.
        wxMilliSleep(600);
        return Pane().Model().Deposit() == u"\\" + name;
    }

    void Reopen()
    {
        ASSERT_TRUE(Archives().CloseArchive());
        ASSERT_TRUE(OpenArchive(PathOf("props.cxa")));
        Fs().SetCurrentFolder(u"\\");
        App().BroadcastUpdate(nullptr, kHintFolderChanged);
    }

    void EditTitle(const wxString& text)
    {
        wxPropertyGridManager* xmp = Pane().Grid(PropertyTab::kXmp);
        wxPGProperty* title = RowByLabel(xmp, "Title");
        ASSERT_NE(title, nullptr);
        // What the grid reports when the user ends typing.
        xmp->GetGrid()->ChangePropertyValue(title, text);
        Pump();
        EXPECT_TRUE(Pane().Model().XmpModified());
    }
};

}  // namespace

TEST_F(PropertiesPaneClick, ClickedPhotoShowsItsFactsAndKeepsAnEditedTitle)
{
    if (std::system("command -v xdotool > /dev/null && command -v exiftool > /dev/null") != 0)
        GTEST_SKIP() << "xdotool or exiftool is not installed";
    const std::string photo = (m_folder / "photo.jpg").string();
    ASSERT_EQ(std::system(("convert -size 320x240 gradient:blue-white '" + photo + "' && exiftool -q -q "
                           "-overwrite_original -Make=NIKON -ExposureTime=1/250 -FNumber=2.8 '" + photo + "'").c_str()),
              0);
    CreateArchiveAt("props.cxa", "");
    std::ifstream in(photo, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    for (const char16_t* name : {u"photo.jpg", u"notes.txt"}) {
        DepositInfo info;
        info.path = name;
        info.data = reinterpret_cast<const uint8_t*>(bytes.data());
        info.size = bytes.size();
        info.attributes = 0x20;
        ASSERT_TRUE(Fs().AddFile(info, std::u16string_view(u"\\")));
    }
    Fs().SetCurrentFolder(u"\\");
    App().BroadcastUpdate(nullptr, kHintFolderChanged);
    Frame().SetSize(1400, 1000);
    ASSERT_NE(Frame().GetPropertiesPane(), nullptr);
    ASSERT_TRUE(Frame().IsPaneShown(kPaneProperties));

    ASSERT_TRUE(ClickDeposit(u"photo.jpg"));
    EXPECT_EQ(RowText(Pane().Grid(PropertyTab::kExif), "make"), "NIKON");
    SaveScreenShot("properties-pane-clicked-photo");
    const wxString title = wxString::FromUTF8("Tower Bridge \xc3\xa0 London");
    EditTitle(title);
    ASSERT_TRUE(ClickDeposit(u"notes.txt"));
    EXPECT_EQ(RowText(Pane().Grid(PropertyTab::kXmp), "Title"), "");
    // The sidecar written carries its pictures as an added deposit does, so no open asks to restore them.
    std::vector<std::u16string> lost, lostFolders;
    Fs().FindDepositsWithoutDetails(lost, lostFolders);
    EXPECT_EQ(std::count(lost.begin(), lost.end(), MakeSidecarName(u"\\photo.jpg")), 0);
    Reopen();
    ASSERT_TRUE(ClickDeposit(u"photo.jpg"));
    EXPECT_EQ(RowText(Pane().Grid(PropertyTab::kXmp), "Title"), title);

    // Closing the archive writes a pending edit itself, and the reopened archive's first click shows it.
    EditTitle("Closed with the archive");
    ASSERT_TRUE(Archives().CloseArchive());
    // Nothing of the closed archive stays on show.
    for (int tab = 0; tab < kPropertyTabCount; ++tab)
        EXPECT_EQ(Pane().Grid(static_cast<PropertyTab>(tab))->GetGrid()->GetRoot()->GetChildCount(), 0u) << tab;
    ASSERT_TRUE(OpenArchive(PathOf("props.cxa")));
    Fs().SetCurrentFolder(u"\\");
    App().BroadcastUpdate(nullptr, kHintFolderChanged);
    EXPECT_TRUE(Pane().Model().Deposit().empty());
    ASSERT_TRUE(ClickDeposit(u"photo.jpg"));
    EXPECT_EQ(RowText(Pane().Grid(PropertyTab::kXmp), "Title"), "Closed with the archive");
    SaveScreenShot("properties-pane-reopened");
    ASSERT_TRUE(Archives().CloseArchive());
}
