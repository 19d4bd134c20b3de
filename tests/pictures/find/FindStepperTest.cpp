// The hit list's stepping and the lines a Find All hands to the output pane.
#include <gtest/gtest.h>

#include "pictures/find/FindOutputLines.h"
#include "pictures/find/FindStepper.h"

namespace {

// Each hit differs only in its second text: d0, d1 and so on. One character is added to '0', so
// the names stay digits for up to ten hits.
std::vector<FindResult> Hits(int count) {
  std::vector<FindResult> hits;
  for (int i = 0; i < count; ++i) hits.push_back({u"\\", u"d" + std::u16string(1, char16_t(u'0' + i)), u"line"});
  return hits;
}

TEST(FindStepperTest, StepsWrapAtBothEndsFromTheFirstHit) {
  // Each step's return value is compared, not just the last. With three hits, "ppnn" starts at 0,
  // wraps back to 2, goes to 1, then forward to 2 and wraps to 0.
  const struct {
    int hits;
    const char* steps;  // n: Find Next, p: Find Previous
    std::vector<int> selected;
  } cases[] = {
      {3, "nnn", {1, 2, 0}},
      {3, "p", {2}},
      {3, "ppnn", {2, 1, 2, 0}},
      {1, "nnp", {0, 0, 0}},
      {0, "np", {-1, -1}},
  };
  for (const auto& c : cases) {
    CFindStepper stepper;
    stepper.SetHits(Hits(c.hits), {});
    // Setting the hits already selects the first, which is why the first Next gives 1 and not 0.
    EXPECT_EQ(stepper.Current(), c.hits ? 0 : -1);
    std::vector<int> selected;
    for (const char* s = c.steps; *s; ++s) selected.push_back(*s == 'n' ? stepper.Next() : stepper.Previous());
    EXPECT_EQ(selected, c.selected) << c.hits << " " << c.steps;
  }
}

TEST(FindStepperTest, EachHitKeepsItsLineAndClearForgetsThem) {
  CFindStepper stepper;
  // Two lines for three hits: index 2 is a hit without an entry, index 3 is past the hits, and
  // both must answer -1.
  stepper.SetHits(Hits(3), {7, -1});
  EXPECT_EQ(stepper.LineOf(0), 7);
  EXPECT_EQ(stepper.LineOf(1), -1);  // refused by the pane
  EXPECT_EQ(stepper.LineOf(2), -1);  // no line given
  EXPECT_EQ(stepper.LineOf(3), -1);
  stepper.Clear();
  EXPECT_TRUE(stepper.Empty());
  EXPECT_EQ(stepper.Current(), -1);
  EXPECT_EQ(stepper.Next(), -1);
}

TEST(FindOutputLinesTest, NotFoundLineAndNotesOutsideTheHits) {
  const FindLineTexts texts{u"Deposit not found !", u"cancelled", u"%1!u! too complex", u"%1!u! unreadable"};
  FindOutcome outcome;
  FindOutputLines lines = MakeFindOutputLines(outcome, texts);
  ASSERT_EQ(lines.hits.size(), 1u);
  EXPECT_EQ(lines.hits[0].shownText, u"Deposit not found !");
  EXPECT_TRUE(lines.hits[0].folderPath.empty());
  EXPECT_TRUE(lines.notes.empty());

  // Real hits replace the not-found line. The notes come in a fixed order, with each count put in
  // place of %1!u!.
  outcome.hits = Hits(2);
  outcome.cancelled = true;
  outcome.limitHits = 3;
  outcome.unreadable = 1;
  lines = MakeFindOutputLines(outcome, texts);
  EXPECT_EQ(lines.hits.size(), 2u);
  std::vector<std::u16string> notes;
  for (const FindResult& note : lines.notes) notes.push_back(note.shownText);
  EXPECT_EQ(notes, (std::vector<std::u16string>{u"cancelled", u"3 too complex", u"1 unreadable"}));

  // The hits, the cancel flag and both counts are still set from above, so this shows that a
  // failure overrides them all.
  outcome.failed = true;  // the search did not run: nothing at all
  lines = MakeFindOutputLines(outcome, texts);
  EXPECT_TRUE(lines.hits.empty());
  EXPECT_TRUE(lines.notes.empty());
}

}  // namespace
