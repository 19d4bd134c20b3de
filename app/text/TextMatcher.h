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
// - Otherwise the pattern is plain text that the text must contain, or equal with "whole word", with or
//   without case.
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

 private:
  struct Regex;
  std::optional<std::u16string> m_pattern;
  MatchOptions m_options;
  std::u32string m_folded;  // plain search without case: the folded pattern
  std::unique_ptr<CWildcardPattern> m_wildcard;
  std::unique_ptr<Regex> m_regex;
  std::u16string m_error;
};

// One-off form for a single text; a null pattern matches everything. Non-zero for a match.
int MatchText(std::u16string_view text, const char16_t* pattern, int useRegularExpression, int caseSensitive,
              int wholeWord, int dosWildcard);
