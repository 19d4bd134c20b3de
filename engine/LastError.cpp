/*
 * Holds the last error id per thread, zero until set.
 */
#include "engine/LastError.h"

namespace {
thread_local uint32_t t_lastErrorId = 0;
}

void SetLastErrorId(uint32_t id) { t_lastErrorId = id; }

uint32_t GetLastErrorId() { return t_lastErrorId; }
