// The views' selection reaching the picture's mask, and Crop to it.
#include <cmath>

#include "DocTestHost.h"

namespace {

// Puts a gradient picture into a document in memory, gives it a selection as points or as a box,
// crops, and checks the size, one pixel and the undo level. Each case runs SetSelection, then
// OnCrop, then OnEditUndo. After a cleared selection OnCrop must return false and leave the
// document unmodified.
class SelectionCropTest : public DocFixture {
 protected:
  std::unique_ptr<CPelioDoc> Doc(uint32_t width, uint32_t height) {
    auto doc = std::make_unique<CPelioDoc>(host);
    doc->AttachPicture(std::make_unique<CPicture>(Gradient(width, height)), u"\\p.png", u"p.png");
    return doc;
  }
};

TEST_F(SelectionCropTest, CropKeepsThePolygonsBoxOrTheTurnedRectangle) {
  struct Case {
    const char* what;
    PictureViewSelection selection;
    SelectionMaskChange mask;
    PictureBox box;
    uint32_t width, height;
    // A negative x skips the pixel check, as for the turned rectangle.
    PicturePoint firstPixelFrom;  // where the crop's pixel (0, 0) lay in the picture
  };
  // A rectangle of 40 x 20 turned by 30 degrees about its top corner (10, 10), rows counting downwards; its
  // corners rounded to pixels make sides of 40.3 and 19.7, cut to 40 and 19.
  const double a = 30.0 * M_PI / 180.0;
  auto at = [&](double along, double across) {
    return PicturePoint{int32_t(std::lround(10 + along * std::cos(a) - across * std::sin(a))),
                        int32_t(std::lround(10 + along * std::sin(a) + across * std::cos(a)))};
  };
  // The corners round to (10, 10), (45, 30), (35, 47) and (0, 27); the first is repeated to close
  // the outline.
  const PicturePoint turned[5] = {at(0, 0), at(40, 0), at(40, 20), at(0, 20), at(0, 0)};
  // Both edges count: the polygon's x from 5 to 20 gives 20 - 5 + 1 = 16 columns, and the box's 3
  // to 12 gives 10.
  const Case cases[] = {
      {"polygon", {{{5, 4}, {20, 4}, {20, 12}, {5, 12}}, false}, SelectionMaskChange::kFromPoints, {}, 16, 9, {5, 4}},
      {"tracker box", {{}, false}, SelectionMaskChange::kFromBox, {3, 2, 12, 7}, 10, 6, {3, 2}},
      {"turned rectangle", {{turned, turned + 5}, true}, SelectionMaskChange::kFromPoints, {}, 40, 19, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = Doc(80, 60);
    // A copy, because the crop changes the document's picture and the pixel check needs the
    // uncropped one.
    const CPicture original = *doc->GetPicture();
    doc->SetSelection(c.selection, c.mask, c.box);
    EXPECT_TRUE(doc->GetPicture()->HasSelection());
    ASSERT_TRUE(doc->OnCrop());
    EXPECT_EQ(doc->GetPicture()->GetWidth(), c.width);
    EXPECT_EQ(doc->GetPicture()->GetHeight(), c.height);
    if (c.firstPixelFrom.x >= 0) {
      EXPECT_EQ(doc->GetPicture()->GetPixelColor(0, 0),
                original.GetPixelColor(uint32_t(c.firstPixelFrom.x), uint32_t(c.firstPixelFrom.y)));
    }
    EXPECT_EQ(doc->GetUndoLevel(), 1);
    EXPECT_TRUE(doc->GetSelection().points.empty());
    doc->OnEditUndo();
    EXPECT_EQ(doc->GetPicture()->GetWidth(), 80u);
  }
}

TEST_F(SelectionCropTest, ClearedSelectionLeavesNothingToCrop) {
  auto doc = Doc(20, 20);
  doc->SetSelection({{{1, 1}, {5, 1}, {5, 5}}, false}, SelectionMaskChange::kFromPoints, {});
  // Clears a selection that was really set, so the mask has something to lose.
  doc->SetSelection({}, SelectionMaskChange::kClear, {});
  EXPECT_FALSE(doc->GetPicture()->HasSelection());
  EXPECT_FALSE(doc->OnCrop());
  EXPECT_EQ(doc->GetUndoLevel(), 0);
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace
