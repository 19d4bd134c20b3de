#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Upper-case hexadecimal, two digits per byte, no separators.
std::string HexEncode(const void* data, size_t length);
inline std::string HexEncode(std::string_view bytes) { return HexEncode(bytes.data(), bytes.size()); }

// The bytes of a text of hexadecimal digit pairs (either case); nullopt for an odd length or any other character.
std::optional<std::string> HexDecode(std::string_view text);
