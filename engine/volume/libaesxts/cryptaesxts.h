#pragma once
// AES-256-XTS for archive clusters: key derivation, the sector tweak and Crypto++'s XTS, the reference that
// ArchiveCipher's faster path must match byte for byte.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

inline constexpr size_t kXtsKeyLength = 64;    // two AES-256 keys
inline constexpr size_t kXtsTweakLength = 16;  // one AES block
inline constexpr char kXtsKeyInfo[] = "CFX-AES256-XTS";

// HKDF with SHA-256 (RFC 5869).
std::string HkdfSha256(const std::string& ikm, const std::string& salt, const std::string& info, size_t length);

// The 64-byte XTS key of a data key: HKDF-SHA-256 with the data IV as salt and kXtsKeyInfo as info.
std::string DeriveXtsKey(const std::string& key, const std::string& iv);

// The tweak of a sector: twelve zero bytes, then the sector number big-endian.
std::string XtsTweak(uint32_t sector);

// Encipher / decipher `length` bytes (at least one AES block). Bad arguments raise std::invalid_argument;
// errors of the cipher library propagate as CryptoPP::Exception.
std::unique_ptr<uint8_t[]> XtsEncrypt(const uint8_t* data, size_t length, const std::string& key,
                                      const std::string& tweak);
std::unique_ptr<uint8_t[]> XtsDecrypt(const uint8_t* data, size_t length, const std::string& key,
                                      const std::string& tweak);
