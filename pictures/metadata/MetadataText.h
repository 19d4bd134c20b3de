#pragma once
// Turning the byte texts of picture metadata into UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Windows-1252 to UTF-8; the five unassigned bytes map to U+FFFD.
std::string Cp1252ToUtf8(std::string_view bytes);

// A text of unknown encoding: itself when it is valid UTF-8, else read as Windows-1252.
std::string DecodeUnknownText(std::string_view bytes);

// An IPTC text by the record's coded character set (dataset 1:90, raw): ESC % G is UTF-8, ESC . A and
// ESC - A are ISO 8859-1; without a known set, by UTF-8 validity, else Windows-1252.
std::string DecodeIptcText(std::string_view bytes, std::string_view codedCharacterSet);

// UTF-16 little-endian bytes (XPComment and friends) to UTF-8, up to the first zero unit; an odd last byte is
// dropped and unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);

// The longest prefix of at most `maxBytes` bytes that ends on a UTF-8 character boundary.
std::string CutUtf8(std::string_view text, size_t maxBytes);
