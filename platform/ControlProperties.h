// Texts of the dialog initialisation data: 8-bit combo items and the tagged property texts that the
// class library's own controls (link button, image button) read their settings from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// 8-bit resource text to UTF-16: UTF-8 when it is valid UTF-8, else Windows-1252. Stops at the first zero.
std::u16string DecodeResourceText8(const uint8_t* data, size_t size);
inline std::u16string DecodeResourceText8(const std::vector<uint8_t>& bytes)
{
    return DecodeResourceText8(bytes.data(), bytes.size());
}

// "<Tag>value</Tag><Other>...</Other>" into tag -> value. Unclosed or unbalanced tags end the walk.
std::map<std::u16string, std::u16string> ParseControlProperties(const std::u16string& text);
