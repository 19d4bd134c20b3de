#include "pictures/find/SidecarPrefilter.h"

#include <algorithm>

#include "engine/base/WideString.h"

namespace {

// Strict UTF-8 without byte order mark, references, control characters or carriage returns: text the parse
// takes over byte for byte. The toolkit reads invalid sequences as another encoding, turns controls into
// spaces and line ends into line feeds.
bool IsPlainUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) return false;
  for (size_t i = 0; i < n;) {
    const uint8_t c = s[i];
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n') || c == '&') return false;
      ++i;
      continue;
    }
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > n || s[i + 1] < low || s[i + 1] > high) return false;
    for (size_t k = 2; k < length; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    // U+FFFE and U+FFFF are no XML characters.
    if (c == 0xEF && s[i + 1] == 0xBF && s[i + 2] >= 0xBE) return false;
    i += length;
  }
  return true;
}

// No comment, CDATA section, declaration or instruction from the first element on, but for the packet's
// closing instruction at its very end: the parse takes the element texts as they stand.
bool HasOnlyPlainMarkup(std::string_view text) {
  size_t element = 0;
  while ((element = text.find('<', element)) != std::string_view::npos && element + 1 < text.size() &&
         (text[element + 1] == '?' || text[element + 1] == '!'))
    ++element;
  if (element == std::string_view::npos) return false;
  std::string_view body = text.substr(element);
  if (const size_t trailer = body.rfind("<?xpacket end="); trailer != std::string_view::npos) {
    const size_t close = body.find("?>", trailer);
    if (close != std::string_view::npos &&
        body.find_first_not_of(" \t\n", close + 2) == std::string_view::npos)
      body = body.substr(0, trailer);
  }
  return body.find("<!") == std::string_view::npos && body.find("<?") == std::string_view::npos;
}

// A lone surrogate has no UTF-8 form, yet it can match half of a pair in the text read.
bool HasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] < 0xD800 || text[i] > 0xDFFF) continue;
    if (text[i] > 0xDBFF || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
    ++i;
  }
  return false;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

CSidecarPrefilter::CSidecarPrefilter(std::u16string_view findText, const MatchOptions& options)
    : needle_(Utf16ToUtf8(findText)) {
  // An array reads as its items joined by "; ": a text that holds or borders on that joint may exist only
  // in the joined text.
  alwaysParse_ = needle_.empty() || needle_.find("; ") != std::string::npos || needle_.front() == ' ' ||
                 needle_.back() == ';' || HasLoneSurrogate(findText);
  // The matcher reads "*", "?" and ";" as wildcards even in a plain text.
  alwaysParse_ = alwaysParse_ || options.regularExpression || options.dosWildcard ||
                 needle_.find_first_of("*?;") != std::string::npos;
  if (!options.caseSensitive) {
    ignoreCase_ = std::all_of(needle_.begin(), needle_.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    // Letters outside ASCII fold in ways a byte search does not follow.
    alwaysParse_ = alwaysParse_ || !ignoreCase_;
    for (char& c : needle_) c = LowerAscii(c);
  }
  hasSpace_ = needle_.find(' ') != std::string::npos;
}

bool CSidecarPrefilter::FindsText(std::string_view packet) const {
  const bool ignoreCase = ignoreCase_;
  // An attribute's value reads with a space for each tab and line break.
  return std::search(packet.begin(), packet.end(), needle_.begin(), needle_.end(), [ignoreCase](char have, char want) {
           if (ignoreCase) have = LowerAscii(have);
           return have == want || (want == ' ' && (have == '\t' || have == '\n'));
         }) != packet.end();
}

bool CSidecarPrefilter::MayContain(std::span<const uint8_t> packet) const {
  if (alwaysParse_) return true;
  const std::string_view text(reinterpret_cast<const char*>(packet.data()), packet.size());
  // The Kelvin sign and the long s fold to ASCII letters.
  if (ignoreCase_ && (text.find("\xe2\x84\xaa") != std::string_view::npos || text.find("\xc5\xbf") != std::string_view::npos))
    return true;
  return FindsText(text) || !IsPlainUtf8(text) || !HasOnlyPlainMarkup(text);
}
