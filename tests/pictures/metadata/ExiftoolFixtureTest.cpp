// The record of JPEGs that exiftool writes at test time, read as the pane and the search read it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pictures/metadata/PictureMetadata.h"
#include "tests/pictures/metadata/JpegBytes.h"

namespace {
// Writes JPEGs with ImageMagick and exiftool, parses them back and compares the decoded fields
// with the values given on the command line. SetUp makes a temporary directory holding one base
// picture; Fixture copies it, lets exiftool edit the copy and returns its bytes, which Record
// parses from memory. One test decodes the same bytes by the full path and by the search path and
// expects equal texts. The JpegSegmentsTest cases use hand-built streams instead, and check how
// much and how far the parser reads.
class ExiftoolFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/cofrix-metadata-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(std::system(("convert -size 64x48 xc:gray '" + dir_ + "/base.jpg'").c_str()), 0) << "ImageMagick";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A copy of the base picture with exiftool's arguments applied.
  Bytes Fixture(const std::string& name, const std::string& arguments) {
    const std::string path = dir_ + "/" + name;
    // copy_file throws when the target exists, so a test may use each fixture name once.
    std::filesystem::copy_file(dir_ + "/base.jpg", path);
    // The arguments reach the shell as they are, so callers quote values with blanks themselves.
    // Without -overwrite_original exiftool would leave a backup beside the picture.
    const std::string command = "exiftool -q -q -overwrite_original " + arguments + " '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  ExifRecord Record(const Bytes& jpeg) {
    ExifRecord record;
    // The reader keeps a reference to the bytes and its callback points back to the reader, so
    // both must outlive the parse.
    MemoryReader reader{jpeg};
    EXPECT_TRUE(ReadJpegMetadata(reader.Reader(), record));
    return record;
  }

  std::string dir_;
};
}  // namespace

TEST_F(ExiftoolFixtureTest, CameraExposureGpsAndIptcFields) {
  // A # after a tag name makes exiftool store the raw number instead of looking up a word. The
  // literals are split before "e" because it is a hex digit and would be taken into the \x9f
  // escape.
  const ExifRecord r = Record(Fixture(
      "photo.jpg",
      "-Make=NIKON -Model='COOLPIX P7000' -Orientation#=6 -ExposureTime=1/250 -FNumber=2.8 -WhiteBalance#=1 "
      "-ISO=40 -ExifVersion=0230 -DateTimeOriginal='2024:07:15 09:30:00' "
      "'-GPSLatitude=51 30 26.46' -GPSLatitudeRef=N '-GPSLongitude=0 7 39.93' -GPSLongitudeRef=W "
      "-GPSAltitude=35.5 -GPSAltitudeRef=0 -IPTC:CodedCharacterSet=UTF8 -IPTC:Keywords=London "
      "-IPTC:Keywords=Bridge -IPTC:TimeCreated=093000+0200 -IPTC:DateCreated=20240715 "
      "'-IPTC:Caption-Abstract=K\xc3\xb6ln Stra\xc3\x9f" "e' '-XPComment=Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln'"));
  EXPECT_EQ(r.exif.make, "NIKON");
  EXPECT_EQ(r.exif.model, "COOLPIX P7000");
  EXPECT_EQ(r.exif.orientation, 6);
  EXPECT_EQ(r.exif.exposureTimeText, "1/250");
  EXPECT_FLOAT_EQ(r.exif.exposureTime, 0.004f);
  EXPECT_FLOAT_EQ(r.exif.fNumber, 2.8f);
  EXPECT_EQ(r.exif.whiteBalance, 1);
  EXPECT_EQ(r.exif.iso, 40);  // as stored, a phone's low ISO too
  EXPECT_EQ(r.exif.exifVersion, "0230");
  EXPECT_EQ(r.exif.dateTimeOriginal, "2024:07:15 09:30:00");
  // No digitized date is written above; the record is expected to carry the original date there.
  EXPECT_EQ(r.exif.dateTimeDigitized, "2024:07:15 09:30:00");
  // The text was given as XPComment; without a user comment it is what fills the field.
  EXPECT_EQ(r.exif.comment, "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln");
  EXPECT_TRUE(r.gps.present);
  EXPECT_EQ(r.gps.latitudeRef, "N");
  EXPECT_EQ(r.gps.latitude, "51d 30m 26.46s");
  EXPECT_EQ(r.gps.longitudeRef, "W");
  // Whole degrees and minutes are padded with a blank to two places: 0 gives " 0d" and 7 gives "
  // 7m".
  EXPECT_EQ(r.gps.longitude, " 0d  7m 39.93s");
  EXPECT_EQ(r.gps.altitude, "35.50m");
  EXPECT_EQ(r.gps.altitudeRef, 0);
  EXPECT_EQ(r.iptc.keywords, "London; Bridge");
  // The record keeps time and zone as stored; conversion to local time is left to
  // FormatIptcTimeAsLocal.
  EXPECT_EQ(r.iptc.timeCreated, "093000+0200");
  EXPECT_EQ(r.iptc.dateCreated, "20240715");
  EXPECT_EQ(r.iptc.caption, "K\xc3\xb6ln Stra\xc3\x9f" "e");
}

TEST_F(ExiftoolFixtureTest, TextsAreDecodedAndCutOnCharacters) {
  // 30 ASCII bytes then a two-byte character: an IPTC text is kept whole; an EXIF text is cut at its field size,
  // never inside a character.
  std::string longCaption(30, 'x');
  longCaption.append("\xc3\xa9" "tail");
  const ExifRecord latin = Record(Fixture(
      "latin.jpg", "-charset iptc=Latin '-IPTC:Caption-Abstract=Caf\xc3\xa9' '-IPTC:City=" + longCaption +
                       "' -UserComment='plain words   ' '-Artist=" + std::string(40, 'a') + "'"));
  EXPECT_EQ(latin.iptc.caption, "Caf\xc3\xa9");  // stored as Latin-1 bytes without a declared set
  // 30 x, one byte for the accented letter and the "t" make 32 Latin-1 bytes; in UTF-8 that letter
  // takes two, hence 33.
  EXPECT_EQ(latin.iptc.city, longCaption.substr(0, 33));  // the 32 Latin-1 bytes exiftool lets a city have
  EXPECT_EQ(latin.exif.comment, "plain words");
  EXPECT_EQ(latin.exif.artist, std::string(31, 'a'));
}

TEST_F(ExiftoolFixtureTest, APictureWithoutMetadataLeavesTheRecordEmpty) {
  const ExifRecord r = Record(Fixture("bare.jpg", "-all="));
  EXPECT_EQ(r.exif.make, "");
  EXPECT_EQ(r.exif.orientation, 0);
  // A missing number stays 0, unlike one stored with a zero denominator, which reads as NaN.
  EXPECT_EQ(r.exif.fNumber, 0.0f);
  EXPECT_FALSE(r.gps.present);
  EXPECT_EQ(r.iptc.keywords, "");
}

TEST_F(ExiftoolFixtureTest, TheSearchTextsAreThoseOfTheFullRecord) {
  const struct {
    const char* name;
    std::string tags;
  } fixtures[] = {
      {"plain.jpg", "-Make=Canon -Model='EOS 5D' '-ImageDescription=Garden party' -IPTC:City=Bern "
                    "-IPTC:Keywords=alpha -IPTC:Keywords=beta '-IPTC:Caption-Abstract=Summer at the beach'"},
      // Cut at 31, 39 and 63 bytes, the last inside a two-byte character.
      {"long.jpg", "-Make=" + std::string(40, 'm') + " -Model=" + std::string(50, 'o') + " '-ImageDescription=" +
                       std::string(62, 'd') + "\xc3\xa9'"},
      {"thumbnail.jpg", "-Make=NIKON -IFD1:XResolution=72 -IFD1:YResolution=72 -IFD1:ResolutionUnit=inches"},
      {"exif-only.jpg", "-Model=D750 -ExifIFD:UserComment=hello"},
      {"bare.jpg", "-all="},
  };
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.name);
    const Bytes jpeg = Fixture(f.name, f.tags);
    // Both decoders get the same bytes, so a difference can come only from the decoding, such as a
    // different cut length.
    const ExifRecord full = Record(jpeg);
    MemoryReader reader{jpeg};
    JpegSegments segments;
    ASSERT_TRUE(ReadJpegSegments(reader.Reader(), segments));
    ExifRecord search;
    DecodeJpegSearchTexts(segments, search);
    EXPECT_EQ(search.exif.make, full.exif.make);
    EXPECT_EQ(search.exif.model, full.exif.model);
    EXPECT_EQ(search.exif.imageDescription, full.exif.imageDescription);
    EXPECT_EQ(search.iptc.city, full.iptc.city);
    EXPECT_EQ(search.iptc.keywords, full.iptc.keywords);
    EXPECT_EQ(search.iptc.caption, full.iptc.caption);
  }
}

TEST(JpegSegmentsTest, OnlyTheSegmentsBeforeTheImageDataAreRead) {
  // Four bytes fit in the entry's value field, so "Cam" and its zero stand there in place of an
  // offset, lowest byte first.
  const Bytes tiff = TiffBlock({{271, 2, 4, 'C' | 'a' << 8 | 'm' << 16}}).Build();
  const Bytes jpeg = MakeJpeg({{0xE0, Payload("JFIF\0", 5, {1, 2, 1, 1, 44, 1, 44, 0, 0})},
                               {0xE1, Payload("Exif\0\0", 6, tiff)},
                               {0xE2, Bytes(60000, 0)},  // an ICC profile: skipped, not read
                               {0xE2, Bytes(60000, 0)}},
                              8 << 20);
  MemoryReader reader{jpeg};
  ExifRecord record;
  JpegSegments segments;
  ASSERT_TRUE(ReadJpegMetadata(reader.Reader(), record, &segments));
  EXPECT_EQ(record.exif.make, "Cam");
  EXPECT_TRUE(segments.hasFrame);
  EXPECT_EQ(segments.width, 4000);
  EXPECT_EQ(segments.height, 3000);
  EXPECT_EQ(segments.components, 3);
  EXPECT_TRUE(segments.hasDensity);
  EXPECT_EQ(segments.densityUnit, 1);
  // The two density bytes 1 and 44 are big-endian: 256 + 44 = 300.
  EXPECT_EQ(segments.xDensity, 300);
  EXPECT_FALSE(segments.truncated);
  // The two skipped segments alone hold 120000 bytes, so reading them through would break this
  // limit of 98304.
  EXPECT_LE(segments.bytesRead, 96u * 1024);
  EXPECT_LE(reader.furthest, 140u * 1024);  // the image data starts at about 120 KiB
}

TEST(JpegSegmentsTest, AKnownSizeKeepsEveryReadWithinTheData) {
  const Bytes tiff = TiffBlock({{271, 2, 4, 'C' | 'a' << 8 | 'm' << 16}}).Build();
  for (const size_t imageData : {size_t(0), size_t(30000), size_t(200000)}) {
    SCOPED_TRACE(imageData);
    const Bytes jpeg = MakeJpeg({{0xE1, Payload("Exif\0\0", 6, tiff)}, {0xE2, Bytes(20000, 0)}}, imageData);
    MemoryReader reader{jpeg};
    JpegSegments segments;
    ASSERT_TRUE(ReadJpegSegments(reader.Reader(), segments, jpeg.size()));
    // The kept block starts after the six signature bytes, at the TIFF header.
    EXPECT_EQ(segments.exif, tiff);
    // The reader notes the end of each request before shortening it, so asking past the data shows
    // here even though fewer bytes are returned.
    EXPECT_LE(reader.furthest, jpeg.size());
  }
}
