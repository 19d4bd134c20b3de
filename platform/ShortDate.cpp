/*
 * Writes and reads dates by walking a pattern of %d, %m and %Y among literal characters. Both
 * directions step through the pattern by the same rule: a percent sign takes the next character as
 * its field, and anything else stands for itself. The pattern is an argument, so a caller that
 * passes the result of ShortDatePattern to both gets texts in one form.
 */
#include "platform/ShortDate.h"

#include <cstdint>

#include "platform/LanguageLibrary.h"
#include "resources/resource.h"

namespace {

constexpr char16_t kEnglishPattern[] = u"%m/%d/%Y";

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

// Up to `most` digits at `at`, at least `least`.
bool ReadNumber(std::u16string_view text, size_t& at, size_t least, size_t most, int& value) {
  // The reading is greedy: "112" under "%d%m" gives day 11 and month 2. The position moves on even
  // when too few digits are found, so a caller has to give up on false.
  size_t n = 0;
  value = 0;
  while (at < text.size() && n < most && text[at] >= u'0' && text[at] <= u'9') value = value * 10 + (text[at++] - u'0'), ++n;
  return n >= least;
}

void AppendNumber(std::u16string& out, int value, size_t width) {
  std::u16string digits;
  // The loop runs once before its test so that 0 still gives a digit. A 7 at width 2 becomes "07";
  // a number wider than the width is not cut.
  do digits.insert(digits.begin(), char16_t(u'0' + value % 10)), value /= 10;
  while (value > 0);
  while (digits.size() < width) digits.insert(digits.begin(), u'0');
  out += digits;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // By this rule 2024 and 2000 are leap years and 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return days[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::u16string ShortDatePattern() {
  std::u16string pattern = LoadResourceText(IDS_SHORT_DATE_FORMAT);
  return pattern.empty() ? std::u16string(kEnglishPattern) : pattern;
}

std::u16string FormatShortDate(const CalendarDate& date, std::u16string_view pattern) {
  std::u16string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A percent sign at the very end has no field after it and is written as it stands.
    if (pattern[i] != u'%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    switch (pattern[++i]) {
      case u'd': AppendNumber(out, date.day, 2); break;
      case u'm': AppendNumber(out, date.month, 2); break;
      case u'Y': AppendNumber(out, date.year, 4); break;
      default: out += pattern[i]; break;
    }
  }
  return out;
}

bool ParseShortDate(std::u16string_view text, std::u16string_view pattern, CalendarDate& date) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  // Filled apart from the caller's date, which stays untouched when the text is refused.
  CalendarDate read;
  size_t at = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size()) {
      const char16_t field = pattern[++i];
      const bool ok = field == u'd'   ? ReadNumber(text, at, 1, 2, read.day)
                      : field == u'm' ? ReadNumber(text, at, 1, 2, read.month)
                      : field == u'Y' ? ReadNumber(text, at, 4, 4, read.year)
                                      : at < text.size() && text[at++] == field;
      if (!ok) return false;
    } else if (at >= text.size() || text[at++] != pattern[i]) {
      return false;
    }
  }
  // Text left over is refused: "16.12.20267" stops after 2026 with the 7 unread. The month needs
  // no test of its own, as DaysInMonth gives 0 for a bad one and a day of 1 or more exceeds that.
  if (at != text.size() || read.year < 1 || read.day < 1 || read.day > DaysInMonth(read.year, read.month)) return false;
  date = read;
  return true;
}
