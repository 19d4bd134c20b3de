#pragma once
// What the Change Archive Space dialog accepts: the typed size, rounded up to whole GiB, must hold every
// cluster in use, be no smaller than the smallest archive and no larger than the format's table can number.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint64_t kSpaceStep = 1ull << 30;  // sizes are rounded up to whole GiB

enum class SpaceRefusal { kNone, kNotASize, kBelowMinimum, kAboveMaximum };

struct SpaceRequestCheck {
  SpaceRefusal refusal = SpaceRefusal::kNone;
  uint64_t size = 0;  // the rounded size to resize to, when accepted
};

// The smallest whole-GiB size that keeps the clusters up to `highestUsedCluster`.
uint64_t MinimumArchiveSpace(uint32_t highestUsedCluster);
// The largest whole-GiB size whose cluster numbers fit 32 bits.
uint64_t MaximumArchiveSpace();

// The text the dialog starts with: the current space, as the Encrypted Archive page shows it.
std::u16string CurrentSpaceText(uint32_t clusterCount);
// A size text ("8 GB", "1.5 TB", or the page's "4 GB (4,294,951,684 Bytes)") checked and rounded up.
SpaceRequestCheck CheckArchiveSpace(std::u16string_view text, uint32_t highestUsedCluster);
