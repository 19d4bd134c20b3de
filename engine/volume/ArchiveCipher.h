#pragma once
// Enciphers the superblock block (header cipher, sector 0) and every cluster (data cipher, sector = cluster).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/volume/ArchiveLayout.h"

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
// A result buffer from the C heap; null means failure.
using CipherBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

inline constexpr size_t kCfbSegmentSize = 4096;

// The bytes of one sector's enciphered image that decipher a range of it on their own: the image's bytes
// [read, to) give the plain bytes [from, to).
struct CipherPart {
  uint64_t read = 0;
  uint64_t from = 0;
  uint64_t to = 0;
};

class ArchiveCipher {
 public:
  ArchiveCipher();
  ~ArchiveCipher();
  ArchiveCipher(const ArchiveCipher&) = delete;
  ArchiveCipher& operator=(const ArchiveCipher&) = delete;

  // Set directly by their owners (volume, password change, online lock); the keyed cipher objects follow
  // changes on the next call, so a key is expanded once per change and not once per cluster.
  int32_t mode = kCipherNone;
  std::string key;  // empty: no protection, every call copies
  std::string iv;

  // Length of a result for `length` input bytes with the current mode and key.
  uint64_t ResultLength(uint64_t length) const;

  // New zero-filled buffer of ResultLength(length) bytes with the result, or null (length 0, unusable mode,
  // mode 3 under sector 0, cipher error).
  CipherBuffer Encrypt(const uint8_t* data, uint64_t length, uint32_t sector);
  CipherBuffer Decrypt(const uint8_t* data, uint64_t length, uint32_t sector);

  // The same into a caller's buffer of ResultLength(length) bytes; `out` may equal `data`. False on failure.
  bool EncryptInto(const uint8_t* data, uint64_t length, uint32_t sector, uint8_t* out);
  bool DecryptInto(const uint8_t* data, uint64_t length, uint32_t sector, uint8_t* out);

  // The least of a `sectorLength`-byte sector's image that deciphers its bytes [begin, end): from the cipher
  // unit holding `begin` to the one holding `end - 1` (XTS and CFB blocks of 16 bytes, Blowfish's of 8, single
  // bytes without a key), the whole sector where the mode has no such units.
  CipherPart PartOf(uint64_t sectorLength, uint64_t begin, uint64_t end) const;
  // Deciphers a part in place in `image`, the sector's image of which [part.read, part.to) holds what was
  // read; nothing outside [part.from, part.to) is written. False on failure, as DecryptInto.
  bool DecryptPart(uint8_t* image, const CipherPart& part, uint32_t sector);

  // Wipes key, IV and every expanded key; the object is as after construction.
  void Wipe();

 private:
  struct Engines;
  bool Run(bool encrypt, const uint8_t* data, uint64_t length, uint32_t sector, uint8_t* out);
  CipherBuffer RunNew(bool encrypt, const uint8_t* data, uint64_t length, uint32_t sector);
  std::unique_ptr<Engines> engines_;
};

// Gives `to` the mode, key and IV of `from`; each keeps its own expanded keys.
inline void CopyCipherSetting(const ArchiveCipher& from, ArchiveCipher& to) {
  to.mode = from.mode;
  to.key = from.key;
  to.iv = from.iv;
}

// Wipes the keys of `cipher` and deletes it.
void DeleteArchiveCipher(ArchiveCipher* cipher);

// Overwrites a byte string before it is dropped.
void WipeString(std::string& secret);

// MD5 (RFC 1321) of the bytes as 32 upper-case hexadecimal characters: the password digest of the superblock.
std::string Md5Hex(std::string_view text);
