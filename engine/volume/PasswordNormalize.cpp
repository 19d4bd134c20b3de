/*
 * Turns typed text into key bytes with ICU, measuring the normalised length first and then filling
 * a buffer of that size; a failure and an empty password both come back as an empty string.
 */
#include "engine/volume/PasswordNormalize.h"

#include <unicode/unorm2.h>

#include <vector>

#include "engine/base/WideString.h"

std::string NormalizePassword(std::u16string_view password) {
  if (password.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
  if (U_FAILURE(status)) return {};
  const auto* src = reinterpret_cast<const UChar*>(password.data());
  const auto srcLength = static_cast<int32_t>(password.size());
  int32_t length = unorm2_normalize(nfkc, src, srcLength, nullptr, 0, &status);
  // Overflow is the expected answer to a buffer of size 0, and the length is valid then.
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  if (length <= 0) return {};
  std::u16string normalized(static_cast<size_t>(length), u'\0');
  // ICU calls do nothing when entered with a failure status, so the overflow must be cleared.
  status = U_ZERO_ERROR;
  length = unorm2_normalize(nfkc, src, srcLength, reinterpret_cast<UChar*>(normalized.data()), length, &status);
  if (U_FAILURE(status) || length <= 0) return {};
  normalized.resize(static_cast<size_t>(length));
  std::string bytes = Utf16ToUtf8(normalized);
  std::fill(normalized.begin(), normalized.end(), u'\0');
  return bytes;
}
