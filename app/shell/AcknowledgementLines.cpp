/*
 * Cuts text into lines at CR, LF or CRLF, keeping blank lines but adding none after a final break.
 */
#include "app/shell/AcknowledgementLines.h"

std::vector<std::u16string> SplitAcknowledgementLines(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Skips the LF of a pair, so "a\r\nb" gives two lines.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}
