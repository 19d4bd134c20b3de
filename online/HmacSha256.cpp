#include "online/HmacSha256.h"

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

std::string HmacSha256Hex(const std::string& key, const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    try {
        CryptoPP::HMAC<CryptoPP::SHA256> mac(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
        mac.Update(reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
        CryptoPP::byte digest[CryptoPP::SHA256::DIGESTSIZE];
        mac.Final(digest);
        std::string hex;
        hex.reserve(2 * sizeof digest);
        for (CryptoPP::byte b : digest) {
            hex.push_back(kHex[b >> 4]);
            hex.push_back(kHex[b & 15]);
        }
        return hex;
    } catch (const std::exception&) {
        return std::string();
    }
}
