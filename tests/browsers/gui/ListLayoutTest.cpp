// How the deposit list lays its rows out on the real display: two-line labels under the thumbnails, the folder
// picture for folders, and the deposit pane's room when the frame is maximised with no document open.
#include "DesktopPanesFixture.h"

#include <cstring>
#include <filesystem>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include "browsers/views/ThumbnailList.h"

namespace {

class ListLayoutFixture : public DesktopPanesFixture {
protected:
    // The root folder with two long names beside the fixture's rows, shown in `mode`.
    void StartWithLongNames(ListViewMode mode)
    {
        StartWithArchive();
        for (const char16_t* name : {u"\\IMG_0001_long_name.jpg", u"\\IMG_0002_long_name_holiday_2.jpg"})
            AddDeposit(name, "x", {});
        App().BroadcastUpdate(nullptr, kHintArchiveChanged);
        Frame().SetSize(wxRect(0, 0, 1200, 900));
        Frame().Raise();
        Deposits().SetMode(mode);
        ASSERT_TRUE(PumpUntil([&] { return Deposits().Model().Find(u"IMG_0001_long_name.jpg") >= 0; }, 5));
        Settle(300);
    }
    // The screen as the display shows it now.
    wxImage Screen()
    {
        const std::string path = (ExternalBase() / "screen.png").string();
        std::filesystem::create_directories(ExternalBase());
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        EXPECT_EQ(std::system(("import -window root '" + path + "'").c_str()), 0);
        wxImage image(path, wxBITMAP_TYPE_PNG);
        std::filesystem::remove(path);
        return image;
    }
};

}  // namespace

// In Large Thumb a long name shows in two lines under its picture, not cut after seven characters; the other
// modes keep one line.
TEST_F(ListLayoutFixture, LongNamesWrapToTwoLinesUnderTheThumbnails)
{
    StartWithLongNames(ListViewMode::kLargeThumb);
    CThumbnailList& list = *Deposits().ThumbnailList();
    const long row = Deposits().Model().Find(u"IMG_0001_long_name.jpg");
    const std::vector<wxString> lines = list.LabelLines(size_t(row));
    ASSERT_EQ(lines.size(), 2u);
    const wxString shown = lines[0] + lines[1];
    EXPECT_TRUE(shown.StartsWith("IMG_0001_long")) << shown;
    EXPECT_GT(shown.length(), 14u) << shown;
    EXPECT_GE(list.LabelRect(size_t(row)).height, 2 * list.GetCharHeight());
    // Every line fits its cell.
    for (const wxString& line : lines) EXPECT_LE(list.GetTextExtent(line).x, list.LabelRect(size_t(row)).width) << line;
    // A short name stays one line.
    EXPECT_EQ(list.LabelLines(size_t(Deposits().Model().Find(u"Work"))).size(), 1u);
    Screenshot("layout-two-line-labels");

    Deposits().SetMode(ListViewMode::kSmallIcon);
    Settle();
    EXPECT_EQ(list.LabelLines(size_t(row)).size(), 1u);

    // The Detail view's name column starts wide enough for 32 characters.
    Deposits().SetMode(ListViewMode::kDetail);
    Settle();
    wxListCtrl& detail = *Deposits().DetailList();
    EXPECT_GE(detail.GetColumnWidth(0), detail.GetTextExtent(wxString(32, '0')).x);
    // Every other column starts wide enough for its title and for the cells' text.
    const DepositListModel& model = Deposits().Model();
    for (int column = 1; column < detail.GetColumnCount(); ++column) {
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        ASSERT_TRUE(detail.GetColumn(column, header));
        int widest = detail.GetTextExtent(header.GetText()).x;
        for (size_t row = 0; row < model.Count(); ++row)
            widest = std::max(widest, detail.GetTextExtent(detail.GetItemText(long(row), column)).x);
        EXPECT_GT(detail.GetColumnWidth(column), widest) << header.GetText().utf8_string();
    }
    Stop();
}

// Labels break after the last space that fits; a word is broken only when it alone is too wide.
TEST(ListLabelWrap, BreaksAtSpacesAndInsideAWordOnlyWhenItAloneIsTooWide)
{
    wxBitmap canvas(16, 16);
    wxMemoryDC dc(canvas);
    dc.SetFont(*wxNORMAL_FONT);
    const struct {
        wxString text, widest;  // the label, and the text that just fits the width
        std::vector<wxString> lines;
    } cases[] = {
        {"New Folder", "New Folde", {"New ", "Folder"}},
        {"photo 7.jpg", "photo 7.", {"photo ", "7.jpg"}},
        {"Abcdefghabcdefgh", "Abcdefgh", {"Abcdefgh", "abcdefgh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.utf8_string());
        const std::vector<wxString> lines = WrapListLabel(c.text, dc, dc.GetTextExtent(c.widest).x, 2);
        EXPECT_EQ(lines, c.lines) << lines[0].utf8_string();
    }
}

// A folder without a picture of its own shows the library's folder picture, not the document placeholder that a
// file without a picture shows; so in the icon modes.
TEST_F(ListLayoutFixture, FoldersShowTheFolderPicture)
{
    StartWithLongNames(ListViewMode::kLargeThumb);
    for (ListViewMode mode : {ListViewMode::kLargeThumb, ListViewMode::kSmallIcon}) {
        SCOPED_TRACE(int(mode));
        Deposits().SetMode(mode);
        CThumbnailList& list = *Deposits().ThumbnailList();
        EXPECT_TRUE(PumpUntil([&] { return !list.DecodePending(50); })) << "the pictures are still decoding";
        Settle(300);
        const wxImage screen = Screen();
        ASSERT_TRUE(screen.IsOk());
        // The picture boxes of a folder row and of a file row, as they stand on the screen.
        const auto pictureOf = [&](const std::u16string& name) {
            const wxRect cell = list.CellRect(size_t(Deposits().Model().Find(name)));
            const wxRect label = list.LabelRect(size_t(Deposits().Model().Find(name)));
            wxRect box = mode == ListViewMode::kLargeThumb ? wxRect(cell.x, cell.y, cell.width, label.y - cell.y)
                                                           : wxRect(cell.x, cell.y, label.x - cell.x, cell.height);
            box.SetPosition(list.ClientToScreen(box.GetPosition()));
            return screen.GetSubImage(box);
        };
        const wxImage folder = pictureOf(u"Work"), file = pictureOf(u"readme.txt");
        ASSERT_EQ(folder.GetSize(), file.GetSize());
        const size_t bytes = size_t(folder.GetWidth()) * size_t(folder.GetHeight()) * 3;
        EXPECT_NE(std::memcmp(folder.GetData(), file.GetData(), bytes), 0);
    }
    Screenshot("layout-folder-pictures");
    Stop();
}

// Maximised with no document open, the deposit pane gets the room; the empty document area takes what remains.
TEST_F(ListLayoutFixture, MaximisedFrameGivesTheDepositPaneTheRoom)
{
    StartWithArchive();
    Frame().SetSize(wxRect(0, 0, 1000, 700));
    ASSERT_TRUE(ActivateWindow(Frame()));
    wxWindow& deposit = *Frame().GetPaneHost(kPaneDeposit);
    wxWindow& documents = *Frame().GetClientWindow();
    const int before = deposit.GetSize().x;
    Frame().Maximize(true);
    ASSERT_TRUE(PumpUntil([&] { return Frame().IsMaximized() && Frame().GetSize().x > 1000; }, 5));
    EXPECT_TRUE(PumpUntil([&] { return deposit.GetSize().x > documents.GetSize().x; }, 5))
        << deposit.GetSize().x << " beside " << documents.GetSize().x;
    EXPECT_GT(deposit.GetSize().x, before);
    EXPECT_GT(documents.GetSize().x, 0);
    Screenshot("layout-maximised");
    Stop();
}
