/*
 * Computes a keyed SHA-256 digest with Crypto++ and spells it out through ToLowerHex, which also
 * serves other bytes.
 */
#include "online/HmacSha256.h"

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

std::string ToLowerHex(const void* data, size_t size)
{
    static const char kHex[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string hex;
    hex.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        // Unsigned bytes keep the index within 0 to 15; 0x0F becomes "0f".
        hex.push_back(kHex[bytes[i] >> 4]);
        hex.push_back(kHex[bytes[i] & 15]);
    }
    return hex;
}

std::string HmacSha256Hex(const std::string& key, const std::string& text)
{
    try {
        CryptoPP::HMAC<CryptoPP::SHA256> mac(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
        mac.Update(reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
        CryptoPP::byte digest[CryptoPP::SHA256::DIGESTSIZE];
        mac.Final(digest);
        return ToLowerHex(digest, sizeof digest);
    } catch (const std::exception&) {
        // A digest always gives 64 digits, so callers can tell failure by the empty string.
        return std::string();
    }
}
