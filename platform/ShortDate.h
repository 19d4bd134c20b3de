#pragma once
// Dates as the user interface's language writes them: the pattern comes from the language library (German
// "%d.%m.%Y" gives 16.12.2026), never from the C locale, which stays as it is for number parsing.
#include <string>
#include <string_view>

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  bool operator==(const CalendarDate&) const = default;
};

// Days of `month` in `year` (Gregorian), 0 for a month outside 1..12.
int DaysInMonth(int year, int month);
// The current language library's pattern: %d, %m and %Y (two-digit day and month, four-digit year) among
// literal characters; the English one when the library has none.
std::u16string ShortDatePattern();
std::u16string FormatShortDate(const CalendarDate& date, std::u16string_view pattern);
// What a user typed, read by the pattern: day and month with one or two digits, a year of four, surrounding
// spaces allowed. False for anything else and for a day the month does not have.
bool ParseShortDate(std::u16string_view text, std::u16string_view pattern, CalendarDate& date);
