#pragma once
// Texts for the shell without wxWidgets: library strings with a fall-back, and UTF-8 input.
#include <cstdint>
#include <string>
#include <string_view>

// The library's string, or `fallback` (empty when null) when the current library has none.
std::u16string LoadStringOrDefault(uint32_t stringId, const char16_t* fallback = nullptr);

// Strict UTF-8 to UTF-16: empty for empty input and for input that is not valid UTF-8.
std::u16string Utf8ToCString(std::string_view utf8);
