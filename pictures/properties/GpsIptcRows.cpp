// The GPS and IPTC tabs.
#include "pictures/metadata/IptcTime.h"
#include "pictures/properties/RowGroup.h"
#include "resources/resource.h"

namespace {
using namespace rows;

// Replaces the unit letters wherever they stand: 52d31m12s becomes 52°31'12". The text must
// therefore hold no other d, m or s.
std::u16string Degrees(const std::string& text) {
  std::u16string out;
  for (char16_t c : U(text)) {
    if (c == u'd') out += u'\u00B0';
    else if (c == u'm') out += u'\'';
    else if (c == u's') out += u'"';
    else out += c;
  }
  return out;
}

// The reference's word, for exactly that one character.
std::u16string Ref(const std::string& ref, std::initializer_list<std::pair<char, uint32_t>> words) {
  // An empty, longer or unlisted reference, a lower-case letter included, gives an empty text.
  if (ref.size() != 1) return {};
  for (const auto& [c, id] : words)
    if (ref[0] == c) return T(id);
  return {};
}

// The reference decides whether the number counts as recorded: without it a field left at 0 would
// show as a measured 0.000000. Any reference text lets the number through, even a letter Ref has
// no word for.
std::u16string Measured(const std::string& ref, float value) {
  return ref.empty() ? u"" : FormatNumber("%f", value);
}
}  // namespace

// The size checks also keep substr from throwing, as it does for a start past the end. "20240131"
// gives 2024-01-31, and an empty field gives an empty text.
std::u16string FormatIptcDate(std::string_view field) {
  std::u16string out = U(field.substr(0, 4));
  if (field.size() >= 4) out += u"-" + U(field.substr(4, 2));
  if (field.size() >= 6) out += u"-" + U(field.substr(6, 2));
  return out;
}

void AddGpsRows(PropertyRows& rows, const GpsFields& g) {
  Group gps(rows, PropertyTab::kGps, u"GPS");
  gps.Row(u"GPS " + T(IDS_VERSION), Printf("%u.%u.%u.%u", g.version[0], g.version[1], g.version[2], g.version[3]));
  gps.Row(T(IDS_LATITUDE_REFERENCE), Ref(g.latitudeRef, {{'N', IDS_NORTH_LATITUDE}, {'S', IDS_SOUTH_LATITUDE}}));
  gps.Row(T(IDS_LATITUDE), Degrees(g.latitude));
  gps.Row(T(IDS_LONGITUDE_REFERENCE), Ref(g.longitudeRef, {{'E', IDS_EAST_LONGITUDE}, {'W', IDS_WEST_LONGITUDE}}));
  gps.Row(T(IDS_LONGITUDE), Degrees(g.longitude));
  // This reference is a number, not a letter, so Ref does not apply: 0 is above sea level and 1
  // below.
  gps.Row(T(IDS_ALTITUDE_REFERENCE), g.altitudeRef == 0 ? T(IDS_SEA_LEVEL) : g.altitudeRef == 1 ? T(IDS_SEA_LEVEL_NEGATIVE) : u"");
  gps.Row(T(IDS_ALTITUDE), U(g.altitude));
  // The mode is compared as the character '2' or '3', not as a number.
  gps.Row(T(IDS_MEASURE_MODE), Ref(g.measureMode, {{'2', IDS_2D_MEASUREMENT}, {'3', IDS_3D_MEASUREMENT}}));
  // The precision has no reference of its own and takes the measure mode in its place.
  gps.Row(T(IDS_DATA_DEGREE_OF_PRECISION), Measured(g.measureMode, g.dop));
  gps.Row(T(IDS_SPEED_REFERENCE),
          Ref(g.speedRef, {{'K', IDS_KILOMETERS_HOUR}, {'M', IDS_MILES_HOUR}, {'N', IDS_KNOT}}));
  gps.Row(T(IDS_SPEED), Measured(g.speedRef, g.speed));
  gps.Row(T(IDS_TRACK_REFERENCE), Ref(g.trackRef, {{'T', IDS_TRUE_DIRECTION}, {'M', IDS_MAGNETIC_DIRECTION}}));
  gps.Row(T(IDS_TRACK), Measured(g.trackRef, g.track));
  gps.Row(T(IDS_IMAGE_DIRECTION_REFERENCE),
          Ref(g.imgDirectionRef, {{'T', IDS_TRUE_DIRECTION}, {'M', IDS_MAGNETIC_DIRECTION}}));
  gps.Row(T(IDS_IMAGE_DIRECTION), Measured(g.imgDirectionRef, g.imgDirection));
  gps.Row(T(IDS_MAP_DATUM), U(g.mapDatum));
  gps.Row(T(IDS_SATELITE), U(g.satellites));
}

// The tab is five groups filled in turn. Only the date and the time are reformatted; the other
// fields go out as decoded.
void AddIptcRows(PropertyRows& rows, const IptcFields& i) {
  Group caption(rows, PropertyTab::kIptc, T(IDS_CAPTION));
  caption.Row(T(IDS_CAPTION), U(i.caption));
  caption.Row(T(IDS_WRITER), U(i.writer));
  caption.Row(T(IDS_HEADLINE), U(i.headline));
  caption.Row(T(IDS_SPECIAL_INSTRUCTIONS), U(i.specialInstructions));
  Group keywords(rows, PropertyTab::kIptc, T(IDS_KEYWORDS));
  keywords.Row(T(IDS_KEYWORDS), U(i.keywords));
  Group categories(rows, PropertyTab::kIptc, T(IDS_CATEGORIES));
  categories.Row(T(IDS_CATEGORY), U(i.category));
  categories.Row(T(IDS_SUPLEMENTAL_CATEGORIES), U(i.supplementalCategory));
  Group credit(rows, PropertyTab::kIptc, T(IDS_CREDIT));
  credit.Row(T(IDS_COPYRIGHT_NOTICE), U(i.copyrightNotice));
  credit.Row(T(IDS_PHOTOGRAPHER), U(i.byline));
  credit.Row(T(IDS_PHOTOGRAPHER_TITLE), U(i.bylineTitle));
  credit.Row(T(IDS_CREDIT), U(i.credit));
  credit.Row(T(IDS_SOURCE), U(i.source));
  Group origin(rows, PropertyTab::kIptc, T(IDS_ORIGIN));
  origin.Row(T(IDS_OBJECT_NAME), U(i.objectName));
  origin.Row(T(IDS_CREATE_DATE), FormatIptcDate(i.dateCreated));
  // Gets the date field raw, not as formatted for the row above.
  origin.Row(T(IDS_CREATION_TIME), U(FormatIptcTimeAsLocal(i.timeCreated, i.dateCreated)));
  origin.Row(T(IDS_CITY), U(i.city));
  origin.Row(T(IDS_SUBLOCATION), U(i.subLocation));
  origin.Row(T(IDS_PROVINCE_STATE), U(i.provinceState));
  origin.Row(T(IDS_COUNTRY_CODE), U(i.countryCode));
  origin.Row(T(IDS_COUNTRY_NAME), U(i.countryName));
  origin.Row(T(IDS_ORIGINAL_TRANSMISSION_REFERENCE), U(i.transmissionReference));
}
