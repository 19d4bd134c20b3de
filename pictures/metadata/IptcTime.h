#pragma once
// The IPTC creation time (2:60, HHMMSS±HHMM) as the user's local time of day.
#include <ctime>
#include <string>
#include <string_view>

// "HH:MM:SS" in the local zone, daylight saving included, for the day the date field (2:55, YYYYMMDD) names;
// without a usable date, for the UTC day of `today`. A time without a zone counts as UTC. An empty time, or
// one the C library cannot convert, gives "".
std::string FormatIptcTimeAsLocal(std::string_view time, std::string_view date = {}, std::time_t today = std::time(nullptr));
