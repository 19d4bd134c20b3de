// What the Change Archive Space dialog accepts, and the size it hands on.
#include <gtest/gtest.h>

#include "app/archiveinfo/ArchiveSpaceRequest.h"
#include "engine/volume/ArchiveLayout.h"

namespace {
// Whole GiB in bytes, the step in which the dialog hands sizes on.
constexpr uint64_t GiB(uint64_t n) { return n << 30; }
}  // namespace

TEST(ArchiveSpaceRequest, RefusesWhatIsNoSizeTooSmallOrTooLargeAndRoundsTheRestUp) {
  const struct {
    const char16_t* text;
    uint32_t highest;  // the header's highest used cluster
    SpaceRefusal refusal;
    // Bytes handed on. Refused rows expect 0, so the size is checked on refusals too. Accepted
    // sizes go up to the next whole GiB: "4.5 gb" gives 5 GiB, and the preset text, 15,612 bytes
    // short of 4 GiB, gives 4.
    uint64_t size;
  } kCases[] = {
      {u"x", 2, SpaceRefusal::kNotASize, 0},
      {u"8 XB", 2, SpaceRefusal::kNotASize, 0},
      {u"", 2, SpaceRefusal::kBelowMinimum, 0},
      {u"3 MB", 1000, SpaceRefusal::kBelowMinimum, 0},  // the archive uses about 16 MB
      {u"3 MB", 2, SpaceRefusal::kBelowMinimum, 0},     // 1 GB holds no archive
      {u"8 GB", 600000, SpaceRefusal::kBelowMinimum, 0},  // uses about 9.2 GB
      {u"10 GB", 600000, SpaceRefusal::kNone, GiB(10)},
      {u"8 GB", 2, SpaceRefusal::kNone, GiB(8)},
      {u"4.5 gb", 0, SpaceRefusal::kNone, GiB(5)},
      {u"4 GB (4,294,951,684 Bytes)", 2, SpaceRefusal::kNone, GiB(4)},  // the text the dialog starts with
      {u"65551 GB", 2, SpaceRefusal::kNone, GiB(65551)},
      {u"65552 GB", 2, SpaceRefusal::kAboveMaximum, 0},
      {u"16000000 TB", 2, SpaceRefusal::kAboveMaximum, 0},
  };
  for (const auto& c : kCases) {
    const SpaceRequestCheck d = CheckArchiveSpace(c.text, c.highest);
    // Narrowing unit by unit is enough for the failure message, since each text is plain ASCII.
    EXPECT_EQ(d.refusal, c.refusal) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(d.size, c.size);
  }
}

TEST(ArchiveSpaceRequest, LimitsAreWhatTheFormatHolds) {
  EXPECT_EQ(MinimumArchiveSpace(0), GiB(4));
  EXPECT_NE(CapacityFromSize(MinimumArchiveSpace(2)), 0u);
  const uint32_t highest = 600000;
  // These two lines pin the minimum from both sides: it must hold cluster 600000, and one GiB less
  // must not.
  EXPECT_GT(CapacityFromSize(MinimumArchiveSpace(highest)), highest);
  EXPECT_LE(CapacityFromSize(MinimumArchiveSpace(highest) - GiB(1)), highest);
  // CapacityFromSize answers 0 for a size the format cannot hold, so the maximum is tight to one
  // GiB as well.
  EXPECT_NE(CapacityFromSize(MaximumArchiveSpace()), 0u);
  EXPECT_EQ(CapacityFromSize(MaximumArchiveSpace() + GiB(1)), 0u);
  EXPECT_EQ(CurrentSpaceText(262081), u"4 GB (4,294,951,684 Bytes)");
}
