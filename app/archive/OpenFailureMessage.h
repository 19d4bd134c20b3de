#pragma once
// The failure codes of the online-lock service and its client, and the message each shows before the
// operation's own failure message.
#include <cstdint>
#include <string_view>

// The string id for a code, compared byte for byte; 0 for an empty or unlisted code (then only the general
// failure message is shown).
uint32_t ArchiveOpenFailure(std::string_view code);
