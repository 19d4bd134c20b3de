/*
 * Decodes dialog texts in two independent steps: 8-bit bytes to UTF-16, and tagged text to a map
 * of properties. The decoder tries UTF-8 on the whole text before falling back to a byte-by-byte
 * conversion.
 */
#include "platform/ControlProperties.h"

#include "platform/PeResourceReader.h"

namespace {

// Windows-1252 characters 0x80-0x9F; 0 where the code page leaves a hole.
const char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

}  // namespace

std::u16string DecodeResourceText8(const uint8_t* data, size_t size)
{
    size_t n = 0;
    while (n < size && data[n] != 0) ++n;
    size = n;
    std::u16string out;
    if (Utf8ToResourceText({reinterpret_cast<const char*>(data), size}, out)) return out;
    out.clear();
    for (size_t i = 0; i < size; ++i) {
        // 0x80 takes table entry 0, the euro sign; 0x81 is a hole and becomes '?'; 0xE9 lies
        // outside the table and keeps its value.
        uint8_t b = data[i];
        char16_t c = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
        out.push_back(c ? c : u'?');
    }
    return out;
}

std::map<std::u16string, std::u16string> ParseControlProperties(const std::u16string& text)
{
    std::map<std::u16string, std::u16string> props;
    size_t pos = 0;
    for (;;) {
        size_t open = text.find(u'<', pos);
        if (open == std::u16string::npos) break;
        size_t close = text.find(u'>', open);
        if (close == std::u16string::npos) break;
        std::u16string tag = text.substr(open + 1, close - open - 1);
        if (tag.empty() || tag[0] == u'/') break;
        // The closing tag must match exactly, and anything before it, other tags included, belongs
        // to the value. A repeated tag overwrites the earlier value.
        std::u16string end = u"</" + tag + u">";
        size_t valueEnd = text.find(end, close + 1);
        if (valueEnd == std::u16string::npos) break;
        props[tag] = text.substr(close + 1, valueEnd - close - 1);
        pos = valueEnd + end.size();
    }
    return props;
}
