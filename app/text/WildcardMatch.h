#pragma once
// Wildcard patterns of file names as the find dialogs and file filters know them: "*" any run of characters,
// "?" one character, ";" between alternatives (blanks before an alternative are ignored). "\" is an ordinary
// character. A pattern ending in ".*" also matches where the text has no dot there, so "*.*" matches "README".
#include <string>
#include <string_view>
#include <vector>

// A pattern split and case-folded once, to be tested against many texts.
class CWildcardPattern {
 public:
  CWildcardPattern(std::u16string_view pattern, bool ignoreCase);
  bool Matches(std::u16string_view text) const;

 private:
  std::vector<std::u32string> m_alternatives;
  bool m_ignoreCase;
};

bool MatchWildcard(std::u16string_view text, std::u16string_view pattern, bool ignoreCase);

// Code points of a UTF-16 text, case-folded (ICU simple folding) when asked; unpaired surrogates stay as they
// are.
std::u32string ToCodePoints(std::u16string_view text, bool fold);
