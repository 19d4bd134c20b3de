/*
 * Splits a pattern at ";" into alternatives and accepts a text as soon as one of them matches.
 * Pattern and text both become code points first, so "?" takes a whole surrogate pair, and both
 * must be folded alike, which is why the flag is kept.
 */
#include "app/text/WildcardMatch.h"

#include <unicode/uchar.h>

namespace {

// Greedy match with one back-track point (the last "*"): linear in practice, never exponential.
bool MatchOne(const std::u32string& pattern, const std::u32string& text) {
  size_t p = 0, t = 0;
  size_t starP = std::u32string::npos, starT = 0;
  while (t < text.size()) {
    // A "*" in the pattern is kept out of the plain comparison, or a "*" in the text would use it
    // up as a literal.
    if (p < pattern.size() && (pattern[p] == U'?' || (pattern[p] != U'*' && pattern[p] == text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      starP = p++;
      starT = t;
    } else if (starP != std::u32string::npos) {
      // The last "*" takes one more character and the rest is tried again: "*ab" on "aab" fails at
      // the second "a", then matches from position 1.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  // ".*" at the end stands for "any extension, or none".
  if (p < pattern.size() && pattern[p] == U'.') {
    size_t q = p + 1;
    while (q < pattern.size() && pattern[q] == U'*') ++q;
    // At least one "*" must follow the dot, so "README." does not match "README".
    if (q == pattern.size() && q > p + 1) return true;
  }
  return p == pattern.size();
}

}  // namespace

std::u32string ToCodePoints(std::u16string_view text, bool fold) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(fold ? static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)) : c);
  }
  return out;
}

CWildcardPattern::CWildcardPattern(std::u16string_view pattern, bool ignoreCase) : m_ignoreCase(ignoreCase) {
  size_t start = 0;
  while (start <= pattern.size()) {
    size_t end = pattern.find(u';', start);
    if (end == std::u16string_view::npos) end = pattern.size();
    std::u16string_view piece = pattern.substr(start, end - start);
    while (!piece.empty() && piece.front() == u' ') piece.remove_prefix(1);
    // Empty pieces are dropped, so "*.jpg;" has one alternative, and an empty pattern has none and
    // matches nothing.
    if (!piece.empty()) m_alternatives.push_back(ToCodePoints(piece, ignoreCase));
    start = end + 1;
  }
}

bool CWildcardPattern::Matches(std::u16string_view text) const {
  const std::u32string folded = ToCodePoints(text, m_ignoreCase);
  for (const auto& alternative : m_alternatives)
    if (MatchOne(alternative, folded)) return true;
  return false;
}

bool MatchWildcard(std::u16string_view text, std::u16string_view pattern, bool ignoreCase) {
  return CWildcardPattern(pattern, ignoreCase).Matches(text);
}
