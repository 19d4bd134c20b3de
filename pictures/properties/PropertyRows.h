#pragma once
// The rows of the properties pane's five tabs, without wxWidgets: each row is (tab, group, label, value,
// description, editable). The builders append the groups of one tab in display order; every row is present
// also when its value is empty.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/metadata/ExifRecord.h"

struct ItemDetailRecord;
struct PictureHeader;
class ExifValueNames;

enum class PropertyTab { kFile, kExif, kGps, kIptc, kXmp };
inline constexpr int kPropertyTabCount = 5;

struct PropertyRow {
  PropertyTab tab = PropertyTab::kFile;
  std::u16string group, label, value, description;
  bool editable = false;
  int xmpProperty = -1;  // XMP rows: the index into kXmpProperties
};
using PropertyRows = std::vector<PropertyRow>;

// "File" and, with a picture header, the picture group.
void AddFileRows(PropertyRows& rows, std::u16string_view path, const ItemDetailRecord& details,
                 const PictureHeader* picture);
void AddExifRows(PropertyRows& rows, const ExifFields& exif, const ExifValueNames& names);
void AddGpsRows(PropertyRows& rows, const GpsFields& gps);
void AddIptcRows(PropertyRows& rows, const IptcFields& iptc);

// Number texts of the rows: "" for a value that is not a number (a rational with a zero denominator).
std::u16string FormatNumber(const char* format, double value);
// 2:55 YYYYMMDD as YYYY-MM-DD; a shorter field keeps the hyphen after a complete year or month.
std::u16string FormatIptcDate(std::string_view field);
