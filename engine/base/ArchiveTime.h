#pragma once
// Times as listings and item details keep them: seconds since 1970-01-01 UTC, unsigned. Every time of the disk
// or the clock goes through here on its way into an archive, so none arrives in another unit.
#include <cstdint>
#include <ctime>

// A disk or clock time in seconds since 1970; a time before 1970 is kept as 0.
uint64_t ArchiveTimeFromUnix(int64_t seconds);
inline uint64_t ArchiveTimeFromTimespec(const struct timespec& time) { return ArchiveTimeFromUnix(time.tv_sec); }
// The clock, now.
uint64_t ArchiveTimeNow();
