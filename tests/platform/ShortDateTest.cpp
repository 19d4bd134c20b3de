// Dates written and read by the language's pattern, whatever the C locale says.
#include <gtest/gtest.h>

#include "platform/ShortDate.h"

TEST(ShortDate, WritesAndReadsByTheLanguagesPattern) {
  const std::u16string german = u"%d.%m.%Y", english = u"%m/%d/%Y";
  EXPECT_EQ(FormatShortDate({2026, 12, 16}, german), u"16.12.2026");
  EXPECT_EQ(FormatShortDate({2026, 1, 5}, german), u"05.01.2026");
  EXPECT_EQ(FormatShortDate({2026, 12, 16}, english), u"12/16/2026");
  EXPECT_EQ(FormatShortDate({987, 3, 4}, english), u"03/04/0987");
  const struct {
    const char16_t* text;
    const std::u16string& pattern;
    bool valid;
    CalendarDate date;
  } cases[] = {
      {u"16.12.2026", german, true, {2026, 12, 16}},
      {u" 1.2.2026 ", german, true, {2026, 2, 1}},
      {u"29.02.2024", german, true, {2024, 2, 29}},
      {u"12/16/2026", english, true, {2026, 12, 16}},
      {u"29.02.2026", german, false, {}},   // not a leap year
      {u"31.04.2026", german, false, {}},   // April has 30 days
      {u"16.13.2026", german, false, {}},
      {u"00.12.2026", german, false, {}},
      {u"16.12.26", german, false, {}},     // a year of two digits is not guessed at
      {u"12/16/2026", german, false, {}},   // the other language's form
      {u"16.12.2026x", german, false, {}},
      {u"161.2.2026", german, false, {}},
      {u"", german, false, {}},
  };
  for (const auto& c : cases) {
    const CalendarDate untouched{1, 1, 1};
    CalendarDate date = untouched;
    const std::u16string text = c.text;
    EXPECT_EQ(ParseShortDate(text, c.pattern, date), c.valid) << std::string(text.begin(), text.end());
    EXPECT_EQ(date, c.valid ? c.date : untouched);
  }
}
