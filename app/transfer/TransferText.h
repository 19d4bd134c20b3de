#pragma once
// Fixed UTF-16 fields of the transfer blocks: terminated, the rest zero.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes the text (shorter than `units`) and zero-fills the rest of the field.
void WriteUnitField(uint8_t* field, size_t units, std::u16string_view text);
// False when no 0 unit occurs inside the field.
bool ReadUnitField(const uint8_t* field, size_t units, std::u16string& text);
