#pragma once
// Windows FILETIME values (100 ns units since 1601) against the archive's seconds since 1970, both UTC.
#include <cstdint>

inline constexpr uint64_t kFileTimeOf1970 = 116444736000000000ull;

// Saturates at the largest FILETIME instead of wrapping.
uint64_t SecondsToFileTime(uint64_t seconds);
// A time before 1970 has no place in the archive's unsigned seconds: it becomes 0.
uint64_t FileTimeToSeconds(uint64_t fileTime);
