// Damaged EXIF and IPTC data give empty values, never garbage or a crash (run under the sanitizer build).
#include <gtest/gtest.h>

#include <cmath>

#include "pictures/metadata/PictureMetadata.h"
#include "tests/pictures/metadata/JpegBytes.h"

namespace {
// Builds damaged TIFF, IPTC and JPEG bytes by hand and checks that the parser leaves the affected
// fields empty. Read expects success, because damage behind a valid JPEG start is not an error;
// the last test covers data without that start, which is refused. ExifJpeg wraps a TIFF block in
// an APP1 segment, and Rationals lays out the number pairs that directory entries point to.
constexpr uint16_t kAscii = 2, kShort = 3, kLong = 4, kRational = 5;
constexpr uint16_t kMake = 271, kModel = 272, kXResolution = 282, kExifTag = 0x8769, kGpsTag = 0x8825;
constexpr uint16_t kExposureTime = 33434, kFNumber = 33437, kFocalLength = 37386;

ExifRecord Read(const Bytes& jpeg) {
  ExifRecord record;
  MemoryReader reader{jpeg};
  EXPECT_TRUE(ReadJpegMetadata(reader.Reader(), record));
  return record;
}

Bytes ExifJpeg(const Bytes& tiff) { return MakeJpeg({{0xE1, Payload("Exif\0\0", 6, tiff)}}); }

// Each pair takes eight bytes, numerator first, so pair k starts 8 * k bytes into the block.
Bytes Rationals(std::initializer_list<std::pair<uint32_t, uint32_t>> values) {
  Bytes b;
  for (auto [num, den] : values) {
    const size_t at = b.size();
    b.resize(at + 8);
    PutLe32(b, at, num);
    PutLe32(b, at + 4, den);
  }
  return b;
}
}  // namespace

TEST(MalformedExifTest, BrokenDirectoriesGiveEmptyTexts) {
  struct Case {
    const char* name;
    Bytes tiff;
  };
  // Large enough to lie past any block here. The other extremes aim at 32-bit overflow: 0xFFFFFFF0
  // + 40 wraps to 24, and 2^31 rationals of 8 bytes wrap to 0, both of which would pass a careless
  // range check.
  const uint32_t past = 0x7FFFFF00;
  const Case cases[] = {
      {"IFD0 is its own next directory and its own EXIF directory",
       TiffBlock({{kMake, kAscii, 200, past}, {kExifTag, kLong, 1, 8}, {kGpsTag, kLong, 1, 8}}, 8).Build()},
      {"offsets past the end", TiffBlock({{kMake, kAscii, 20, past}, {kModel, kAscii, 40, 0xFFFFFFF0},
                                          {kXResolution, kRational, 1, past}, {kExifTag, kLong, 1, past}})
                                   .Build()},
      {"counts of 2^31", TiffBlock({{kMake, kAscii, 0x80000000u, 8}, {kXResolution, kRational, 0x80000000u, 8},
                                    {kExifTag, kLong, 0x80000000u, 8}})
                             .Build()},
      {"a directory count past the end", [] {
         Bytes b = TiffBlock({{kMake, kAscii, 20, past}}).Build();
         // Offset 8 holds the entry count; 65535 entries would need 786420 bytes, and the block
         // has 26.
         PutLe16(b, 8, 0xFFFF);
         return b;
       }()},
      {"a first directory past the end", [] {
         Bytes b = TiffBlock({}).Build();
         // Offset 4 holds the position of the first directory.
         PutLe32(b, 4, 0xFFFFFFF0);
         return b;
       }()},
      {"a header cut short", Bytes{'I', 'I', '*', 0, 8, 0}},
      {"no TIFF header", Bytes(64, 0xAB)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExifRecord r = Read(ExifJpeg(c.tiff));
    EXPECT_EQ(r.exif.make, "");
    EXPECT_EQ(r.exif.model, "");
    EXPECT_EQ(r.exif.xResolution, "");
    EXPECT_EQ(r.exif.exposureTimeText, "");
    // A GPS pointer back to IFD0 may count as present, but must not yield a coordinate.
    EXPECT_FALSE(r.gps.present && !r.gps.latitude.empty() && r.gps.latitude != "?");
  }
}

TEST(MalformedExifTest, ZeroDenominatorsGiveNoNumbers) {
  // IFD0: the resolution, the EXIF and GPS pointers; the sub-directories follow the rationals.
  const uint32_t data = TiffBlock({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}).DataOffset();
  const Bytes values = Rationals({{72, 0}, {1, 0}, {0, 0}, {5, 0}, {51, 1}, {30, 0}, {1323, 50}, {71, 0}});
  // The 64 bytes of rationals put the EXIF directory at 114, and its three entries put the GPS
  // directory at 156.
  const uint32_t exifIfd = data + static_cast<uint32_t>(values.size());
  const uint32_t gpsIfd = exifIfd + 2 + 3 * 12 + 4;
  Bytes tiff = TiffBlock({{kXResolution, kRational, 1, data}, {kExifTag, kLong, 1, exifIfd}, {kGpsTag, kLong, 1, gpsIfd}})
                   .Build(values);
  // Appends at the current end, so the calls must follow the order of the offsets computed above.
  // The resize fills with zeros, which leaves the next-directory offset at 0.
  auto appendIfd = [&](std::vector<TiffBlock::Entry> entries) {
    const size_t at = tiff.size();
    tiff.resize(at + 2 + entries.size() * 12 + 4);
    PutLe16(tiff, at, static_cast<uint16_t>(entries.size()));
    for (size_t k = 0; k < entries.size(); ++k) {
      PutLe16(tiff, at + 2 + 12 * k, entries[k].tag);
      PutLe16(tiff, at + 4 + 12 * k, entries[k].type);
      PutLe32(tiff, at + 6 + 12 * k, entries[k].count);
      PutLe32(tiff, at + 10 + 12 * k, entries[k].value);
    }
  };
  appendIfd({{kExposureTime, kRational, 1, data + 8}, {kFNumber, kRational, 1, data + 16},
             {kFocalLength, kRational, 1, data + 24}});
  appendIfd({{1, kAscii, 2, 'N'}, {2, kRational, 3, data + 32}, {6, kRational, 1, data + 56}});

  const ExifRecord r = Read(ExifJpeg(tiff));
  EXPECT_EQ(r.exif.xResolution, "");
  EXPECT_EQ(r.exif.exposureTimeText, "");
  EXPECT_TRUE(std::isnan(r.exif.exposureTime));
  EXPECT_TRUE(std::isnan(r.exif.fNumber));
  EXPECT_TRUE(std::isnan(r.exif.focalLength));
  EXPECT_TRUE(r.gps.present);
  EXPECT_EQ(r.gps.latitudeRef, "N");
  EXPECT_EQ(r.gps.latitude, "");  // 30/0 minutes: no coordinate at all rather than "inf"
  // No longitude was written, which gives "?"; a stored but unusable coordinate gives an empty
  // text.
  EXPECT_EQ(r.gps.longitude, "?");
  EXPECT_EQ(r.gps.altitude, "");
}

TEST(MalformedExifTest, CutAndLyingSegmentsEndTheScanQuietly) {
  Bytes irb = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0x7F, 0xFF, 0xFF, 0xF0};  // IPTC resource past the end
  // The resource length 9 is right: five header bytes and "abcd". The dataset inside claims 0x7FF0
  // bytes.
  Bytes iptc = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 9, 0x1C, 2, 120, 0x7F, 0xF0, 'a', 'b', 'c', 'd', 0};
  // Make points at offset 0, where the bytes "II*" stand, so a block decoded by mistake would show
  // a non-empty make.
  const Bytes tiff = TiffBlock({{kMake, kAscii, 6, 0}}).Build();
  struct Case {
    const char* name;
    Bytes jpeg;
  };
  const Case cases[] = {
      {"an IPTC resource longer than its block", MakeJpeg({{0xED, Payload("Photoshop 3.0\0", 14, irb)}})},
      {"an IPTC dataset longer than its resource", MakeJpeg({{0xED, Payload("Photoshop 3.0\0", 14, iptc)}})},
      {"an APP1 segment longer than the file", [&] {
         Bytes b = MakeJpeg({{0xE1, Payload("Exif\0\0", 6, tiff), 60000}}, 0, false);
         // Removes the 14 bytes of SOS and the two of the end marker, so the file stops right
         // after the short payload.
         b.resize(b.size() - 16);
         return b;
       }()},
      {"a segment length of 1", MakeJpeg({{0xE1, Payload("Exif\0\0", 6, tiff), 1}})},
      {"a file of SOI and one byte", Bytes{0xFF, 0xD8, 0xFF}},
      {"fill bytes to the end", Bytes{0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExifRecord r = Read(c.jpeg);
    EXPECT_EQ(r.exif.make, "");
    EXPECT_EQ(r.iptc.caption, "");
  }
}

TEST(MalformedExifTest, NotAJpegIsRefusedWithAnEmptyRecord) {
  for (const Bytes& data : {Bytes{}, Bytes{0xFF}, Bytes{0x89, 'P', 'N', 'G'}, Bytes{0xD8, 0xFF}}) {
    ExifRecord record;
    // A value set beforehand shows that a refusal also clears the record.
    record.exif.make = "stale";
    MemoryReader reader{data};
    EXPECT_FALSE(ReadJpegMetadata(reader.Reader(), record));
    EXPECT_EQ(record.exif.make, "");
  }
}
