// Message patterns as the string tables of a library hold them (UTF-16), with texts and numbers to insert.
#include "platform/MessageFormat.h"
#include "tests/fuzz/ResourceSamples.h"

// Formats a fuzzed UTF-16 pattern twice, with a fixed set of arguments and with none, and ignores
// the text. Seeds are two handwritten patterns and strings from the libraries.
std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>& libraries)
{
    std::vector<FuzzInput> seeds;
    for (std::u16string_view pattern : {u"%1 of %2!d! files, %3!u!%% (%4!x!, %5!X!, %6!s!, %7!i!)", u"%%1%9!d"})
        seeds.push_back(Utf16Bytes(pattern));
    for (const FuzzInput& library : libraries) {
        CPeResourceReader reader;
        if (!reader.OpenBytes(library))
            continue;
        size_t taken = 0;
        for (const auto& [id, text] : reader.AllStrings()) {
            // Strings without a percent sign have nothing to insert; at most 40 others are taken
            // from each library.
            if (text.find(u'%') == std::u16string::npos)
                continue;
            seeds.push_back(Utf16Bytes(text));
            if (++taken == 40)
                break;
        }
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An odd last byte is dropped: 5 bytes give 2 characters.
    std::u16string pattern(size / 2, u'\0');
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    // The arguments mix texts and integers of several widths, with both 64-bit extremes, an empty
    // text and one that itself looks like an insert.
    const std::vector<MessageArg> args{u"text", int64_t{-42}, uint64_t{18446744073709551615ull}, 7, u"", int8_t{-1},
                                       u"%2", 0u, int64_t{INT64_MIN}};
    bool matched = false;
    FormatMessageText(pattern, args, &matched);
    // Without arguments, each insert in the pattern refers to something that is not there.
    FormatMessageText(pattern, {}, &matched);
    return 0;
}
