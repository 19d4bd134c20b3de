// The IPTC creation time in local time, with the zone's daylight saving of the picture's date.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "pictures/metadata/IptcTime.h"

namespace {
// Switches the process time zone for one scope and checks the conversion of IPTC times under it.
// Setting TZ is followed by tzset so that the C library takes it up, and the destructor restores
// the earlier value or its absence. The tests pass a date whose daylight saving applies, or an
// unusable date with a fallback day.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (hadOld_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};
}  // namespace

TEST(IptcTimeTest, ConvertsDateTimeAndZoneToTheLocalTimeOfThatDay) {
  struct Case {
    const char* zone;
    const char* time;
    const char* date;
    const char* expected;
  };
  // In this notation CET-1 lies one hour east of UTC: 23:30 at -0500 is 04:30 UTC, thus 05:30.
  const Case cases[] = {
      {"CET-1", "093000+0200", "20240115", "08:30:00"},
      {"CET-1", "233000-0500", "20240115", "05:30:00"},           // the next day, brought into one day
      {"CET-1", "093000", "20240115", "10:30:00"},                 // no zone: UTC
      {"Europe/Berlin", "093000+0200", "20240715", "09:30:00"},    // summer time
      {"Europe/Berlin", "093000+0200", "20240115", "08:30:00"},
      {"America/New_York", "120000+0000", "20240701", "08:00:00"},
      {"UTC0", "", "20240115", ""},
  };
  for (const Case& c : cases) {
    ZoneScope zone(c.zone);
    EXPECT_EQ(FormatIptcTimeAsLocal(c.time, c.date), c.expected) << c.zone << " " << c.time << " " << c.date;
  }
}

TEST(IptcTimeTest, WithoutAUsableDateTheGivenDayDecidesDaylightSaving) {
  ZoneScope zone("Europe/Berlin");
  const std::time_t summer = 1721000000;  // 2024-07-14
  const std::time_t winter = 1705000000;  // 2024-01-11
  // Empty, too short, not numeric, and month 13 with day 45.
  for (const char* date : {"", "2024", "2024xx15", "20241345"}) {
    EXPECT_EQ(FormatIptcTimeAsLocal("093000+0200", date, summer), "09:30:00") << date;
    EXPECT_EQ(FormatIptcTimeAsLocal("093000+0200", date, winter), "08:30:00") << date;
  }
}
