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

// The runs of characters between a wildcard alternative's "*" and "?"; a final "." before only stars stands
// for "a dot or none".
std::vector<std::u16string> WildcardRuns(std::u16string_view alternative) {
  const size_t last = alternative.find_last_not_of(u'*');
  if (last != std::u16string_view::npos && last + 1 < alternative.size() && alternative[last] == u'.')
    alternative = alternative.substr(0, last);
  std::vector<std::u16string> runs;
  std::u16string run;
  for (const char16_t c : alternative) {
    if (c != u'*' && c != u'?') {
      run += c;
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      run.clear();
    }
  }
  if (!run.empty()) runs.push_back(std::move(run));
  return runs;
}

bool IsAsciiAlphanumeric(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Runs of literal characters every match of the regular expression holds: none outside groups and quantifiers
// made optional. Empty when the expression uses what this reading does not follow.
std::vector<std::u16string> RegexRuns(std::u16string_view re) {
  if (re.find(u'|') != std::u16string_view::npos || re.find(u"(?") != std::u16string_view::npos ||
      re.find(u"(*") != std::u16string_view::npos)
    return {};
  std::vector<std::u16string> runs;
  std::u16string run;
  std::vector<size_t> groups;  // the number of runs when each open group began
  const auto close = [&] {
    if (!run.empty()) runs.push_back(std::move(run));
    run.clear();
  };
  const auto optional = [&](size_t at) { return at < re.size() && (re[at] == u'?' || re[at] == u'*' || re[at] == u'{'); };
  for (size_t i = 0; i < re.size(); ++i) {
    char16_t c = re[i];
    if (c == u'[') {
      close();
      size_t j = i + 1;
      if (j < re.size() && re[j] == u'^') ++j;
      if (j < re.size() && re[j] == u']') ++j;
      for (; j < re.size() && re[j] != u']'; ++j) {
        if (re[j] == u'\\') ++j;
        else if (re[j] == u'[' && j + 1 < re.size() && (re[j + 1] == u':' || re[j + 1] == u'.' || re[j + 1] == u'='))
          return {};
      }
      if (j >= re.size()) return {};
      i = j;
      continue;
    }
    if (c == u'(') {
      close();
      groups.push_back(runs.size());
      continue;
    }
    if (c == u')') {
      close();
      if (groups.empty()) return {};
      if (optional(i + 1)) runs.resize(groups.back());
      groups.pop_back();
      continue;
    }
    if (c == u'{') {
      // A repeat count (or a brace the expression takes literally): what it holds is not required.
      close();
      i = re.find(u'}', i);
      if (i == std::u16string_view::npos) return {};
      continue;
    }
    if (c == u'?' || c == u'*' || c == u'+' || c == u'.' || c == u'^' || c == u'$') {
      close();
      continue;
    }
    if (c == u'\\') {
      // Escapes of letters and digits are classes, anchors, references or code points.
      if (i + 1 == re.size() || IsAsciiAlphanumeric(re[i + 1]) || re[i + 1] >= 0x80) return {};
      c = re[++i];
    }
    if (optional(i + 1)) {
      close();
      continue;
    }
    run += c;
    // "ab+c" holds "ab" and "c", not "abc".
    if (i + 1 < re.size() && re[i + 1] == u'+') close();
  }
  close();
  if (!groups.empty()) return {};
  return runs;
}

}  // namespace

CSidecarPrefilter::CSidecarPrefilter(std::u16string_view findText, const MatchOptions& options) {
  ignoreCase_ = !options.caseSensitive;
  if (options.regularExpression) {
    alwaysParse_ = !AddAlternative(RegexRuns(findText));
    return;
  }
  if (!options.dosWildcard) {
    // The matcher reads "*", "?" and ";" as wildcards even in a plain text.
    alwaysParse_ = findText.find_first_of(u"*?;") != std::u16string_view::npos ||
                   !AddAlternative({std::u16string(findText)});
    return;
  }
  // A hit matches one alternative, so each needs a run to look for.
  for (size_t start = 0; start <= findText.size();) {
    size_t end = findText.find(u';', start);
    if (end == std::u16string_view::npos) end = findText.size();
    std::u16string_view alternative = findText.substr(start, end - start);
    start = end + 1;
    while (!alternative.empty() && alternative.front() == u' ') alternative.remove_prefix(1);
    if (!alternative.empty() && !AddAlternative(WildcardRuns(alternative))) {
      alwaysParse_ = true;
      return;
    }
  }
  alwaysParse_ = alternatives_.empty();
}

bool CSidecarPrefilter::AddAlternative(const std::vector<std::u16string>& runs) {
  std::vector<std::string> needles;
  for (const std::u16string& run : runs) {
    std::string needle = Utf16ToUtf8(run);
    // An array reads as its items joined by "; ": a text that holds or borders on that joint may exist only
    // in the joined text.
    if (needle.empty() || needle.find("; ") != std::string::npos || needle.front() == ' ' || needle.back() == ';' ||
        HasLoneSurrogate(run))
      continue;
    // Letters outside ASCII fold in ways a byte search does not follow.
    if (ignoreCase_ && !std::all_of(needle.begin(), needle.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
      continue;
    if (ignoreCase_)
      for (char& c : needle) c = LowerAscii(c);
    needles.push_back(std::move(needle));
  }
  if (needles.empty()) return false;
  alternatives_.push_back(std::move(needles));
  return true;
}

bool CSidecarPrefilter::FindsText(std::string_view packet) const {
  const bool ignoreCase = ignoreCase_;
  // An attribute's value reads with a space for each tab and line break.
  const auto same = [ignoreCase](char have, char want) {
    if (ignoreCase) have = LowerAscii(have);
    return have == want || (want == ' ' && (have == '\t' || have == '\n'));
  };
  const auto holds = [&](const std::string& needle) {
    return std::search(packet.begin(), packet.end(), needle.begin(), needle.end(), same) != packet.end();
  };
  return std::any_of(alternatives_.begin(), alternatives_.end(),
                     [&](const std::vector<std::string>& needles) { return std::all_of(needles.begin(), needles.end(), holds); });
}

bool CSidecarPrefilter::MayContain(std::span<const uint8_t> packet) const {
  if (alwaysParse_) return true;
  const std::string_view text(reinterpret_cast<const char*>(packet.data()), packet.size());
  // The Kelvin sign and the long s fold to ASCII letters.
  if (ignoreCase_ && (text.find("\xe2\x84\xaa") != std::string_view::npos || text.find("\xc5\xbf") != std::string_view::npos))
    return true;
  return FindsText(text) || !IsPlainUtf8(text) || !HasOnlyPlainMarkup(text);
}
