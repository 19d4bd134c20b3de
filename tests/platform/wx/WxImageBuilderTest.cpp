/*
 * Loads pictures, icons and a toolbar from the fixture library and checks that size and
 * transparency survive the conversion to wx types. Missing ids must give invalid objects or false.
 */
#include <wx/aui/auibar.h>
#include <wx/frame.h>

#include "WxTestSupport.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/ToolbarBuilder.h"

namespace {

TEST(WxImageBuilder, PicturesKeepTheirTransparency)
{
    UseLayerFixture();
    wxImage rgb = LoadResImage(IDB_FIXTURE_24);
    ASSERT_TRUE(rgb.IsOk());
    EXPECT_EQ(rgb.GetSize(), wxSize(4, 2));
    EXPECT_FALSE(rgb.HasAlpha());
    EXPECT_EQ(rgb.GetBlue(0, 0), 255);

    // The same picture as above, which had no alpha; the second argument is what adds it.
    wxImage keyed = LoadResImage(IDB_FIXTURE_24, true);
    EXPECT_TRUE(keyed.HasAlpha());

    wxImage alpha = LoadResImage(IDB_FIXTURE_32);
    ASSERT_TRUE(alpha.HasAlpha());
    EXPECT_EQ(alpha.GetAlpha(1, 1), 255);
    // Half transparent, with 126 to 130 accepted.
    EXPECT_NEAR(alpha.GetAlpha(0, 0), 128, 2);

    wxIcon icon = LoadResIcon(IDI_FIXTURE, 16);
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 16);
    wxImage iconImage = wxBitmap(icon).ConvertToImage();
    // Transparency may arrive as alpha or as a mask; IsTransparent below understands both.
    EXPECT_TRUE(iconImage.HasAlpha() || iconImage.HasMask());
    EXPECT_TRUE(iconImage.IsTransparent(0, 0));
    EXPECT_FALSE(iconImage.IsTransparent(8, 8));
    EXPECT_FALSE(LoadResIconBundle(IDI_FIXTURE).IsEmpty());

    EXPECT_FALSE(LoadResBitmap(999).IsOk());
    EXPECT_FALSE(LoadResIcon(999, 16).IsOk());
    EXPECT_FALSE(LoadResCursor(999).IsOk());
}

TEST(WxImageBuilder, ToolbarFromLayoutAndStrip)
{
    UseLayerFixture();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "toolbar");
    auto* toolbar = new wxAuiToolBar(frame, wxID_ANY);
    ASSERT_TRUE(LoadResToolbar(toolbar, IDR_FIXTURE_TOOLBAR, IDB_FIXTURE_STRIP));
    // Separators count as tools, so the one at index 1 is among the four.
    ASSERT_EQ(toolbar->GetToolCount(), 4);
    EXPECT_EQ(toolbar->FindToolByIndex(0)->GetId(), 33102);
    EXPECT_EQ(toolbar->FindToolByIndex(1)->GetKind(), wxITEM_SEPARATOR);
    EXPECT_EQ(toolbar->FindToolByIndex(3)->GetId(), 57632);
    // The first button's picture is cut from the strip, one 16 by 15 cell.
    wxImage first = toolbar->FindToolByIndex(0)->GetBitmapFor(toolbar).ConvertToImage();
    EXPECT_EQ(first.GetSize(), wxSize(16, 15));
    EXPECT_TRUE(first.IsTransparent(0, 0));  // the button face grey
    EXPECT_FALSE(first.IsTransparent(5, 5));
    // A missing layout is reported even though the strip exists.
    EXPECT_FALSE(LoadResToolbar(toolbar, 999, IDB_FIXTURE_STRIP));
    frame->Destroy();
}

}  // namespace
