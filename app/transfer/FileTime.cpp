/*
 * Converts between archive seconds and FILETIME ticks, clamping where the result would not fit.
 */
#include "app/transfer/FileTime.h"

#include <limits>

namespace {
constexpr uint64_t kTicksPerSecond = 10000000;
}

uint64_t SecondsToFileTime(uint64_t seconds) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Tested by division first, since the product itself could already wrap.
  if (seconds > (kMax - kFileTimeOf1970) / kTicksPerSecond) return kMax;
  return seconds * kTicksPerSecond + kFileTimeOf1970;
}

uint64_t FileTimeToSeconds(uint64_t fileTime) {
  return fileTime < kFileTimeOf1970 ? 0 : (fileTime - kFileTimeOf1970) / kTicksPerSecond;
}
