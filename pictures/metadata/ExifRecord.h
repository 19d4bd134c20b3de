#pragma once
// What the properties pane and the picture search read of a JPEG's EXIF, GPS and IPTC data. Texts are UTF-8,
// cut to the stated number of bytes on a character boundary; a picture without such data leaves the record
// as constructed (all zero and empty). Reals come from rationals: NaN when the denominator is zero, so the
// reader can show an empty value instead of "inf".
#include <cstdint>
#include <string>

struct ExifFields {
  std::string exifVersion;  // the 4 characters as stored ("0230")
  std::string make;         // 31
  std::string model;        // 39
  std::string dateTime;     // 19, "YYYY:MM:DD HH:MM:SS"
  int32_t orientation = 0;  // 1..8, else 0
  int32_t flash = 0;
  float focalLength = 0;       // millimetres
  float exposureTime = 0;      // seconds
  std::string exposureTimeText;  // 21, "%u/%u"; empty for a zero denominator
  float fNumber = 0;
  float subjectDistance = 0;   // metres
  float exposureBias = 0;
  int32_t whiteBalance = 0;
  int32_t meteringMode = 0;
  int32_t exposureProgram = 0;
  int32_t iso = 0;  // ISOSpeedRatings as stored, else ExposureIndex
  float compressedBitsPerPixel = 0;
  float brightness = 0;
  float apertureValue = 0;
  float shutterSpeedValue = 0;
  std::string comment;  // 199: UserComment without its character-code prefix and trailing blanks, else XPComment
  std::string artist;            // 31
  std::string imageDescription;  // 63
  std::string software;          // 31
  std::string copyright;         // 63
  std::string dateTimeOriginal;   // 19
  std::string dateTimeDigitized;  // 19, the original's when absent
  std::string subSecTime, subSecTimeOriginal, subSecTimeDigitized;  // 7 each
  std::string flashPixVersion;  // 4 characters
  int32_t colorSpace = 0;
  std::string focalPlaneXResolution, focalPlaneYResolution;  // 21 each, "%u/%u"
  int32_t focalPlaneResolutionUnit = 0;
  std::string xResolution, yResolution;  // 21 each, "%u/%u", of the first directory
  int32_t resolutionUnit = 0;
  int32_t sensingMethod = 0;
  int32_t pixelXDimension = 0, pixelYDimension = 0;
  int32_t compression = 0;  // the thumbnail directory's when it has one
  int32_t thumbnailOffset = 0;
  uint32_t thumbnailLength = 0;  // cut to the bytes present
};

struct GpsFields {
  bool present = false;  // the picture has a GPS directory
  uint8_t version[4] = {0, 0, 0, 0};
  std::string latitudeRef, longitudeRef;  // one character each
  std::string latitude, longitude;  // 29: "51d 30m 26.46s"; "?" when the directory has none; empty when unusable
  uint8_t altitudeRef = 0;
  std::string altitude;    // "%.2fm"; empty when absent or unusable
  std::string satellites;  // 31
  std::string measureMode;  // one character
  float dop = 0;
  std::string speedRef;
  float speed = 0;
  std::string trackRef;
  float track = 0;
  std::string imgDirectionRef;
  float imgDirection = 0;
  std::string mapDatum;  // 31
};

// IPTC-NAA record 2, each text decoded by DecodeIptcText and whole; repeated datasets joined by "; ". The date
// and the time are their last dataset, cut to 31 bytes.
struct IptcFields {
  std::string caption;               // 2:120
  std::string writer;                // 2:122
  std::string headline;              // 2:105
  std::string specialInstructions;   // 2:40
  std::string keywords;              // 2:25
  std::string category;              // 2:15
  std::string supplementalCategory;  // 2:20
  std::string copyrightNotice;       // 2:116
  std::string byline;                // 2:80
  std::string bylineTitle;           // 2:85
  std::string credit;                // 2:110
  std::string source;                // 2:115
  std::string objectName;            // 2:05
  std::string dateCreated;           // 2:55, YYYYMMDD
  std::string timeCreated;           // 2:60, HHMMSS±HHMM
  std::string city;                  // 2:90
  std::string subLocation;           // 2:92
  std::string provinceState;         // 2:95
  std::string countryCode;           // 2:100
  std::string countryName;           // 2:101
  std::string transmissionReference; // 2:103
};

struct ExifRecord {
  ExifFields exif;
  GpsFields gps;
  IptcFields iptc;
};
