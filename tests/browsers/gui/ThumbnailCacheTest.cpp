// The thumbnail list's decoded pictures follow the screen: paging through a folder keeps the pictures of the
// screens around the one shown, not of every row seen.
#include "AppTestEnvironment.h"

#include <wx/frame.h>
#include <wx/utils.h>

#include "browsers/views/ThumbnailList.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

class ThumbnailCacheFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPicture picture;
        picture.Create(64, 48, 24);
        ASSERT_TRUE(EncodePicture(picture, kFormatPng, m_png));
        std::vector<DepositRow> rows;
        for (int i = 0; i < 600; ++i) {
            DepositRow& row = rows.emplace_back();
            row.folder = u"\\";
            row.name = u"p" + std::u16string(1, char16_t(u'a' + i / 26 % 26)) + char16_t(u'a' + i % 26) +
                       char16_t(u'0' + i / 676) + u".png";
            row.thumbnailLength = uint32_t(m_png.size());
        }
        m_model.SetRows(std::move(rows));
        m_frame = new wxFrame(nullptr, wxID_ANY, "cache", wxDefaultPosition, wxSize(500, 400));
        m_list = new CThumbnailList(m_frame, wxID_ANY, m_model, [this](const DepositRow&, bool, std::vector<uint8_t>& bytes) {
            bytes = m_png;
            return true;
        });
        m_list->SetMode(ListViewMode::kLargeThumb, 2);
        m_list->Reload();
        m_frame->Show();
        Pump();
    }
    void TearDown() override
    {
        m_frame->Destroy();
        Pump();
    }

    void ShowVisiblePictures()
    {
        m_list->QueueVisible();
        while (m_list->DecodePending(1000)) wxMilliSleep(1);
    }
    // The rows on screen, and whether each has its picture.
    size_t FirstVisible() const { return m_list->GetVisibleRowsBegin() * Columns(); }
    size_t EndVisible() const { return std::min(m_model.Count(), m_list->GetVisibleRowsEnd() * Columns()); }
    size_t Columns() const { return size_t(m_list->GetClientSize().x / m_list->CellRect(0).width); }
    bool VisibleDecoded()
    {
        for (size_t row = FirstVisible(); row < EndVisible(); ++row) {
            const wxBitmap* picture = m_list->CachedPicture(std::u16string(m_model.Name(row)));
            if (!picture || !picture->IsOk()) return false;
        }
        return true;
    }

    std::vector<uint8_t> m_png;
    DepositListModel m_model;
    wxFrame* m_frame = nullptr;
    CThumbnailList* m_list = nullptr;
};

}  // namespace

TEST_F(ThumbnailCacheFixture, PagingKeepsTheScreensAroundTheShownOne)
{
    ShowVisiblePictures();
    ASSERT_TRUE(VisibleDecoded());
    const size_t screen = EndVisible() - FirstVisible();
    ASSERT_GT(screen, 10u);
    ASSERT_LT(screen * 10, m_model.Count());  // the folder is many screens long
    int pages = 0;
    while (EndVisible() < m_model.Count()) {
        m_list->ScrollPages(1);
        ShowVisiblePictures();
        ASSERT_TRUE(VisibleDecoded()) << "page " << pages;
        ++pages;
    }
    EXPECT_GT(pages, 10);
    // Every screen seen was decoded, but only a few screens' worth stay.
    EXPECT_LE(m_list->CachedPictures(), 2 * size_t(CThumbnailList::kScreensKept) * screen);
    EXPECT_LE(m_list->CachedBytes(), m_list->CacheBudget());
    // The screen before is still there: paging back shows it without decoding again.
    m_list->ScrollPages(-1);
    EXPECT_TRUE(VisibleDecoded());

    // A larger zoom makes larger pictures: the budget grows with them, still bounded by the screen.
    const size_t small = m_list->CacheBudget();
    m_list->SetMode(ListViewMode::kLargeThumb, 6);
    EXPECT_GT(m_list->CacheBudget(), small);
    ShowVisiblePictures();
    EXPECT_TRUE(VisibleDecoded());
}
