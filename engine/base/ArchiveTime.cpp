/*
 * Clamps signed Unix seconds, turning zero and earlier times into 0.
 */
#include "engine/base/ArchiveTime.h"

uint64_t ArchiveTimeFromUnix(int64_t seconds) { return seconds > 0 ? static_cast<uint64_t>(seconds) : 0; }

uint64_t ArchiveTimeNow() { return ArchiveTimeFromUnix(static_cast<int64_t>(std::time(nullptr))); }
