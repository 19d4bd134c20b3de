#include "engine/volume/ArchiveCipher.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/aes.h>
#include <crypto++/blowfish.h>
#include <crypto++/md5.h>
#include <crypto++/misc.h>
#include <crypto++/modes.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/volume/libaesxts/cryptaesxts.h"

using CryptoPP::byte;

namespace {

const byte* Bytes(const std::string& s) { return reinterpret_cast<const byte*>(s.data()); }

// Key material as a keyed object last saw it, to notice a change of `key` or `iv`.
struct Keyed {
  bool valid = false;
  std::string key;
  std::string iv;
  bool Matches(const std::string& k, const std::string& v) const { return valid && key == k && iv == v; }
  void Remember(const std::string& k, const std::string& v) {
    Forget();
    key = k, iv = v, valid = true;
  }
  void Forget() {
    WipeString(key);
    WipeString(iv);
    valid = false;
  }
};

std::string Padded(const std::string& s, size_t size) {
  std::string out(size, '\0');
  std::memcpy(out.data(), s.data(), s.size() < size ? s.size() : size);
  return out;
}

// The stored archives' Blowfish schedule takes key bytes as signed, so a byte of 0x80 or more fills the upper
// bits of its word. Reference Blowfish over the two words that schedule builds gives exactly that cipher.
std::string BlowfishScheduleKey(const std::string& key) {
  const std::string k = Padded(key, 8);
  std::string words(8, '\0');
  for (int w = 0; w < 2; ++w) {
    uint32_t d = 0;
    for (int i = 0; i < 4; ++i) {
      d = (d << 8) | static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(k[4 * w + i])));
    }
    for (int i = 0; i < 4; ++i) words[4 * w + i] = static_cast<char>(d >> (24 - 8 * i));
  }
  return words;
}

// Multiplies an XTS tweak (little-endian in GF(2^128), x^128 = x^7 + x^2 + x + 1) by x^power: the tweak of the
// block `power` blocks further into the data unit.
void TweakTimesXPower(uint8_t* tweak, uint64_t power) {
  uint64_t lo = 0, hi = 0;
  for (int i = 7; i >= 0; --i) lo = lo << 8 | tweak[i], hi = hi << 8 | tweak[8 + i];
  for (; power >= 8; power -= 8) {
    const uint64_t top = hi >> 56;
    hi = hi << 8 | lo >> 56;
    lo = lo << 8 ^ top ^ top << 1 ^ top << 2 ^ top << 7;
  }
  for (; power > 0; --power) {
    const uint64_t top = hi >> 63;
    hi = hi << 1 | lo >> 63;
    lo = lo << 1 ^ (0x87 & (0 - top));
  }
  for (int i = 0; i < 8; ++i) {
    tweak[i] = static_cast<uint8_t>(lo >> 8 * i);
    tweak[8 + i] = static_cast<uint8_t>(hi >> 8 * i);
  }
}

// The halves of a stored block are little-endian; reference Blowfish reads them big-endian.
void SwapHalves(uint8_t* p, size_t length) {
  for (size_t i = 0; i + 4 <= length; i += 4) {
    std::swap(p[i], p[i + 3]);
    std::swap(p[i + 1], p[i + 2]);
  }
}

}  // namespace

struct ArchiveCipher::Engines {
  Keyed cfbKeyed;
  CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption cfbEncrypt;
  CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption cfbDecrypt;
  std::string cfbIv;

  Keyed blowfishKeyed;
  CryptoPP::Blowfish::Encryption blowfishEncrypt;
  CryptoPP::Blowfish::Decryption blowfishDecrypt;

  // OpenSSL's XTS, keyed once per key change; a call only sets the sector's tweak.
  Keyed xtsKeyed;
  EVP_CIPHER_CTX* xtsEncrypt = nullptr;
  EVP_CIPHER_CTX* xtsDecrypt = nullptr;
  // The key's second half alone, which enciphers the tweak: for starting inside a data unit.
  CryptoPP::AES::Encryption tweakEncrypt;
  CryptoPP::AES::Decryption tweakDecrypt;

  ~Engines() { FreeXts(); }

  // Freeing a context clears its expanded keys.
  void FreeXts() {
    EVP_CIPHER_CTX_free(xtsEncrypt);
    EVP_CIPHER_CTX_free(xtsDecrypt);
    xtsEncrypt = xtsDecrypt = nullptr;
  }

  void Forget() {
    cfbKeyed.Forget();
    blowfishKeyed.Forget();
    xtsKeyed.Forget();
    FreeXts();
    WipeString(cfbIv);
    // Re-keying with zeros overwrites the expanded keys still held by the cipher objects.
    const std::string zero32(32, '\0'), zero16(16, '\0');
    cfbEncrypt.SetKeyWithIV(Bytes(zero32), 32, Bytes(zero16), 16);
    cfbDecrypt.SetKeyWithIV(Bytes(zero32), 32, Bytes(zero16), 16);
    blowfishEncrypt.SetKey(Bytes(zero32), 8);
    blowfishDecrypt.SetKey(Bytes(zero32), 8);
    tweakEncrypt.SetKey(Bytes(zero32), 32);
    tweakDecrypt.SetKey(Bytes(zero32), 32);
  }

  void PrepareCfb(const std::string& key, const std::string& iv) {
    if (cfbKeyed.Matches(key, iv)) return;
    std::string k = Padded(key, 32);
    WipeString(cfbIv);
    cfbIv = Padded(iv, 16);
    cfbEncrypt.SetKeyWithIV(Bytes(k), 32, Bytes(cfbIv), 16);
    cfbDecrypt.SetKeyWithIV(Bytes(k), 32, Bytes(cfbIv), 16);
    WipeString(k);
    cfbKeyed.Remember(key, iv);
  }

  void PrepareBlowfish(const std::string& key) {
    if (blowfishKeyed.Matches(key, std::string())) return;
    std::string k = BlowfishScheduleKey(key);
    blowfishEncrypt.SetKey(Bytes(k), 8);
    blowfishDecrypt.SetKey(Bytes(k), 8);
    WipeString(k);
    blowfishKeyed.Remember(key, std::string());
  }

  bool PrepareXts(const std::string& key, const std::string& iv) {
    if (xtsKeyed.Matches(key, iv)) return true;
    xtsKeyed.Forget();
    FreeXts();
    std::string k = DeriveXtsKey(key, iv);
    const unsigned char tweak[kXtsTweakLength] = {};  // replaced per sector
    xtsEncrypt = EVP_CIPHER_CTX_new();
    xtsDecrypt = EVP_CIPHER_CTX_new();
    const bool ok = xtsEncrypt != nullptr && xtsDecrypt != nullptr &&
                    EVP_EncryptInit_ex(xtsEncrypt, EVP_aes_256_xts(), nullptr, Bytes(k), tweak) == 1 &&
                    EVP_DecryptInit_ex(xtsDecrypt, EVP_aes_256_xts(), nullptr, Bytes(k), tweak) == 1;
    if (ok) {
      tweakEncrypt.SetKey(Bytes(k) + kXtsKeyLength / 2, kXtsKeyLength / 2);
      tweakDecrypt.SetKey(Bytes(k) + kXtsKeyLength / 2, kXtsKeyLength / 2);
    }
    OPENSSL_cleanse(k.data(), k.size());
    k.clear();
    if (!ok) {
      FreeXts();
      return false;
    }
    xtsKeyed.Remember(key, iv);
    return true;
  }

  // One sector as one XTS data unit, `out` may equal `data`.
  bool RunXts(bool encrypt, const uint8_t* data, uint64_t length, uint32_t sector, uint8_t* out) {
    const std::string tweak = XtsTweak(sector);
    return RunXtsUnit(encrypt, data, length, Bytes(tweak), out);
  }

  // Deciphers the blocks of a sector's data unit from block `first` on. OpenSSL starts each call at a unit's
  // first block, with the initial value enciphered under the second key as its tweak; starting it at the value
  // that enciphers to block `first`'s tweak deciphers from there alike.
  bool DecryptXtsFrom(const uint8_t* data, uint64_t length, uint32_t sector, uint64_t first, uint8_t* out) {
    const std::string initial = XtsTweak(sector);
    byte tweak[kXtsTweakLength];
    tweakEncrypt.ProcessBlock(Bytes(initial), tweak);
    TweakTimesXPower(tweak, first);
    tweakDecrypt.ProcessBlock(tweak);
    const bool ok = RunXtsUnit(false, data, length, tweak, out);
    OPENSSL_cleanse(tweak, sizeof tweak);
    return ok;
  }

  bool RunXtsUnit(bool encrypt, const uint8_t* data, uint64_t length, const byte* tweak, uint8_t* out) {
    if (length > static_cast<uint64_t>(INT32_MAX)) return false;
    EVP_CIPHER_CTX* ctx = encrypt ? xtsEncrypt : xtsDecrypt;
    const int set = encrypt ? EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, tweak)
                            : EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, tweak);
    int written = 0;
    return set == 1 && EVP_CipherUpdate(ctx, out, &written, data, static_cast<int>(length)) == 1 &&
           static_cast<uint64_t>(written) == length;
  }
};

ArchiveCipher::ArchiveCipher() : engines_(std::make_unique<Engines>()) {}

ArchiveCipher::~ArchiveCipher() { Wipe(); }

void ArchiveCipher::Wipe() {
  WipeString(key);
  WipeString(iv);
  mode = kCipherNone;
  if (engines_) engines_->Forget();
}

uint64_t ArchiveCipher::ResultLength(uint64_t length) const {
  if (key.empty()) return length;
  switch (mode) {
    case kCipherAes256Cfb:
      return (length + kCfbSegmentSize - 1) / kCfbSegmentSize * kCfbSegmentSize;
    case kCipherBlowfish64:
      return (length + 7) / 8 * 8;
    default:
      return length;
  }
}

bool ArchiveCipher::Run(bool encrypt, const uint8_t* data, uint64_t length, uint32_t sector, uint8_t* out) {
  if (length == 0 || data == nullptr || out == nullptr) return false;
  if (key.empty()) {
    if (out != data) std::memmove(out, data, length);
    return true;
  }
  Engines& e = *engines_;
  try {
    if (mode == kCipherAes256Cfb) {
      e.PrepareCfb(key, iv);
      const uint64_t rounded = ResultLength(length);
      for (uint64_t at = 0; at < length; at += kCfbSegmentSize) {
        const size_t n = static_cast<size_t>(length - at < kCfbSegmentSize ? length - at : kCfbSegmentSize);
        if (encrypt) {
          e.cfbEncrypt.Resynchronize(Bytes(e.cfbIv), 16);
          e.cfbEncrypt.ProcessData(out + at, data + at, n);
        } else {
          e.cfbDecrypt.Resynchronize(Bytes(e.cfbIv), 16);
          e.cfbDecrypt.ProcessData(out + at, data + at, n);
        }
      }
      if (rounded > length) std::memset(out + length, 0, rounded - length);
      return true;
    }
    if (mode == kCipherBlowfish64) {
      e.PrepareBlowfish(key);
      const uint64_t rounded = ResultLength(length);
      if (out != data) std::memmove(out, data, length);
      if (rounded > length) std::memset(out + length, 0, rounded - length);
      SwapHalves(out, rounded);
      CryptoPP::BlockTransformation& bf =
          encrypt ? static_cast<CryptoPP::BlockTransformation&>(e.blowfishEncrypt) : e.blowfishDecrypt;
      bf.AdvancedProcessBlocks(out, nullptr, out, rounded, 0);
      SwapHalves(out, rounded);
      return true;
    }
    if (mode == kCipherAes256Xts && sector != 0) {
      return e.PrepareXts(key, iv) && e.RunXts(encrypt, data, length, sector, out);
    }
  } catch (const CryptoPP::Exception&) {
    return false;
  }
  return false;
}

CipherPart ArchiveCipher::PartOf(uint64_t sectorLength, uint64_t begin, uint64_t end) const {
  uint64_t unit = 0;  // 0: the mode deciphers whole sectors only
  if (key.empty()) {
    unit = 1;
  } else if (mode == kCipherAes256Xts || mode == kCipherAes256Cfb) {
    unit = 16;
  } else if (mode == kCipherBlowfish64) {
    unit = 8;
  }
  if (unit == 0 || sectorLength % unit != 0 || begin >= end || end > sectorLength) return {0, 0, sectorLength};
  CipherPart part;
  part.from = part.read = begin / unit * unit;
  part.to = (end + unit - 1) / unit * unit;
  // A CFB block deciphers from the enciphered block before it; a segment's first from the IV.
  if (!key.empty() && mode == kCipherAes256Cfb && part.from % kCfbSegmentSize != 0) part.read -= unit;
  return part;
}

bool ArchiveCipher::DecryptPart(uint8_t* image, const CipherPart& part, uint32_t sector) {
  if (image == nullptr || part.read > part.from || part.from >= part.to) return false;
  uint8_t* at = image + part.from;
  const uint64_t length = part.to - part.from;
  if (key.empty() || mode == kCipherBlowfish64) return Run(false, at, length, sector, at);
  Engines& e = *engines_;
  try {
    if (mode == kCipherAes256Cfb) {
      e.PrepareCfb(key, iv);
      for (uint64_t pos = part.from; pos < part.to;) {
        const uint64_t stop = std::min<uint64_t>(part.to, (pos / kCfbSegmentSize + 1) * kCfbSegmentSize);
        // Only the first step can start inside a segment; the block before it is still enciphered.
        e.cfbDecrypt.Resynchronize(pos % kCfbSegmentSize == 0 ? Bytes(e.cfbIv) : image + pos - 16, 16);
        e.cfbDecrypt.ProcessData(image + pos, image + pos, static_cast<size_t>(stop - pos));
        pos = stop;
      }
      return true;
    }
    if (mode == kCipherAes256Xts && sector != 0) {
      if (!e.PrepareXts(key, iv)) return false;
      return part.from == 0 ? e.RunXts(false, at, length, sector, at)
                            : e.DecryptXtsFrom(at, length, sector, part.from / 16, at);
    }
  } catch (const CryptoPP::Exception&) {
    return false;
  }
  return false;
}

CipherBuffer ArchiveCipher::RunNew(bool encrypt, const uint8_t* data, uint64_t length, uint32_t sector) {
  if (length == 0) return nullptr;
  CipherBuffer out(static_cast<uint8_t*>(std::calloc(ResultLength(length), 1)));
  if (!out) throw std::bad_alloc();
  if (!Run(encrypt, data, length, sector, out.get())) return nullptr;
  return out;
}

CipherBuffer ArchiveCipher::Encrypt(const uint8_t* data, uint64_t length, uint32_t sector) {
  return RunNew(true, data, length, sector);
}

CipherBuffer ArchiveCipher::Decrypt(const uint8_t* data, uint64_t length, uint32_t sector) {
  return RunNew(false, data, length, sector);
}

bool ArchiveCipher::EncryptInto(const uint8_t* data, uint64_t length, uint32_t sector, uint8_t* out) {
  return Run(true, data, length, sector, out);
}

bool ArchiveCipher::DecryptInto(const uint8_t* data, uint64_t length, uint32_t sector, uint8_t* out) {
  return Run(false, data, length, sector, out);
}

void DeleteArchiveCipher(ArchiveCipher* cipher) {
  if (cipher == nullptr) return;
  cipher->Wipe();
  delete cipher;
}

void WipeString(std::string& secret) {
  if (!secret.empty()) CryptoPP::SecureWipeBuffer(reinterpret_cast<byte*>(secret.data()), secret.size());
  secret.clear();
}

std::string Md5Hex(std::string_view text) {
  CryptoPP::Weak::MD5 md5;
  byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
  md5.CalculateDigest(digest, reinterpret_cast<const byte*>(text.data()), text.size());
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (byte b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}
