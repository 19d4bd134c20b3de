#pragma once
// A failure the engine reported, in words: its message from the language library, with the system's reason
// where the message names one; "error N" only when the library has no text for it.
#include <cstdint>
#include <string>

std::u16string EngineErrorText(uint32_t id, int systemError);
// Of the last error this thread's engine calls left (GetLastErrorId, GetLastSystemError); empty when none.
std::u16string LastEngineErrorText();
