/*
 * Derives XTS keys, builds sector tweaks and runs whole buffers through Crypto++'s AES-XTS. A
 * caller turns a data key and IV into the 64-byte key with DeriveXtsKey, makes the tweak with
 * XtsTweak and passes both to XtsEncrypt or XtsDecrypt, which check the arguments and then share
 * one template. Nothing is kept between calls, so each one sets up its key again and returns a new
 * buffer.
 */
#include "engine/volume/libaesxts/cryptaesxts.h"

#include <crypto++/aes.h>
#include <crypto++/hkdf.h>
#include <crypto++/misc.h>
#include <crypto++/sha.h>
#include <crypto++/xts.h>

#include <stdexcept>

namespace {

void CheckArguments(const uint8_t* data, size_t length, const std::string& key, const std::string& tweak,
                    const char* dataMessage) {
  if (data == nullptr || length == 0) throw std::invalid_argument(dataMessage);
  // Also turns away 32 bytes, a length XTS itself would take as two AES-128 keys.
  if (key.size() != kXtsKeyLength) throw std::invalid_argument("keystr length mismatch");
  if (tweak.size() != kXtsTweakLength) throw std::invalid_argument("ivstr must be 16 bytes (XTS tweak)");
}

// Direction is Crypto++'s encryption or decryption class; both take the same calls, so one body
// serves both ways.
template <typename Direction>
std::unique_ptr<uint8_t[]> Process(const uint8_t* data, size_t length, const std::string& key,
                                   const std::string& tweak) {
  Direction cipher;
  cipher.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(),
                      reinterpret_cast<const CryptoPP::byte*>(tweak.data()), tweak.size());
  auto out = std::make_unique<uint8_t[]>(length);
  cipher.ProcessData(out.get(), data, length);
  return out;
}

}  // namespace

std::string HkdfSha256(const std::string& ikm, const std::string& salt, const std::string& info, size_t length) {
  CryptoPP::SecByteBlock derived(length);
  CryptoPP::HKDF<CryptoPP::SHA256> hkdf;
  hkdf.DeriveKey(derived, derived.size(), reinterpret_cast<const CryptoPP::byte*>(ikm.data()), ikm.size(),
                 reinterpret_cast<const CryptoPP::byte*>(salt.data()), salt.size(),
                 reinterpret_cast<const CryptoPP::byte*>(info.data()), info.size());
  return std::string(reinterpret_cast<const char*>(derived.data()), derived.size());  // SecByteBlock wipes itself
}

std::string DeriveXtsKey(const std::string& key, const std::string& iv) {
  // sizeof counts the array's terminating zero, which must stay out of the info: one byte more
  // would derive a different key.
  return HkdfSha256(key, iv, std::string(kXtsKeyInfo, sizeof kXtsKeyInfo - 1), kXtsKeyLength);
}

std::string XtsTweak(uint32_t sector) {
  std::string tweak(kXtsTweakLength, '\0');
  // Sector 0x01020304 puts 01 02 03 04 into bytes 12 to 15; each cast keeps only the low byte of
  // its shift.
  tweak[12] = static_cast<char>(sector >> 24);
  tweak[13] = static_cast<char>(sector >> 16);
  tweak[14] = static_cast<char>(sector >> 8);
  tweak[15] = static_cast<char>(sector);
  return tweak;
}

std::unique_ptr<uint8_t[]> XtsEncrypt(const uint8_t* data, size_t length, const std::string& key,
                                      const std::string& tweak) {
  CheckArguments(data, length, key, tweak, "PlainData null or empty");
  return Process<CryptoPP::XTS_Mode<CryptoPP::AES>::Encryption>(data, length, key, tweak);
}

std::unique_ptr<uint8_t[]> XtsDecrypt(const uint8_t* data, size_t length, const std::string& key,
                                      const std::string& tweak) {
  CheckArguments(data, length, key, tweak, "CipherData null or empty");
  return Process<CryptoPP::XTS_Mode<CryptoPP::AES>::Decryption>(data, length, key, tweak);
}
