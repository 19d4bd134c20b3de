#pragma once

#include <cstddef>
#include <string>

// HMAC-SHA256 of text under key as 64 lower-case hex digits; empty when it cannot be computed.
std::string HmacSha256Hex(const std::string& key, const std::string& text);

// The bytes as lower-case hex digits, high nibble first.
std::string ToLowerHex(const void* data, size_t size);
