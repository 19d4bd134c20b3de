/*
 * Turns raw header and superblock bytes and two counts into the strings of one property page.
 * FormatArchiveInfo parses both blocks, then passes single fields to small helpers for versions,
 * counts, ciphers and authentication types. Texts that depend on the language come from the
 * caller's string function, so the code needs no resources of its own.
 */
#include "app/archiveinfo/ArchiveInfo.h"

#include <cstdio>

#include "engine/base/WideString.h"
#include "resources/resource.h"

namespace {
// Widens char by char, which is right only for 7-bit text such as the digits and dots passed here.
std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

std::u16string VersionText(uint16_t version) {
  char buffer[16];
  // The high byte comes before the dot and the low byte after it: 0x0203 gives "2.3". The longest
  // text, "255.255", fits the buffer.
  std::snprintf(buffer, sizeof buffer, "%u.%u", unsigned(version >> 8), unsigned(version & 0xFF));
  return Ascii(buffer);
}

std::u16string CountText(int64_t count) { return Ascii(std::to_string(count).c_str()); }

std::u16string CipherText(uint8_t mode, const ArchiveInfoStrings& strings) {
  switch (mode) {
    case kCipherAes256Cfb: return u"AES256";
    case kCipherBlowfish64: return u"Blowfish64";
    case kCipherAes256Xts: return strings(IDS_CIPHER_AES256_XTS);
    // An unknown mode gives an empty text rather than an error.
    default: return u"";
  }
}

std::u16string AuthTypeText(uint8_t type, const ArchiveInfoStrings& strings) {
  switch (type) {
    case kAuthOfflineOpen: return strings(IDS_OFFLINEOPEN_AUTHENTICATE_TYPE);
    case kAuthOnlineOpen: return strings(IDS_ONLINEOPEN_AUTHENTICATE_TYPE);
    case kAuthOnlineLock: return strings(IDS_ONLINELOCK_AUTHENTICATE_TYPE);
    default: return u"";
  }
}

// The 8-bit version text up to its first zero byte, never past its field.
std::u16string FieldText(const std::array<char, 8>& field) {
  std::u16string out;
  for (char c : field) {
    if (c == 0) break;
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended where char is
    // signed: 0xE9 becomes U+00E9, not U+FFE9.
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  return out;
}
}  // namespace

uint64_t UsedSpaceBytes(uint32_t highestUsedCluster) {
  if (highestUsedCluster < 1) return 0;
  // Clusters 2 to N are N - 1 clusters: a highest cluster of 5 gives 4 x 16384 = 65536 bytes. The
  // cast makes the product 64 bits wide.
  return static_cast<uint64_t>(highestUsedCluster - 1) * kClusterSize;
}

ArchiveInfoTexts FormatArchiveInfo(std::span<const uint8_t, kHeaderSize> headerBytes,
                                   std::span<const uint8_t, kSuperblockSize> superblockBytes,
                                   int64_t foldersBelowRoot, int64_t deposits, const ArchiveInfoStrings& strings) {
  const ArchiveHeader header = ArchiveHeader::Parse(headerBytes.data());
  const ArchiveSuperblock superblock = ArchiveSuperblock::Parse(superblockBytes.data());
  ArchiveInfoTexts out;
  out.archiveSpace = FormatByteSize(ArchiveSpace(superblock.clusterCount), 0);
  out.archiveVersion = VersionText(header.version);
  out.folders = CountText(foldersBelowRoot + 1);
  out.deposits = CountText(deposits);
  if (header.passwordEmpty == 0) {
    out.cryptoAlgorithm = CipherText(superblock.dataCipherMode, strings);
    out.authType = AuthTypeText(header.authType, strings);
    if (superblock.authVersion != 0) out.cryptoVersion = VersionText(superblock.authVersion);
    out.authVersion = FieldText(superblock.authVersionText);
  }
  out.usedSpace = FormatByteSize(UsedSpaceBytes(header.highWaterCluster), 0);
  return out;
}
