#pragma once
// The text matcher of the find dialogs. A search builds one CTextMatcher from the pattern and the dialog's
// four check boxes and tests every archive path against it, so a pattern is prepared once per search. One
// matcher serves one thread at a time (it keeps its match buffers).
//
// - No pattern: every text matches.
// - Regular expression (PCRE2 syntax, which reads ECMAScript expressions the same way in the common cases):
//   case sensitive or not; "whole word" asks the whole text to match, otherwise a match anywhere suffices.
//   Matching is bounded by a match limit and a depth limit, so a pathological expression gives "no match"
//   instead of hanging. An expression that does not compile matches nothing and Error() says why.
// - DOS wildcard: the pattern is a wildcard pattern (WildcardMatch.h) over the whole text, with or without
//   case.
// - Otherwise the text must match "*" + pattern + "*" as a wildcard pattern without case, so "*", "?" and ";"
//   keep their wildcard meaning ("*.jpg" finds every JPEG) and "whole word" alone changes nothing. With case,
//   the text must in addition contain the pattern as typed, or equal it with "whole word".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CWildcardPattern;

struct MatchOptions {
  bool regularExpression = false;
  bool caseSensitive = false;
  bool wholeWord = false;
  bool dosWildcard = false;
};

class CTextMatcher {
 public:
  // Bounds of one regular-expression match (PCRE2 match limit and depth limit).
  static constexpr uint32_t kMatchLimit = 1000000;
  static constexpr uint32_t kDepthLimit = 10000;

  CTextMatcher(std::optional<std::u16string> pattern, const MatchOptions& options);
  ~CTextMatcher();
  CTextMatcher(const CTextMatcher&) = delete;
  CTextMatcher& operator=(const CTextMatcher&) = delete;

  bool Matches(std::u16string_view text) const;
  // False when the regular expression did not compile; Error() then holds the reason and its offset.
  bool IsValid() const { return m_error.empty(); }
  const std::u16string& Error() const { return m_error; }
  // Texts that a regular expression gave up on at its match, depth or heap limit (counted as no match).
  uint64_t LimitHits() const { return m_limitHits; }

 private:
  struct Regex;
  std::optional<std::u16string> m_pattern;
  MatchOptions m_options;
  std::unique_ptr<CWildcardPattern> m_wildcard;
  std::unique_ptr<Regex> m_regex;
  std::u16string m_error;
  mutable uint64_t m_limitHits = 0;
};

// One-off form for a single text; a null pattern matches everything. Non-zero for a match.
int MatchText(std::u16string_view text, const char16_t* pattern, int useRegularExpression, int caseSensitive,
              int wholeWord, int dosWildcard);
