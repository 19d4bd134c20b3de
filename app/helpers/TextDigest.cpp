/*
 * Hashes the UTF-8 bytes, so the digest does not depend on UTF-16 byte order.
 */
#include "app/helpers/TextDigest.h"

#include "engine/base/WideString.h"
#include "engine/volume/ArchiveCipher.h"

std::u16string Md5HexOfText(std::u16string_view text) {
  return ToLower(Utf8ToUtf16(Md5Hex(Utf16ToUtf8(text))));
}
