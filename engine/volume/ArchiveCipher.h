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
