/*
 * Prepares a pattern once, as a compiled PCRE2 expression or as a CWildcardPattern, and tests
 * texts against it. With no pattern neither is built and every text matches. When preparing an
 * expression fails, m_error is set and m_regex stays null, which makes every later test fail.
 */
#include "app/text/TextMatcher.h"

// Has to stand before the include: it makes the unsuffixed PCRE2 names mean the 16-bit library,
// which fits char16_t.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "app/text/WildcardMatch.h"

struct CTextMatcher::Regex {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_match_data* data = nullptr;
  // The PCRE2 free functions accept null, so a half-built Regex can be dropped on the early
  // returns of the constructor.
  ~Regex() {
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
};

namespace {

std::u16string CompileError(int code, size_t offset) {
  PCRE2_UCHAR buffer[256];
  std::u16string text;
  if (pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]) > 0)
    text.assign(reinterpret_cast<const char16_t*>(buffer));
  std::string where = " (at " + std::to_string(offset) + ")";
  text.append(where.begin(), where.end());
  return text;
}

}  // namespace

CTextMatcher::CTextMatcher(std::optional<std::u16string> pattern, const MatchOptions& options)
    : m_pattern(std::move(pattern)), m_options(options) {
  if (!m_pattern) return;
  if (options.regularExpression) {
    // PCRE2_MATCH_INVALID_UTF lets a text with unpaired surrogates be searched instead of ending
    // in a UTF error.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (!options.caseSensitive) flags |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    auto regex = std::make_unique<Regex>();
    regex->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m_pattern->data()), m_pattern->size(), flags,
                                &errorCode, &errorOffset, nullptr);
    if (!regex->code) {
      m_error = CompileError(errorCode, errorOffset);
      return;
    }
    regex->context = pcre2_match_context_create(nullptr);
    regex->data = pcre2_match_data_create_from_pattern(regex->code, nullptr);
    if (!regex->context || !regex->data) {
      m_error = u"out of memory";
      return;
    }
    pcre2_set_match_limit(regex->context, kMatchLimit);
    pcre2_set_depth_limit(regex->context, kDepthLimit);
    // Stored only when code, context and match data all exist, so Matches has just one pointer to
    // test.
    m_regex = std::move(regex);
  } else if (options.dosWildcard) {
    m_wildcard = std::make_unique<CWildcardPattern>(*m_pattern, !options.caseSensitive);
  } else {
    m_wildcard = std::make_unique<CWildcardPattern>(u"*" + *m_pattern + u"*", true);
  }
}

CTextMatcher::~CTextMatcher() = default;

bool CTextMatcher::Matches(std::u16string_view text) const {
  if (!m_pattern) return true;
  if (m_options.regularExpression) {
    if (!m_regex) return false;
    // Both ends are tied during matching, not checked afterwards, so "a|ab" still matches the
    // whole of "ab" through its second alternative.
    const uint32_t flags = m_options.wholeWord ? (PCRE2_ANCHORED | PCRE2_ENDANCHORED) : 0;
    // Errors, the match limit and the depth limit included, count as no match.
    const int rc = pcre2_match(m_regex->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, flags,
                               m_regex->data, m_regex->context);
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT) ++m_limitHits;
    return rc >= 0;
  }
  if (!m_wildcard->Matches(text)) return false;
  // The wildcard test ignored case here. For the pattern "Cat" it passes both "a cat" and "a Cat";
  // the exact search below keeps only the second, and with whole word only "Cat" itself.
  if (m_options.dosWildcard || !m_options.caseSensitive) return true;
  return m_options.wholeWord ? text == *m_pattern : text.find(*m_pattern) != std::u16string_view::npos;
}

int MatchText(std::u16string_view text, const char16_t* pattern, int useRegularExpression, int caseSensitive,
              int wholeWord, int dosWildcard) {
  std::optional<std::u16string> copy;
  if (pattern) copy.emplace(pattern);
  MatchOptions options;
  options.regularExpression = useRegularExpression != 0;
  options.caseSensitive = caseSensitive != 0;
  options.wholeWord = wholeWord != 0;
  options.dosWildcard = dosWildcard != 0;
  return CTextMatcher(std::move(copy), options).Matches(text) ? 1 : 0;
}
