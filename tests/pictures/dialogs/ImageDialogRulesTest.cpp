/*
 * Checks the rules behind the image operation dialogs without opening a window: how picture sizes,
 * typed texts and remembered parameters turn into field values, message ids and stored settings.
 * The size tests fill an ImageOperationParams, pass it through a rule and compare the outcome; the
 * resample ones also write edited fields back with StoreResampleFields before ResampleStartProblem
 * judges them. In the field checks and the start checks a message id of 0 means accepted.
 */
#include <gtest/gtest.h>

#include "imaging/PictureGeometry.h"
#include "pictures/dialogs/ImageDialogRules.h"
#include "resources/resource.h"

TEST(ImageDialogRules, ResampleFactorAndKeptRatioOnA400x300Picture) {
  ImageOperationParams params;
  params.resampleWidth = 1000, params.resampleHeight = 20;  // what the last resample asked for
  // The remembered 1000 x 20 must not reach the fields; it differs from 400 x 300 in both numbers,
  // so a mix-up shows at once.
  ResampleFields f = ResampleFieldsFor(params, 400, 300);
  EXPECT_FLOAT_EQ(f.aspect, 400.0f / 300.0f);
  // The dialog opens on the picture's own size, with or without the kept ratio.
  EXPECT_EQ(f.newWidth, 400u);
  EXPECT_EQ(f.newHeight, 300u);
  params.resampleKeepRatio = 0;
  EXPECT_EQ(ResampleFieldsFor(params, 400, 300).newHeight, 300u);
  EXPECT_EQ(ResampleFieldsFor(params, 33, 7).newWidth, 33u);
  // Typing width 1000, height 100, width 100 with the ratio kept.
  EXPECT_EQ(ResampleHeightForWidth(1000, f.aspect), 750u);
  // The ratio is width over height, so a height comes from dividing, 100 / 1.333 = 75, and a width
  // from multiplying, 100 * 1.333 = 133.3, given as 133.
  EXPECT_EQ(ResampleHeightForWidth(100, f.aspect), 75u);
  EXPECT_EQ(ResampleWidthForHeight(100, f.aspect), 133u);
  // A ratio of zero yields 0 instead of being used as a divisor.
  EXPECT_EQ(ResampleHeightForWidth(100, 0.0f), 0u);

  // OK with the factor: the sizes follow it, cut toward zero; negative factors count by their size.
  for (auto [factor, width, height] : {std::tuple{0.5f, 200, 150}, {1.5f, 600, 450}, {-2.0f, 800, 600}}) {
    // Factor 0.5 turns 400 x 300 into 200 x 150, and -2 gives 800 x 600. The same params serve
    // each pass, so every store has to replace the sizes of the pass before.
    f.byFactor = 1, f.factor = factor;
    StoreResampleFields(f, params);
    EXPECT_EQ(params.resampleWidth, width) << factor;
    EXPECT_EQ(params.resampleHeight, height) << factor;
    EXPECT_EQ(ResampleStartProblem(params), 0u);
  }
  // Sizes typed by hand stay as typed.
  f.byFactor = 0, f.newWidth = 321, f.newHeight = 123;
  // The fields still hold the factor -2 and the ratio 1.333 here, and neither may touch the typed
  // sizes; with the ratio applied, width 321 would give a height near 240.
  StoreResampleFields(f, params);
  EXPECT_EQ(params.resampleWidth, 321);
  EXPECT_EQ(params.resampleHeight, 123);
}

TEST(ImageDialogRules, FactorFieldWhileTypingAndOnOk) {
  // Finished and parses are separate answers: "1." already reads as 1 but is not finished, while
  // "abc" is finished and still no number.
  struct Case {
    const char* text;
    bool finished;
    bool parses;
    double value;
  };
  // A comma serves as the decimal sign and blanks around the number are ignored. "1e40" is well
  // formed but refused, since the largest float is about 3.4e38.
  const Case cases[] = {
      {"", false, false, 0},    {"1.", false, true, 1.0}, {"1.50", false, true, 1.5}, {"1.5", true, true, 1.5},
      {"-2", true, true, -2.0}, {"10", true, true, 10.0}, {"0,5", true, true, 0.5},   {" 2 ", true, true, 2.0},
      {"abc", true, false, 0},  {"1.5x", true, false, 0}, {".", false, false, 0},     {"1e40", true, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FactorTextIsFinished(c.text), c.finished) << '"' << c.text << '"';
    const FieldCheck check = CheckField(c.text, FieldKind::kFloat);
    EXPECT_EQ(check.ok, c.parses) << '"' << c.text << '"';
    if (c.parses) EXPECT_DOUBLE_EQ(check.value, c.value) << c.text;
    else EXPECT_EQ(check.messageId, uint32_t(IDS_PARSE_NUMBER)) << c.text;
  }
}

TEST(ImageDialogRules, WholeNumberFieldsAndTheirMessages) {
  // With hasRange false, min and max play no part, which is why -20 passes although both are 0.
  struct Case {
    const char* text;
    FieldKind kind;
    bool hasRange;
    int64_t min, max;
    uint32_t message;  // 0: accepted
  };
  // Text that does not fit the type and a number outside the range get different messages: 256 is
  // a good integer beyond 255, but 99999999999 exceeds 32 bits and is reported as no integer.
  // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit value holds.
  const Case cases[] = {
      {"128", FieldKind::kInt, true, 0, 255, 0},
      {"256", FieldKind::kInt, true, 0, 255, IDS_PARSE_INT_RANGE},
      {"-1", FieldKind::kInt, true, 0, 255, IDS_PARSE_INT_RANGE},
      {"12.5", FieldKind::kInt, false, 0, 0, IDS_PARSE_INTEGER},
      {"", FieldKind::kInt, false, 0, 0, IDS_PARSE_INTEGER},
      {"-20", FieldKind::kInt, false, 0, 0, 0},
      {"99999999999", FieldKind::kInt, false, 0, 0, IDS_PARSE_INTEGER},
      {"640", FieldKind::kUnsigned, false, 0, 0, 0},
      {"-640", FieldKind::kUnsigned, false, 0, 0, IDS_PARSE_UNSIGNED},
      {"4294967296", FieldKind::kUnsigned, false, 0, 0, IDS_PARSE_UNSIGNED},
  };
  for (const Case& c : cases) {
    const FieldCheck check = CheckField(c.text, c.kind, c.hasRange, c.min, c.max);
    EXPECT_EQ(check.ok, c.message == 0) << c.text;
    EXPECT_EQ(check.messageId, c.message) << c.text;
  }
  // A check refused for its range still carries the limits and the parsed number, so a caller can
  // name the limits or go on with the value.
  const FieldCheck range = CheckField("300", FieldKind::kInt, true, 2, 256);
  EXPECT_EQ(range.minValue, 2);
  EXPECT_EQ(range.maxValue, 256);
  EXPECT_EQ(range.value, 300);
}

TEST(ImageDialogRules, ExpandSidesCanvasAndStartChecks) {
  ImageOperationParams params;  // enlarge sides 20/20/10/10
  params.expandBySides = 1;
  EXPECT_EQ(ExpandStartProblem(params, 400, 300), 0u);
  CanvasSides sides;
  ASSERT_TRUE(ComputeCanvasSides(params, 400, 300, sides));
  EXPECT_EQ(400 + sides.left + sides.right, 440);
  EXPECT_EQ(300 + sides.top + sides.bottom, 320);

  // New dimension with centring: the odd pixel goes to the right and the bottom.
  params.expandBySides = 0, params.expandWidth = 201, params.expandHeight = 103;
  // Of the 101 extra columns 50 go left and 51 right; of the 3 extra rows 1 goes on top and 2
  // below.
  ASSERT_TRUE(ComputeCanvasSides(params, 100, 100, sides));
  EXPECT_EQ(sides.left, 50);
  EXPECT_EQ(sides.right, 51);
  EXPECT_EQ(sides.top, 1);
  EXPECT_EQ(sides.bottom, 2);

  // The fields never show less than the picture; the ratio follows as for Resample.
  int32_t w = 0, h = 0;
  params.expandWidth = 300, params.expandHeight = 900;
  // Only the width of 300 lies below the picture's 400 and is raised; the height of 900 passes
  // unchanged.
  ExpandFieldSizes(params, 400, 300, w, h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 900);
  EXPECT_EQ(ExpandHeightForWidth(1000, 400.0f / 300.0f), 750);
  EXPECT_EQ(ExpandWidthForHeight(100, 400.0f / 300.0f), 133);

  struct Case {
    uint8_t bySides;
    int32_t width, height, left, right;
    uint32_t problem;
  };
  // By sides, width and height are ignored: left -1 makes the canvas 399 wide, one short of the
  // picture. Two sides of INT32_MAX add up to more than 32 bits hold and must be refused, not
  // wrapped. 16384 x 16384, 268435456 pixels, is still accepted.
  const Case cases[] = {
      {0, 399, 300, 0, 0, IDS_CANVAS_TOO_SMALL},
      {1, 0, 0, -1, 0, IDS_CANVAS_TOO_SMALL},
      {0, 2000000, 300, 0, 0, IDS_NEW_SIZE_OUT_OF_RANGE},
      {0, 100000, 100000, 0, 0, IDS_NEW_SIZE_OUT_OF_RANGE},
      {1, 0, 0, INT32_MAX, INT32_MAX, IDS_NEW_SIZE_OUT_OF_RANGE},
      {0, int32_t(kMaxPictureSide), 300, 0, 0, IDS_NEW_SIZE_OUT_OF_RANGE},  // too many pixels in all
      {0, 16384, 16384, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Fresh parameters for each row keep the top and bottom sides at their defaults.
    ImageOperationParams p;
    p.expandBySides = c.bySides, p.expandWidth = c.width, p.expandHeight = c.height;
    p.expandLeft = c.left, p.expandRight = c.right;
    EXPECT_EQ(ExpandStartProblem(p, 400, 300), c.problem) << c.width << "x" << c.height << " " << c.left;
  }
}

TEST(ImageDialogRules, ResampleRefusesSizesBeforeStarting) {
  for (auto [width, height, accepted] : {std::tuple{1, 1, true}, {0, 10, false}, {10, -1, false},
                                         {int32_t(kMaxPictureSide) + 1, 1, false}, {20000, 20000, false},
                                         {16384, 16384, true}}) {
    ImageOperationParams params;
    params.resampleWidth = width, params.resampleHeight = height;
    EXPECT_EQ(ResampleStartProblem(params), accepted ? 0u : uint32_t(IDS_NEW_SIZE_OUT_OF_RANGE)) << width << "x" << height;
  }
  // A huge factor gives a refused size, never a wrapped small one.
  ImageOperationParams params;
  ResampleFields f = ResampleFieldsFor(params, 400, 300);
  // 400 times 1e30 fits no integer type, so the conversion has to be limited before the size is
  // stored.
  f.byFactor = 1, f.factor = 1e30f;
  StoreResampleFields(f, params);
  EXPECT_EQ(ResampleStartProblem(params), uint32_t(IDS_NEW_SIZE_OUT_OF_RANGE));
  // 400 and 300 times 0.001 are 0.4 and 0.3, both cut to 0, and a side of 0 is refused.
  f.factor = 0.001f;  // 0 x 0
  StoreResampleFields(f, params);
  EXPECT_EQ(ResampleStartProblem(params), uint32_t(IDS_NEW_SIZE_OUT_OF_RANGE));
}

TEST(ImageDialogRules, DecreaseBppClampsMaxColoursToTheDepth) {
  struct Case {
    uint8_t bits;
    bool limit;
    const char* typed;
    int messages;
    int32_t value;
    bool closes;
  };
  // A typed 300 costs one message and is pulled to 256, but 1 costs two and keeps the dialog open.
  // A depth of 4 bits caps the count at 16 and 1 bit at 2, without a message. Unreadable text
  // falls back to the earlier count when the limit is on, otherwise to the depth's full count.
  const Case cases[] = {
      {8, true, "300", 1, 256, true}, {8, true, "1", 2, 1, false},  {4, false, "100", 0, 16, true},
      {4, true, "100", 0, 16, true},  {4, true, "5", 0, 5, true},   {1, true, "200", 0, 2, true},
      {1, false, "2", 0, 2, true},    {8, false, "x", 1, 256, true}, {8, true, "x", 1, 77, true},
  };
  for (const Case& c : cases) {
    // 77 is the count held before typing; it comes back only in the last row.
    const DecBppOk ok = DecBppOkRule(c.bits, c.limit, CheckField(c.typed, FieldKind::kInt, true, 2, 256), 77);
    EXPECT_EQ(ok.rangeMessages, c.messages) << int(c.bits) << " " << c.typed;
    EXPECT_EQ(ok.maxColors, c.value) << int(c.bits) << " " << c.typed;
    EXPECT_EQ(ok.closes, c.closes) << int(c.bits) << " " << c.typed;
  }
  // Depths without a radio button of their own select a fallback: the first button when
  // decreasing, the last when increasing.
  for (auto [bits, decIndex, incIndex] : {std::tuple{uint8_t(1), 0, 2}, {uint8_t(4), 1, 0}, {uint8_t(8), 2, 1},
                                          {uint8_t(16), 0, 2}, {uint8_t(24), 0, 2}}) {
    EXPECT_EQ(DecBppRadioIndex(bits), decIndex) << int(bits);
    EXPECT_EQ(IncBppRadioIndex(bits), incIndex) << int(bits);
  }
  // Going from depth to button and back is therefore not always the identity: 16 comes back as 24.
  EXPECT_EQ(IncBppBitsAt(IncBppRadioIndex(16)), 24);
  EXPECT_EQ(DecBppBitsAt(DecBppRadioIndex(4)), 4);
}

TEST(ImageDialogRules, ComboListsStandInForMissingDataAndClampBadIndexes) {
  struct Case {
    uint16_t dialog;
    int control;
    int count, defaultIndex;
  };
  for (const Case& c : {Case{IDD_ROTATE, IDC_ROTATE_INTERPOLATION, 7, 1}, Case{IDD_ROTATE, IDC_ROTATE_OVERFLOW, 7, 0},
                        Case{IDD_RESAMPLE, IDC_RESAMPLE_INTERPOLATION, 8, 2}}) {
    const ComboList* list = FindComboList(c.dialog, c.control);
    // The list is dereferenced next, so a missing one must end the test here.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ComboStringIds(*list).size(), size_t(c.count));
    // The count itself is the first index past the end and must be caught like -1 and 255.
    for (int bad : {-1, 255, c.count}) EXPECT_EQ(ClampComboIndex(*list, bad), c.defaultIndex) << bad;
    EXPECT_EQ(ClampComboIndex(*list, c.count - 1), c.count - 1);
  }
  EXPECT_EQ(ComboStringIds(*FindComboList(IDD_ROTATE, IDC_ROTATE_OVERFLOW)).back(), uint32_t(IDS_ROTATE_OVERFLOW_6));
  EXPECT_EQ(FindComboList(IDD_THRESHOLD, 1019), nullptr);
}

TEST(ImageDialogRules, PaletteReadoutAndColourEditing) {
  // RgbQuad lists blue first, so 255 in third place is red; the readout puts red first.
  RgbQuad red{0, 0, 255, 0};
  EXPECT_EQ(PaletteReadout(0, red), " I : 0, RGBA : 255, 0, 0, 0");
  EXPECT_EQ(PaletteEntryColor(red, false), 0x0000FFu);
  RgbQuad entry{10, 20, 30, 200};
  // In alpha mode the entry is drawn as a grey of its alpha: 200 is C8 in all three channels.
  EXPECT_EQ(PaletteEntryColor(entry, true), 0xC8C8C8u);
  ApplyPickedColor(entry, true, 0xFF0080);  // RGB(128, 0, 255) with alpha editing: alpha 128, colour kept
  EXPECT_EQ(entry, (RgbQuad{10, 20, 30, 128}));
  // Outside alpha mode the three colour channels change and the alpha of 128 set just before must
  // survive.
  ApplyPickedColor(entry, false, 0xFF0080);
  EXPECT_EQ(entry, (RgbQuad{255, 0, 128, 128}));
}
