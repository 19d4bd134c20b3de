// What every fuzz target defines besides LLVMFuzzerTestOneInput, and small helpers for its seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

using FuzzInput = std::vector<uint8_t>;

// Well-formed inputs to start from. `libraries` holds the bytes of resource libraries named on the command
// line (`NAME --write-seeds DIR [LIBRARY...]`); targets that read resources take theirs from them too.
std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>& libraries);

// Little-endian 16-bit words, as the resource formats are written.
inline FuzzInput Words(std::initializer_list<uint16_t> words)
{
    FuzzInput out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w & 0xFF));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    return out;
}

inline FuzzInput Utf16Bytes(std::u16string_view text)
{
    FuzzInput out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

inline FuzzInput Utf8Bytes(std::string_view text) { return FuzzInput(text.begin(), text.end()); }

// Stops the run as a crash: a parser accepted something it then cannot reproduce.
[[noreturn]] inline void FuzzFailure() { __builtin_trap(); }
