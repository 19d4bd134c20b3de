// The File, EXIF, GPS and IPTC rows of deposits in an archive, with fixtures exiftool writes at test time.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <tuple>

#include "resources/resource.h"
#include "tests/pictures/properties/PropertiesFixture.h"

namespace {

// Puts generated pictures into an archive, selects them as deposits and compares the rows of the
// property tabs with expected texts. A test writes a picture with exiftool or ImageMagick
// arguments, adds it under \pics\, selects it through the model and looks up values by tab, group
// and label. Labels come mostly from the resource texts, so they follow the loaded language.
// Selecting a deposit replaces the rows, while a refused selection leaves the former ones in
// place. Row counts and limits on the bytes read are checked as well.
std::u16string T(uint32_t id) { return LoadResourceText(id); }

// Sets the zone for one scope and calls tzset after each change so that the C library notices it.
// The destructor leaves TZ unset and does not bring back an earlier value, so code after the scope
// runs in the system's default zone.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    unsetenv("TZ");
    tzset();
  }
};

using PictureRowsTest = PropertiesFixture;
}  // namespace

TEST_F(PictureRowsTest, APhotoFillsEveryTabWithItsCameraExposureGpsAndIptcTexts) {
  // A fixed hour east of UTC without daylight saving, so the creation time below does not depend
  // on the machine: 09:30 at +0200 is 07:30 UTC and 08:30 here.
  ZoneScope zone("CET-1");
  AddFile(u"photo.jpg",
          Picture("photo.jpg",
                  "-Make=NIKON -Model=D90 -Orientation#=6 -ExposureTime=1/250 -FNumber=2.8 -WhiteBalance#=1 "
                  "-ExposureProgram#=3 -MeteringMode#=255 -EXIF:Flash#=16 -ColorSpace#=65535 -ExifVersion=0230 "
                  "-FlashpixVersion=0100 -XResolution=300 -YResolution=300 -ResolutionUnit#=2 "
                  "'-GPSLatitude=51 30 26.46' -GPSLatitudeRef=N '-GPSLongitude=0 7 39.93' -GPSLongitudeRef=W "
                  "-GPSAltitude=35.5 -GPSAltitudeRef=0 -IPTC:CodedCharacterSet=UTF8 -IPTC:Keywords=London "
                  "-IPTC:Keywords=Bridge -IPTC:TimeCreated=093000+0200 -IPTC:DateCreated=20240115 "
                  "'-IPTC:Caption-Abstract=K\xc3\xb6ln Stra\xc3\x9f" "e' "
                  "'-XPComment=Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln' -XResolution=300",
                  "400x300"));
  // Fatal on failure, since the rows checked below would not belong to this picture.
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\photo.jpg"));
  const std::u16string info = T(IDS_PICTURE_INFORMATION), camera = T(IDS_CAMERA_RECORDS);
  const std::u16string image = T(IDS_IMAGE_ATTRIBUTE), file = T(IDS_FILE);
  // The label is an owned string because some labels are joined from two resource texts.
  struct Row {
    PropertyTab tab;
    std::u16string group, label;
    const char16_t* value;
  };
  // The values are display texts, not stored ones: 2.8 becomes F2.80, version 0230 becomes V2.3,
  // and 400 x 300 is 0.12 million pixels, shown as 0.1MP. No argument above sets the GPS version;
  // exiftool adds it when it creates the GPS directory. The speed row is there with an empty
  // value.
  const Row rows[] = {
      {PropertyTab::kFile, file, T(IDS_LOCATION), u"\\pics\\photo.jpg"},
      {PropertyTab::kFile, image, T(IDS_IMAGE_DIMENSION), u"400 x 300(0.1MP)"},
      {PropertyTab::kFile, image, T(IDS_BITDEPTH), u"8-bit"},
      {PropertyTab::kFile, image, T(IDS_FRAME_NUMBER), u"1"},
      {PropertyTab::kExif, info, T(IDS_MAKE), u"NIKON"},
      {PropertyTab::kExif, info, T(IDS_MODEL), u"D90"},
      {PropertyTab::kExif, info, T(IDS_ORIENTATION), u"right-up"},
      {PropertyTab::kExif, info, T(IDS_X_RESOLUTION), u"300/1"},
      {PropertyTab::kExif, info, T(IDS_RESOLUTION_UNITS), u"Inches"},
      {PropertyTab::kExif, camera, T(IDS_EXPOSURE_TIME), u"1/250 s"},
      {PropertyTab::kExif, camera, T(IDS_APERTURE), u"F2.80"},
      {PropertyTab::kExif, camera, T(IDS_EXPOSURE_PROGRAM), u"aperturepriority"},
      {PropertyTab::kExif, camera, T(IDS_METERING_MODE), u"other"},
      {PropertyTab::kExif, camera, T(IDS_FLASH), u"Flash did not fire, compulsory flash mode"},
      {PropertyTab::kExif, camera, T(IDS_WHITE) + T(IDS_BALANCE), u"preset"},
      {PropertyTab::kExif, camera, u"Exif " + T(IDS_VERSION), u"V2.3"},
      {PropertyTab::kExif, camera, u"FlashPix" + T(IDS_VERSION), u"V1.0"},
      {PropertyTab::kExif, camera, T(IDS_COLOR_SPACE), u"Uncalibrated"},
      {PropertyTab::kExif, camera, T(IDS_COMMENT), u"Gr\u00fc\u00dfe aus K\u00f6ln"},
      {PropertyTab::kGps, u"GPS", T(IDS_LATITUDE_REFERENCE), u"North latitude"},
      {PropertyTab::kGps, u"GPS", T(IDS_LATITUDE), u"51\u00b0 30' 26.46\""},
      {PropertyTab::kGps, u"GPS", T(IDS_LONGITUDE_REFERENCE), u"West longitude"},
      {PropertyTab::kGps, u"GPS", T(IDS_LONGITUDE), u" 0\u00b0  7' 39.93\""},
      {PropertyTab::kGps, u"GPS", T(IDS_ALTITUDE_REFERENCE), u"Sea level"},
      {PropertyTab::kGps, u"GPS", T(IDS_ALTITUDE), u"35.50m"},
      {PropertyTab::kGps, u"GPS", u"GPS " + T(IDS_VERSION), u"2.3.0.0"},
      {PropertyTab::kGps, u"GPS", T(IDS_SPEED), u""},
      {PropertyTab::kIptc, T(IDS_KEYWORDS), T(IDS_KEYWORDS), u"London; Bridge"},
      {PropertyTab::kIptc, T(IDS_CAPTION), T(IDS_CAPTION), u"K\u00f6ln Stra\u00dfe"},
      {PropertyTab::kIptc, T(IDS_ORIGIN), T(IDS_CREATE_DATE), u"2024-01-15"},
      {PropertyTab::kIptc, T(IDS_ORIGIN), T(IDS_CREATION_TIME), u"08:30:00"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Value(r.tab, r.group, r.label), r.value) << Utf16ToUtf8(r.label);
  // The counts take in rows without a value, so they change when a row is added to or removed from
  // the tab, not when a picture has fewer tags.
  EXPECT_EQ(Model().Rows(PropertyTab::kGps).size(), 17u);
  EXPECT_EQ(Model().Rows(PropertyTab::kIptc).size(), 21u);
  // The facts have to come from the start of the file, within 64 KiB.
  EXPECT_LE(Model().PictureBytesRead(), 64u * 1024);
}

namespace {
// What exiftool reads of the file: `tags` printed as values only, repeated ones joined by "; ", one a line.
std::vector<std::string> ExiftoolValues(const std::string& path, const std::string& tags) {
  // The result is indexed by the order of the requested tags. A tag the file lacks prints no line
  // and would shift the later ones, so callers check the count first.
  std::vector<std::string> lines;
  const std::string command = "exiftool -s3 -charset iptc=UTF8 -sep '; ' " + tags + " '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  // An EXPECT does not stop the function, so this return keeps fread and pclose away from a null
  // pipe.
  if (!pipe) return lines;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  // pclose waits for the command and returns its status, so a failure of exiftool shows here even
  // when it printed something.
  EXPECT_EQ(pclose(pipe), 0) << command;
  // Splits at line ends. Stepping to end + 1 means a final newline adds no empty entry: "40\n"
  // gives one line, and a last line without a newline is still taken.
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}
}  // namespace

TEST_F(PictureRowsTest, TheIsoAndTheIptcTextsAreWhatExiftoolReads) {
  // 200 bytes of a caption in two- and three-byte characters, with the 31st byte inside one of them.
  std::string caption = "Stra\xc3\x9f" "enfest in K\xc3\xb6ln am Rhein\xe2\x80\x93 ";
  while (caption.size() + 6 <= 194) caption += "\xc3\xa9t\xc3\xa9 ";
  // The opening text is 34 bytes and 26 repeats of six bring it to 190, so this adds four x.
  // Because the loop stops before passing 194, the resize can only pad and never cuts a character;
  // the six bytes of " Ende." then make 200.
  caption.resize(194, 'x');
  caption += " Ende.";
  ASSERT_EQ(caption.size(), 200u);
  const std::string path = Picture("iso.jpg",
                                   "-ISO=40 -IPTC:CodedCharacterSet=UTF8 '-IPTC:Caption-Abstract=" + caption +
                                       "' -IPTC:Keywords=Rhein -IPTC:Keywords=Dom -IPTC:Keywords=Br\xc3\xbc" "cke "
                                       "'-IPTC:City=Frankfurt am Main an der Oder und mehr'");
  AddFile(u"iso.jpg", path);
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\iso.jpg"));
  const std::vector<std::string> read = ExiftoolValues(path, "-EXIF:ISO -IPTC:Caption-Abstract -IPTC:Keywords -IPTC:City");
  // Fatal, because the lines are indexed below.
  ASSERT_EQ(read.size(), 4u);
  // These three checks tie exiftool's reading to what was written, so that the comparison with the
  // rows does not rest on a fixture that went wrong.
  EXPECT_EQ(read[0], "40");
  EXPECT_EQ(read[1], caption);
  EXPECT_EQ(read[2], "Rhein; Dom; Br\xc3\xbc" "cke");
  EXPECT_EQ(Value(PropertyTab::kExif, T(IDS_CAMERA_RECORDS), T(IDS_ISO_SPEED_RATTING)), Utf8ToUtf16("ISO " + read[0]));
  EXPECT_EQ(Value(PropertyTab::kIptc, T(IDS_CAPTION), T(IDS_CAPTION)), Utf8ToUtf16(read[1]));
  EXPECT_EQ(Value(PropertyTab::kIptc, T(IDS_KEYWORDS), T(IDS_KEYWORDS)), Utf8ToUtf16(read[2]));
  // The city passed in has 38 bytes, more than the 32 exiftool lets the field have, so the
  // expected text is what exiftool reads back and not the argument.
  EXPECT_EQ(Value(PropertyTab::kIptc, T(IDS_ORIGIN), T(IDS_CITY)), Utf8ToUtf16(read[3]));
}

TEST_F(PictureRowsTest, TheGermanLibraryLabelsThePictureRowsInWholeWords) {
  std::string error;
  // Must come before the first T(): the texts are fetched at the call, and labels taken earlier
  // would be in the former language.
  ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixDEU.dll", error)) << error;
  AddFile(u"photo.jpg", Picture("photo.jpg", "-ExposureTime=1/250 -ExposureProgram#=3"));
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\photo.jpg"));
  const std::u16string image = u"Bildattribute", camera = T(IDS_CAMERA_RECORDS);
  // The labels under test are written out in German, while two of the group names come from the
  // library, since here they only serve to find the row.
  const std::tuple<PropertyTab, std::u16string, std::u16string> rows[] = {
      {PropertyTab::kFile, T(IDS_FILE), u"\u00c4nderungszeit"},
      {PropertyTab::kFile, image, u"Bildabmessungen"},
      {PropertyTab::kFile, image, u"Unkomprimierte Gr\u00f6\u00dfe"},
      {PropertyTab::kFile, image, u"Bildanzahl"},
      {PropertyTab::kExif, camera, u"Belichtungszeit"},
      {PropertyTab::kExif, camera, u"Belichtungsprogramm"},
  };
  for (const auto& [tab, group, label] : rows)
    EXPECT_NE(Value(tab, group, label), u"<none>") << Utf16ToUtf8(group) << " / " << Utf16ToUtf8(label);
}

TEST_F(PictureRowsTest, WhiteBalanceWordsFollowTheCameraMaker) {
  // The quotes inside some makes are for the shell. " nikon " still counts as NIKON, so case and
  // outer blanks do not matter, but "NIKON CORPORATION" does not, so the whole name has to match.
  // The same number reads differently by maker: 1 is "preset" for NIKON and "other" for Canon.
  struct Case {
    const char* make;
    int value;
    const char16_t* expected;
  };
  const Case cases[] = {
      {"NIKON", 1, u"preset"},       {"' nikon '", 1, u"preset"},           {"'NIKON CORPORATION'", 1, u"other"},
      {"CASIO", 256, u"auto"},       {"CASIO", 1024, u"manual control"},    {"CASIO", 0, u"other"},
      {"CASIO", 3840, u"other"},     {"FUJIFILM", 3, u"daylight-fluorescence"}, {"Canon", 1, u"other"},
      {"OLYMPUS", 0, u"other"},
  };
  const std::u16string camera = T(IDS_CAMERA_RECORDS), label = T(IDS_WHITE) + T(IDS_BALANCE);
  int n = 0;
  for (const Case& c : cases) {
    // A number in the name keeps the pictures apart on disk and in the archive.
    const std::string name = "wb" + std::to_string(n++) + ".jpg";
    AddFile(Utf8ToUtf16(name), Picture(name, std::string("-Make=") + c.make + " -WhiteBalance#=" + std::to_string(c.value)));
    ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\" + Utf8ToUtf16(name)));
    EXPECT_EQ(Value(PropertyTab::kExif, camera, label), c.expected) << c.make << " " << c.value;
  }
}

TEST_F(PictureRowsTest, CreationTimeFollowsDaylightSavingOfItsDate) {
  // Both pictures hold the same time and differ in the date. 09:30 at +0200 is 07:30 UTC, which in
  // Berlin is 09:30 in July and 08:30 in January.
  AddFile(u"summer.jpg", Picture("summer.jpg", "-IPTC:TimeCreated=093000+0200 -IPTC:DateCreated=20240715"));
  AddFile(u"winter.jpg", Picture("winter.jpg", "-IPTC:TimeCreated=093000+0200 -IPTC:DateCreated=20240115"));
  const std::u16string origin = T(IDS_ORIGIN), label = T(IDS_CREATION_TIME);
  struct Case {
    const char* zone;
    const char16_t* deposit;
    const char16_t* expected;
  };
  for (const Case& c : {Case{"Europe/Berlin", u"\\pics\\summer.jpg", u"09:30:00"},
                        Case{"Europe/Berlin", u"\\pics\\winter.jpg", u"08:30:00"},
                        Case{"CET-1", u"\\pics\\winter.jpg", u"08:30:00"}}) {
    // Set before the selection, so the zone is in force whether the time is converted on selecting
    // or on reading the row.
    ZoneScope zone(c.zone);
    ASSERT_TRUE(Model().SelectDeposit(c.deposit));
    EXPECT_EQ(Value(PropertyTab::kIptc, origin, label), c.expected) << c.zone;
  }
}

TEST_F(PictureRowsTest, AJpegWithoutExifShowsTheEmptyRecordsRows) {
  AddFile(u"bare.jpg", Picture("bare.jpg", "-all="));
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\bare.jpg"));
  const PropertyRows& exif = Model().Rows(PropertyTab::kExif);
  // A readable JPEG gets the full set of rows even with nothing to show in them; formats without
  // EXIF, such as the GIF below, get none.
  EXPECT_EQ(exif.size(), 43u);
  const std::u16string camera = T(IDS_CAMERA_RECORDS);
  // Missing numbers print as formatted zeros, missing texts as nothing, which leaves the bare "V"
  // of the version. Codes go through their word lists at 0, which gives "unknown" for metering but
  // "other" for the exposure program.
  const std::pair<std::u16string, const char16_t*> expected[] = {
      {T(IDS_APERTURE), u"F0.00"},           {T(IDS_ISO_SPEED_RATTING), u"ISO 0"},
      {T(IDS_TV_SHUTTER_SPEED), u"0.0 TV"},  {T(IDS_AV_APERTURE), u"0.00 AV"},
      {T(IDS_EXPOSURE_TIME), u""},  {T(IDS_METERING_MODE), u"unknown"},
      {T(IDS_FLASH), u"Flash did not fire"}, {u"Exif " + T(IDS_VERSION), u"V"},
      {T(IDS_FOCAL_LENGTH), u"0.0 mm"},      {T(IDS_DISTANCE), u"0.0 m"},
      {T(IDS_WHITE) + T(IDS_BALANCE), u"other"}, {T(IDS_EXPOSURE_PROGRAM), u"other"},
  };
  for (const auto& [label, value] : expected) EXPECT_EQ(Value(PropertyTab::kExif, camera, label), value) << Utf16ToUtf8(label);
  EXPECT_EQ(Value(PropertyTab::kExif, T(IDS_PICTURE_INFORMATION), T(IDS_ORIENTATION)), u"other");
  EXPECT_EQ(Value(PropertyTab::kGps, u"GPS", u"GPS " + T(IDS_VERSION)), u"0.0.0.0");
  EXPECT_EQ(Value(PropertyTab::kGps, u"GPS", T(IDS_LATITUDE)), u"");
}

TEST_F(PictureRowsTest, HeadersGiveThePictureFactsOfEachFormat) {
  struct Case {
    const char* name;
    const char* convert;  // extra ImageMagick arguments before the output
    const char16_t* dimension;
    const char16_t* depth;
    const char16_t* frames;
    const char16_t* resolution;
    // Rows that leave the size out get this default. 640 x 480 is 307200 pixels, shown as 0.3MP;
    // the small pictures round to 0.0MP.
    const char* size = "640x480";  // sides differ so that a swapped width and height shows
  };
  // The extension in the name selects the format ImageMagick writes. Most rows without a density
  // argument expect 96PPI, the value shown when the file gives none.
  const Case cases[] = {
      {"a.png", "-units PixelsPerInch -density 300 -depth 8 -define png:color-type=2", u"640 x 480(0.3MP)", u"24-bit", u"1", u"300PPI x 300PPI"},
      {"a.bmp", "-type TrueColor", u"640 x 480(0.3MP)", u"24-bit", u"1", u"96PPI x 96PPI"},
      {"a.tif", "-units PixelsPerInch -density 300 -type TrueColor -depth 8", u"640 x 480(0.3MP)", u"24-bit", u"1", u"300PPI x 300PPI"},
      // Depth as the picture library decodes it: 16 bits a sample become 8.
      {"b.tif", "-type TrueColor -depth 16", u"640 x 480(0.3MP)", u"24-bit", u"1", u"96PPI x 96PPI"},
      {"c.tif", "-type TrueColorAlpha -depth 16", u"640 x 480(0.3MP)", u"32-bit", u"1", u"96PPI x 96PPI"},
      {"d.tif", "-type Grayscale -depth 16", u"640 x 480(0.3MP)", u"24-bit", u"1", u"96PPI x 96PPI"},
      {"a.gif", "", u"640 x 480(0.3MP)", u"8-bit", u"1", u"96PPI x 96PPI"},
      {"a.jpg", "-units PixelsPerInch -density 300 -type TrueColor", u"640 x 480(0.3MP)", u"24-bit", u"1", u"300PPI x 300PPI"},
      {"a.tga", "", u"70 x 50(0.0MP)", u"24-bit", u"1", u"96PPI x 96PPI", "70x50"},
      {"b.tga", "-type Palette", u"92 x 72(0.0MP)", u"8-bit", u"1", u"96PPI x 96PPI", "92x72"},
      {"c.tga", "-alpha on", u"94 x 74(0.0MP)", u"32-bit", u"1", u"96PPI x 96PPI", "94x74"},
      {"a.pcx", "-units PixelsPerInch -density 150", u"90 x 70(0.0MP)", u"24-bit", u"1", u"150PPI x 150PPI", "90x70"},
      {"b.pcx", "-type Palette", u"72 x 52(0.0MP)", u"8-bit", u"1", u"96PPI x 96PPI", "72x52"},
      {"a.ppm", "", u"74 x 54(0.0MP)", u"24-bit", u"1", u"96PPI x 96PPI", "74x54"},
      {"a.pgm", "-depth 8", u"76 x 56(0.0MP)", u"8-bit", u"1", u"96PPI x 96PPI", "76x56"},
      {"a.pnm", "-type Bilevel", u"88 x 68(0.0MP)", u"1-bit", u"1", u"96PPI x 96PPI", "88x68"},
      {"a.ico", "", u"78 x 58(0.0MP)", u"32-bit", u"1", u"96PPI x 96PPI", "78x58"},
      {"a.jp2", "", u"80 x 60(0.0MP)", u"24-bit", u"1", u"96PPI x 96PPI", "80x60"},
      {"b.jp2", "-alpha on", u"96 x 76(0.0MP)", u"32-bit", u"1", u"96PPI x 96PPI", "96x76"},
      {"a.j2k", "-type Grayscale", u"82 x 62(0.0MP)", u"8-bit", u"1", u"96PPI x 96PPI", "82x62"},
      {"a.ras", "", u"84 x 64(0.0MP)", u"24-bit", u"1", u"96PPI x 96PPI", "84x64"},
  };

  const std::u16string image = T(IDS_IMAGE_ATTRIBUTE);
  for (const Case& c : cases) {
    const std::string path = dir_ + "/" + c.name;
    // The files stay in the test directory, and the cut headers at the end are made from them, so
    // this loop has to run first.
    ASSERT_EQ(std::system(("convert -size " + std::string(c.size) + " xc:red " + c.convert + " '" + path + "'").c_str()), 0);
    AddFile(Utf8ToUtf16(c.name), path);
    ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\" + Utf8ToUtf16(c.name)));
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Value(PropertyTab::kFile, image, T(IDS_IMAGE_DIMENSION)), c.dimension);
    EXPECT_EQ(Value(PropertyTab::kFile, image, T(IDS_BITDEPTH)), c.depth);
    EXPECT_EQ(Value(PropertyTab::kFile, image, T(IDS_FRAME_NUMBER)), c.frames);
    EXPECT_EQ(Value(PropertyTab::kFile, image, T(IDS_PIXEL) + u"/" + T(IDS_INCH)), c.resolution);
    // Uncompressed, 640 x 480 at 24 bits takes 921600 bytes, so a reader that went through the
    // whole bitmap would exceed this limit.
    EXPECT_LE(Model().PictureBytesRead(), 128u * 1024);
  }
  // A multi-page TIFF and an animated GIF count their frames from the header.
  const std::string pages = dir_ + "/pages.tif", frames = dir_ + "/frames.gif";
  // Each xc: canvas becomes one page or frame of the output.
  ASSERT_EQ(std::system(("convert -size 32x16 xc:red xc:blue xc:green '" + pages + "'").c_str()), 0);
  ASSERT_EQ(std::system(("convert -size 32x16 xc:red xc:blue '" + frames + "'").c_str()), 0);
  AddFile(u"pages.tif", pages);
  AddFile(u"frames.gif", frames);
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\pages.tif"));
  EXPECT_EQ(Value(PropertyTab::kFile, image, T(IDS_FRAME_NUMBER)), u"3");
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\frames.gif"));
  EXPECT_EQ(Value(PropertyTab::kFile, image, T(IDS_FRAME_NUMBER)), u"2");
  // The GIF is still the selected deposit here.
  EXPECT_TRUE(Model().Rows(PropertyTab::kExif).empty());
  // An icon shows its largest image, wherever it stands in the directory, and counts them all.
  const std::string icon = dir_ + "/two.ico";
  // A -size holds for the canvases after it, so the small image comes first and the larger one
  // second. Taking the first directory entry would show 16 x 16.
  ASSERT_EQ(std::system(("convert -size 16x16 xc:red -size 48x32 xc:blue '" + icon + "'").c_str()), 0);
  AddFile(u"two.ico", icon);
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\two.ico"));
  EXPECT_EQ(Value(PropertyTab::kFile, image, T(IDS_IMAGE_DIMENSION)), u"48 x 32(0.0MP)");
  EXPECT_EQ(Value(PropertyTab::kFile, image, T(IDS_FRAME_NUMBER)), u"2");

  // A header cut short gives the file group alone, never made-up facts.
  const struct {
    const char* name;
    size_t keep;
  } cuts[] = {{"a.tga", 17}, {"a.pcx", 100}, {"a.ppm", 8}, {"a.pnm", 11}, {"a.ico", 30},
              {"a.jp2", 50}, {"a.j2k", 30}, {"a.ras", 31}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.name);
    std::ifstream in(dir_ + "/" + cut.name, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Without this, resize could lengthen a smaller file with zero bytes instead of cutting it.
    ASSERT_GT(bytes.size(), cut.keep);
    bytes.resize(cut.keep);
    // The prefix keeps the cut file from meeting the whole picture already stored under the plain
    // name.
    const std::u16string name = u"cut-" + Utf8ToUtf16(cut.name);
    AddBytes(name, bytes);
    ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\" + name));
    // Six rows is the file group alone, the same count a plain text file gives below.
    EXPECT_EQ(Model().Rows(PropertyTab::kFile).size(), 6u);
  }
}

TEST_F(PictureRowsTest, ADepositThatIsNoPictureHasOneFileGroupAndAFolderChangesNothing) {
  AddBytes(u"notes.txt", std::string(1500, 'x'));
  AddBytes(u"broken.jpg", "not a jpeg");
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\notes.txt"));
  EXPECT_EQ(Model().Rows(PropertyTab::kFile).size(), 6u);
  EXPECT_EQ(Value(PropertyTab::kFile, T(IDS_FILE), T(IDS_SIZE)), FormatByteSize(1500, 1));
  // The XMP tab keeps its rows even for a deposit that is no picture.
  EXPECT_EQ(Model().Rows(PropertyTab::kXmp).size(), 31u);
  // An imported folder has item details of its own; a click on its row still leaves every tab as it was.
  ASSERT_TRUE(fs_.CreateFolder(u"\\pics\\trip\\"));
  DepositInfo folder;
  folder.path = u"trip";
  folder.attributes = 0x10;
  folder.lastWrite = folder.creation = folder.lastAccess = 86400;
  ASSERT_TRUE(fs_.SetItemDetail(u"\\pics\\trip", folder));
  // Makes sure the folder really has details, so that the refusal below cannot be put down to
  // their absence.
  ASSERT_NE(fs_.GetItemDetail(u"\\pics\\trip"), nullptr);
  // The parent folder, the new folder without and with its closing backslash, and a name that does
  // not exist.
  for (const char16_t* path : {u"\\pics\\", u"\\pics\\trip", u"\\pics\\trip\\", u"\\pics\\missing.jpg"}) {
    EXPECT_FALSE(Model().SelectDeposit(path)) << Utf16ToUtf8(path);
    // The size of notes.txt still shows, so a refused selection neither clears nor replaces the
    // rows.
    EXPECT_EQ(Value(PropertyTab::kFile, T(IDS_FILE), T(IDS_SIZE)), FormatByteSize(1500, 1)) << Utf16ToUtf8(path);
  }
  EXPECT_EQ(Model().Deposit(), u"\\pics\\notes.txt");
  // Selecting succeeds although the content is no JPEG: the deposit exists, and its extension
  // alone brings no picture or EXIF rows.
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\broken.jpg"));
  EXPECT_EQ(Model().Rows(PropertyTab::kFile).size(), 6u);
  EXPECT_TRUE(Model().Rows(PropertyTab::kExif).empty());
  EXPECT_EQ(Model().Rows(PropertyTab::kXmp).size(), 31u);
}
