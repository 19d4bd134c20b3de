#pragma once
// The period of the find picture and find XMP dialogs. Their pickers give dates only; a period is whole days
// of local time, both ends included: from the first second of the first day to the last second of the last.
#include <cstdint>

struct FindPeriod {
  bool use = false;
  uint64_t from = 0;  // archive times (seconds since 1970), both included
  uint64_t to = 0;

  bool Contains(uint64_t time) const { return !use || (from <= time && time <= to); }
};

struct LocalDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// The period from the start of `first` to the end of `last` in the local time zone (daylight saving included).
// Days before 1970 start at 0; a last day before the first gives a period that holds no time.
FindPeriod WholeLocalDays(const LocalDate& first, const LocalDate& last);
// The local day an archive time falls on.
LocalDate LocalDateOf(uint64_t archiveTime);
