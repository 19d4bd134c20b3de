/*
 * Converts bytes to hexadecimal text and back, reading digits of either case by their character
 * ranges and refusing a bad text as a whole.
 */
#include "online/HexText.h"

#include "engine/volume/ArchiveCipher.h"

namespace {

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string HexEncode(const void* data, size_t length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text(length * 2, '0');
    for (size_t i = 0; i < length; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return text;
}

std::optional<std::string> HexDecode(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes(text.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = DigitValue(text[2 * i]);
        int low = DigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            // The bytes decoded before the bad digit are wiped, not just dropped.
            WipeString(bytes);
            return std::nullopt;
        }
        // "4a" gives 4 << 4 | 10 = 0x4A. Both digits are known to be 0 to 15 here.
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    return bytes;
}
