#include "app/archive/HeaderClass.h"

#include <cstring>

#include "engine/volume/ArchiveLayout.h"

namespace {
constexpr size_t kAuthTypeOffset = 54, kCipherModeOffset = 55, kPasswordEmptyOffset = 56;
}  // namespace

HeaderClass ClassifyHeader(const uint8_t* bytes, size_t length) {
  HeaderClass out;
  if (bytes == nullptr || length == 0) return out;
  // The magic is the field's first string: the text, then a NUL within the field.
  const size_t magicLength = sizeof kArchiveMagic - 1;
  const bool magic = length > magicLength && std::memcmp(bytes, kArchiveMagic, magicLength) == 0 &&
                     bytes[magicLength] == 0;
  if (!magic) {
    out.verdict = HeaderVerdict::kNotArchive;
    return out;
  }
  // A header cut before its fields reads them as zero, which no open accepts.
  auto at = [&](size_t offset) -> uint8_t { return offset < length ? bytes[offset] : 0; };
  out.authType = at(kAuthTypeOffset);
  out.cipherMode = at(kCipherModeOffset);
  out.passwordEmpty = at(kPasswordEmptyOffset) != 0;
  const bool typeKnown = out.authType == kAuthOfflineOpen || out.cipherMode == kCipherBlowfish64;
  const bool modeKnown = out.cipherMode >= kCipherAes256Cfb && out.cipherMode <= kCipherAes256Xts;
  out.verdict = typeKnown && modeKnown ? HeaderVerdict::kAccepted : HeaderVerdict::kUnknownVersion;
  return out;
}
