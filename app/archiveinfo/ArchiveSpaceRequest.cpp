#include "app/archiveinfo/ArchiveSpaceRequest.h"

#include "app/helpers/SizeText.h"
#include "engine/base/WideString.h"
#include "engine/volume/ArchiveLayout.h"

namespace {
// Rounded up to whole GiB; 0 when that does not fit 64 bits.
uint64_t RoundUpToStep(uint64_t bytes) {
  if (bytes > UINT64_MAX - (kSpaceStep - 1)) return 0;
  return (bytes + kSpaceStep - 1) / kSpaceStep * kSpaceStep;
}
}  // namespace

uint64_t MinimumArchiveSpace(uint32_t highestUsedCluster) {
  // The table must number the highest used cluster, and never holds fewer entries than the smallest archive.
  uint64_t entries = static_cast<uint64_t>(highestUsedCluster) + 1;
  if (entries > 0xFFFFFFFFull) entries = 0xFFFFFFFFull;
  const uint64_t holdsUsed = ArchiveSpace(static_cast<uint32_t>(entries));
  const uint64_t smallest = RoundUpToStep(kMinArchiveSize);
  const uint64_t used = RoundUpToStep(holdsUsed);
  return used > smallest ? used : smallest;
}

uint64_t MaximumArchiveSpace() {
  // The largest size CapacityFromSize still gives a 32-bit count for, cut down to whole GiB.
  const uint64_t largest = 0xFFFFFFFFull * 16388 + 16387 - 0x7C00;
  return largest / kSpaceStep * kSpaceStep;
}

std::u16string CurrentSpaceText(uint32_t clusterCount) { return FormatByteSize(ArchiveSpace(clusterCount), 0); }

SpaceRequestCheck CheckArchiveSpace(std::u16string_view text, uint32_t highestUsedCluster) {
  // The page's own form carries the byte count in parentheses after the size; the size before them counts.
  if (const size_t open = text.find(u'('); open != std::u16string_view::npos) text = text.substr(0, open);
  SpaceRequestCheck out;
  uint64_t bytes = 0;
  if (!ParseSizeText(text, bytes)) {
    out.refusal = SpaceRefusal::kNotASize;
    return out;
  }
  const uint64_t rounded = RoundUpToStep(bytes);
  if (rounded == 0 && bytes != 0) out.refusal = SpaceRefusal::kAboveMaximum;
  else if (rounded < MinimumArchiveSpace(highestUsedCluster)) out.refusal = SpaceRefusal::kBelowMinimum;
  else if (rounded > MaximumArchiveSpace()) out.refusal = SpaceRefusal::kAboveMaximum;
  else out.size = rounded;
  return out;
}
