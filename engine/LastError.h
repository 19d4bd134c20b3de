#pragma once
#include <cstdint>

// The engine reports a failure as a false or zero result plus a string id that the user interface turns into a
// message from the language library. The id lives per thread, so the archive worker and the UI never mix them.
void SetLastErrorId(uint32_t id);
uint32_t GetLastErrorId();
