/*
 * Expands message patterns by copying plain characters and replacing numbered inserts with
 * rendered arguments. FormatMessageText scans the pattern once, works out the argument index and
 * conversion letter of each insert, and leaves the type check and the digits to RenderTyped. A
 * mismatch is recorded and the scan goes on, so the rest of the message still appears.
 */
#include "platform/MessageFormat.h"

#include <cstdio>

namespace {

std::u16string Ascii(const char* s)
{
    std::u16string out;
    while (*s) out.push_back(char16_t(*s++));
    return out;
}

// Renders one typed insert; false when the argument does not fit the conversion.
bool RenderTyped(char16_t conversion, const MessageArg& arg, std::u16string& out)
{
    // The longest result is 20 characters, such as 18446744073709551615, plus the terminator.
    char buf[32];
    bool isNumber = arg.GetKind() != MessageArg::Kind::Text;
    bool isSigned = arg.GetKind() == MessageArg::Kind::Signed;
    switch (conversion) {
    case u's':
        if (isNumber) return false;
        out += arg.Text();
        return true;
    case u'd':
    case u'i':
        // An unsigned value above INT64_MAX would print as negative, so it counts as a mismatch.
        if (!isNumber || (!isSigned && arg.Unsigned() > uint64_t(INT64_MAX))) return false;
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(isSigned ? arg.Signed() : int64_t(arg.Unsigned())));
        out += Ascii(buf);
        return true;
    case u'u':
    case u'x':
    case u'X': {
        // A non-negative signed argument holds the same value in its unsigned field, so Unsigned()
        // serves both kinds below.
        if (!isNumber || (isSigned && arg.Signed() < 0)) return false;
        const char* f = conversion == u'u' ? "%llu" : conversion == u'x' ? "%llx" : "%llX";
        std::snprintf(buf, sizeof buf, f, static_cast<unsigned long long>(arg.Unsigned()));
        out += Ascii(buf);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

std::u16string FormatMessageText(const std::u16string& pattern, const std::vector<MessageArg>& args,
                                 bool* allInsertsMatched)
{
    bool matched = true;
    std::u16string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        char16_t c = pattern[i];
        if (c != u'%' || i + 1 >= pattern.size()) {
            out.push_back(c);
            continue;
        }
        char16_t next = pattern[i + 1];
        if (next == u'%') {
            out.push_back(u'%');
            ++i;
            continue;
        }
        // Only the percent sign is copied here; the next round handles the character after it, so
        // "%0" comes out unchanged.
        if (next < u'1' || next > u'9') {
            out.push_back(c);
            continue;
        }
        size_t index = size_t(next - u'1');
        i += 1;
        char16_t conversion = u's';
        // "!fmt!": the conversion is the last letter; length modifiers (l, ll, I64, h) are accepted.
        if (i + 1 < pattern.size() && pattern[i + 1] == u'!') {
            size_t close = pattern.find(u'!', i + 2);
            // The bounds need at least one letter and at most six between the marks. Otherwise the
            // insert stays a text insert and the "!" is copied as plain text.
            if (close != std::u16string::npos && close > i + 2 && close - i <= 8) {
                // For "%1!lld!" with i on the digit, close is i + 5, the conversion is "d", and i
                // moves to the closing mark.
                conversion = pattern[close - 1];
                i = close;
            }
        }
        if (index >= args.size()) {
            matched = false;
            continue;
        }
        std::u16string rendered;
        if (RenderTyped(conversion, args[index], rendered))
            out += rendered;
        else
            matched = false;
    }
    if (allInsertsMatched) *allInsertsMatched = matched;
    return out;
}
