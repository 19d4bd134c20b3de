#pragma once
// Attribute bytes of archive entries as letters (lists, property pages) and as words (the property sheet).
#include <cstdint>
#include <string>
#include <string_view>

// One letter per set bit, in bit order: 0x01 R, 0x02 H, 0x04 S, 0x08 P, 0x10 F, 0x20 A, 0x40 E.
std::u16string FormatAttributeLetters(uint8_t attributes);

// The words of the library for S ("system"), R ("Read only") and A ("archive"), in that order whatever the
// order of the letters, joined by single blanks. The other letters have no word in the libraries.
std::u16string FormatAttributeNames(std::u16string_view letters);
