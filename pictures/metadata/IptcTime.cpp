/*
 * Converts an IPTC time to local time by building midnight UTC of the given day, adding the time,
 * removing its zone offset and letting the C library convert the result. The date matters because
 * daylight saving depends on it.
 */
#include "pictures/metadata/IptcTime.h"

#include <cstdio>
#include <cstdlib>

namespace {
// atoi of two characters from `pos`; past the end counts as zero bytes.
int TwoDigits(std::string_view s, size_t pos) {
  char buf[3] = {0, 0, 0};
  for (size_t k = 0; k < 2 && pos + k < s.size(); ++k) buf[k] = s[pos + k];
  return std::atoi(buf);
}

bool ParseDate(std::string_view date, std::tm& out) {
  if (date.size() < 8) return false;
  for (size_t k = 0; k < 8; ++k)
    if (date[k] < '0' || date[k] > '9') return false;
  const int year = std::atoi(std::string(date.substr(0, 4)).c_str());
  const int month = TwoDigits(date, 4);
  const int day = TwoDigits(date, 6);
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  out.tm_year = year - 1900;
  out.tm_mon = month - 1;
  out.tm_mday = day;
  return true;
}
}  // namespace

std::string FormatIptcTimeAsLocal(std::string_view time, std::string_view date, std::time_t today) {
  if (time.empty()) return {};
  std::tm day{};
  if (!ParseDate(date, day)) {
    if (!gmtime_r(&today, &day)) return {};
  }
  // When gmtime_r supplied the day it also filled in the current time, which must not be added to
  // the IPTC time.
  day.tm_hour = day.tm_min = day.tm_sec = 0;
  day.tm_isdst = 0;
  const std::time_t midnight = timegm(&day);
  if (midnight == static_cast<std::time_t>(-1)) return {};
  const long t = (TwoDigits(time, 0) * 60L + TwoDigits(time, 2)) * 60L + TwoDigits(time, 4);
  const long z = (TwoDigits(time, 7) * 60L + TwoDigits(time, 9)) * 60L;
  const char sign = time.size() > 6 ? time[6] : '\0';
  // For "143000+0200", t is 52200 and z is 7200, giving 45000 seconds after midnight, 12:30:00
  // UTC. Any sign other than '-' counts as plus.
  const std::time_t utc = midnight + t + (sign == '-' ? z : -z);
  std::tm local{};
  if (!localtime_r(&utc, &local)) return {};
  char out[16];
  std::snprintf(out, sizeof out, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return out;
}
