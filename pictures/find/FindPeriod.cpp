#include "pictures/find/FindPeriod.h"

#include <ctime>

namespace {

// Seconds since 1970 of local midnight starting that day; mktime normalises a day past the month's end.
int64_t LocalMidnight(const LocalDate& date, int dayOffset) {
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day + dayOffset;
  tm.tm_isdst = -1;  // whatever holds at that midnight
  return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace

FindPeriod WholeLocalDays(const LocalDate& first, const LocalDate& last) {
  FindPeriod period;
  period.use = true;
  const int64_t from = LocalMidnight(first, 0);
  const int64_t to = LocalMidnight(last, 1) - 1;
  period.from = from < 0 ? 0 : static_cast<uint64_t>(from);
  if (to < 0 || to < from) {
    period.from = 1;
    period.to = 0;
  } else {
    period.to = static_cast<uint64_t>(to);
  }
  return period;
}

LocalDate LocalDateOf(uint64_t archiveTime) {
  const std::time_t t = static_cast<std::time_t>(archiveTime);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}
