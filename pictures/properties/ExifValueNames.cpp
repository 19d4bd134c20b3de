/*
 * Turns a numeric EXIF value into a word by using it as an index into lists of texts, kept per
 * maker and field. The lists are filled once, in the constructor, from the language resources. A
 * lookup tries the lists of the camera's maker first, then the common ones, and takes a fixed word
 * when both give nothing.
 */
#include "pictures/properties/ExifValueNames.h"

#include <algorithm>
#include <iterator>

#include "platform/LanguageLibrary.h"
#include "resources/resource.h"

namespace {
std::u16string T(uint32_t id) { return LoadResourceText(id); }
std::u16string Joined(uint32_t a, uint32_t b, std::u16string_view between = u"") {
  return T(a) + std::u16string(between) + T(b);
}

// CASIO white balance values, by the index they stand for.
constexpr int kCasioWhiteBalance[] = {0, 256, 512, 768, 769, 770, 1024, 3840};

// An empty result means no word: the field is missing, the value is negative or past the list, or
// the slot itself is empty.
std::u16string Entry(const std::map<std::string, std::vector<std::u16string>, std::less<>>& map,
                     std::string_view field, int value) {
  const auto it = map.find(field);
  if (it == map.end() || value < 0 || static_cast<size_t>(value) >= it->second.size()) return {};
  return it->second[static_cast<size_t>(value)];
}
}  // namespace

// The position in a list is the EXIF value, so an entry added or removed in the middle renames the
// ones after it. Orientation 6 is the seventh entry, right-up; slots without a word hold an empty
// text.
ExifValueNames::ExifValueNames() {
  common_["MeteringMode"] = {T(IDS_UNKNOWN), T(IDS_AVERAGE), T(IDS_CENTER_WEIGHTED_AVERAGE), T(IDS_SPOT),
                             T(IDS_MULTI_SPOT), T(IDS_PATTERN), T(IDS_PARTIAL)};
  common_["Orientation"] = {u"",
                            Joined(IDS_UP, IDS_LEFT, u"-"),
                            Joined(IDS_UP, IDS_RIGHT, u"-"),
                            Joined(IDS_DOWN, IDS_RIGHT, u"-"),
                            Joined(IDS_DOWN, IDS_LEFT, u"-"),
                            Joined(IDS_LEFT, IDS_UP, u"-"),
                            Joined(IDS_RIGHT, IDS_UP, u"-"),
                            Joined(IDS_RIGHT, IDS_DOWN, u"-"),
                            Joined(IDS_LEFT, IDS_DOWN, u"-")};
  common_["ExposureProgram"] = {u"",
                                T(IDS_MANUAL_CONTROL),
                                Joined(IDS_NORMAL, IDS_PROGRAM),
                                Joined(IDS_APERTURE, IDS_PRIORITY),
                                Joined(IDS_SHUTTER, IDS_PRIORITY),
                                Joined(IDS_CREATIVE, IDS_PROGRAM),
                                Joined(IDS_ACTION, IDS_PROGRAM),
                                Joined(IDS_PORTRAIT, IDS_MODE),
                                Joined(IDS_LANDSCAPE, IDS_MODE)};
  nikon_["Whitebalance"] = {T(IDS_AUTO),       T(IDS_PRESET), T(IDS_DAYLIGHT),   T(IDS_INCANDENSCENSE),
                            T(IDS_FLUORESCENCE), T(IDS_CLOUDY), T(IDS_SPEED_LIGHT)};
  casio_["Whitebalance"] = {u"",           T(IDS_AUTO),  T(IDS_TUNGSTEN),      T(IDS_DAYLIGHT),
                            T(IDS_FLUORESCENCE), T(IDS_SHADE), T(IDS_MANUAL_CONTROL)};
  fujifilm_["Whitebalance"] = {T(IDS_AUTO),
                               T(IDS_DAYLIGHT),
                               T(IDS_CLOUDY),
                               Joined(IDS_DAYLIGHT, IDS_FLUORESCENCE, u"-"),
                               T(IDS_FLUORESCENCE),
                               Joined(IDS_WHITE, IDS_FLUORESCENCE, u"-"),
                               T(IDS_INCANDENSCENSE),
                               T(IDS_CUSTOM)};
}

std::u16string ExifValueNames::Name(std::u16string_view maker, std::string_view field, int value) const {
  // A maker that is empty or all blanks gives npos here and ends up with no maker list.
  const size_t first = maker.find_first_not_of(u' ');
  const size_t last = maker.find_last_not_of(u' ');
  std::u16string make = first == std::u16string_view::npos ? u"" : std::u16string(maker.substr(first, last - first + 1));
  for (char16_t& c : make)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  const Map* chosen = make == u"OLYMPUS" ? &olympus_ : make == u"NIKON" ? &nikon_ : make == u"CASIO" ? &casio_
                      : make == u"FUJIFILM" ? &fujifilm_ : make == u"CANON" ? &canon_ : nullptr;
  int makerValue = value;
  if (chosen == &casio_) {
    // An unlisted value gives the position past the table, 8, which is beyond the list in
    // `casio_`, so Entry finds no word.
    const auto* it = std::find(std::begin(kCasioWhiteBalance), std::end(kCasioWhiteBalance), value);
    makerValue = static_cast<int>(it - std::begin(kCasioWhiteBalance));
  }
  std::u16string text = chosen ? Entry(*chosen, field, makerValue) : u"";
  // Looks up the untouched `value`, as the position found for CASIO has no meaning in the common
  // lists: its Orientation 6 would otherwise be searched as 8.
  if (text.empty()) text = Entry(common_, field, value);
  // White balance has no common list, so for a maker not listed above it ends here.
  return text.empty() ? T(IDS_COLOR_OTHER) : text;
}
