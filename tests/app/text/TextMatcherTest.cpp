/*
 * Checks how a text is matched against a pattern under the four find options, first through the
 * function MatchText and then through CTextMatcher objects. A table pairs texts, patterns and
 * options with the expected answer, and one loop runs every row. The tests after it build matchers
 * directly, because they also look at validity, the error text and the count of limit hits, which
 * a plain yes or no cannot show.
 */
#include "app/text/TextMatcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One row of the table: the text searched, the pattern, the options and whether they should match.
struct Case {
  const char16_t* text;
  const char16_t* pattern;  // null: no pattern
  bool regex, caseSensitive, wholeWord, wildcard;
  bool expected;
};

// Options in the order of the find dialogs' check boxes: regex, case sensitive, whole word, DOS wildcard.
constexpr bool R = true, C = true, W = true, D = true, o = false;

// Without case, plain text acts as a wildcard pattern: JPG becomes *JPG* and finds \a\b.jpg. With
// case it is literal, so *.jpg is found only where the text really contains a star. Whole word
// then asks for the entire text: jpg fails on \a\b.jpg, and so does the expression b\.jpg$, while
// .*b\.jpg passes.
constexpr Case kCases[] = {
    {u"", nullptr, o, o, o, o, true},
    {u"\\a\\b.jpg", nullptr, R, C, W, o, true},
    // Wildcards.
    {u"README", u"*.*", o, o, o, D, true},
    {u"a.b", u"*.*", o, o, o, D, true},
    {u"abc", u"a?c", o, o, o, D, true},
    {u"ac", u"a?c", o, o, o, D, false},
    {u"x.jpg", u"*.JPG;*.png", o, o, o, D, true},
    {u"x.PNG", u"*.JPG; *.png", o, o, o, D, true},
    {u"x.gif", u"*.JPG;*.png", o, o, o, D, false},
    {u"\\a\\b.jpeg", u"*.jpg", o, o, o, D, false},
    {u"a\\b", u"a\\b", o, o, o, D, true},
    {u"ab", u"a\\b", o, o, o, D, false},
    {u"a\\\\b", u"a\\b", o, o, o, D, false},
    {u"x.JPG", u"*.JPG", o, C, o, D, true},
    {u"x.jpg", u"*.JPG", o, C, o, D, false},
    {u"\\a\\b.jpg", u"*.jpg", o, C, o, D, true},
    {u"\\a\\b.jpg", u"*.jpg", o, C, W, D, true},
    {u"\u00c4RGER.TXT", u"\u00e4rger.*", o, o, o, D, true},
    {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", u"*a*a*a*a*a*a*a*a*a*c", o, o, o, D, false},
    // Plain text: "*" + text + "*" as a wildcard pattern without case, whole word then changing nothing.
    {u"\\a\\b.jpg", u"JPG", o, o, o, o, true},
    {u"\\a\\b.jpg", u"JPG", o, o, W, o, true},
    {u"\\a\\b.jpg", u"*.jpg", o, o, o, o, true},
    {u"\\a\\b.jpeg", u"*.jpg", o, o, o, o, false},
    {u"\\a\\bxjpg", u"b?jpg", o, o, o, o, true},
    {u"\\a\\b.png", u"b.gif;*.png", o, o, o, o, true},
    {u"\\a\\b.jpg", u"a*jpg", o, o, W, o, true},
    {u"\\a\\B.JPG", u"\\a\\b.jpg", o, o, W, o, true},
    {u"\\a\\b.jpg", u"jpg", o, C, o, o, true},
    {u"\\a\\b.jpg", u"JPG", o, C, o, o, false},
    {u"\\a\\b.jpg", u"jpg", o, C, W, o, false},
    {u"\\a\\b.jpg", u"\\a\\b.jpg", o, C, W, o, true},
    {u"\\a\\b.jpg", u"*.jpg", o, C, o, o, false},
    {u"\\a\\*.jpg", u"*.jpg", o, C, o, o, true},
    {u"\\a\\b.jpg", u"", o, C, o, o, true},
    // Regular expressions.
    {u"\\a\\b.jpg", u"b\\.jpg$", R, o, o, o, true},
    {u"\\a\\b.jpg", u"b\\.jpg$", R, o, W, o, false},
    {u"\\a\\b.jpg", u".*b\\.jpg", R, o, W, o, true},
    {u"\\a\\B.JPG", u"b\\.jpg", R, o, o, o, true},
    {u"\\a\\B.JPG", u"b\\.jpg", R, C, o, o, false},
    {u"\\a\\b.jpg", u"[a-", R, o, o, o, false},
    {u"\\a\\\xD800.jpg", u"jpg$", R, o, o, o, true},
};

TEST(TextMatcherTest, Table) {
  for (const Case& c : kCases) {
    const int result = MatchText(c.text, c.pattern, c.regex, c.caseSensitive, c.wholeWord, c.wildcard);
    // The pattern is narrowed character by character for the message only, so characters beyond
    // ASCII may print wrongly. As `c` refers to the array element itself, subtracting kCases gives
    // the row's index.
    EXPECT_EQ(result != 0, c.expected) << "pattern " << (c.pattern ? std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)) : "(none)")
                                       << " regex " << c.regex << " case " << c.caseSensitive << " whole "
                                       << c.wholeWord << " wildcard " << c.wildcard << " case index "
                                       << (&c - kCases);
  }
}

TEST(TextMatcherTest, BadExpressionMatchesNothingAndSaysWhy) {
  MatchOptions options;
  options.regularExpression = true;
  // The open bracket is never closed, so the expression cannot be compiled. The matcher can still
  // be called and answers no, even for an empty text.
  CTextMatcher matcher(std::u16string(u"(ab"), options);
  EXPECT_FALSE(matcher.IsValid());
  EXPECT_FALSE(matcher.Error().empty());
  EXPECT_FALSE(matcher.Matches(u"ab"));
  EXPECT_FALSE(matcher.Matches(u""));
}

// Catastrophic backtracking stops at the match limit: no match, and the call returns.
TEST(TextMatcherTest, BacktrackingExpressionStopsAtTheLimit) {
  MatchOptions options;
  options.regularExpression = true;
  CTextMatcher matcher(std::u16string(u"(a+)+$"), options);
  ASSERT_TRUE(matcher.IsValid());
  // The closing backslash keeps $ from matching after the run of 3000 letters, so the nested
  // repeats try one way of splitting the run after another.
  std::u16string path = u"\\" + std::u16string(3000, u'a') + u"\\";
  EXPECT_FALSE(matcher.Matches(path));
  EXPECT_EQ(matcher.LimitHits(), 1u);
  CTextMatcher nested(std::u16string(u"^(\\w+\\s?)*$"), options);
  std::u16string longWord(3000, u'a');
  // The exclamation mark fits neither \w nor \s, so the anchored expression must fail, again after
  // many ways to split the word.
  EXPECT_FALSE(nested.Matches(longWord += u"!"));
  // The same matcher serves many texts.
  EXPECT_TRUE(matcher.Matches(u"\\x\\aaa"));
  // Still one: the match just made adds nothing, and the other matcher's work is not counted here.
  EXPECT_EQ(matcher.LimitHits(), 1u);
}

}  // namespace
