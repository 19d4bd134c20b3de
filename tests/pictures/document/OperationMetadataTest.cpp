// Every image operation of a JPEG that exiftool tagged, then Save: the file written still carries each tag the
// operation does not change, its size and orientation tags agree with the saved pixels, and it is encoded with
// the quality and progressive setting of the options. exiftool and ImageMagick read the result.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "DocTestHost.h"
#include "imaging/PictureOptions.h"
#include "resources/resource.h"

namespace {

// The source and the saved file are both read through this one list, so their maps compare key by
// key. The # after Orientation makes exiftool give the number instead of the text, which is why
// the test can expect "1".
std::map<std::string, std::string> Tags(const std::string& path) {
  return ExiftoolTags(path, "-Make -Model -ExposureTime -DateTimeOriginal -GPSLatitude -GPSLongitude -IPTC:Keywords "
                            "-IPTC:Caption-Abstract -XMP-dc:Title -ExifImageWidth -ExifImageHeight -Orientation# "
                            "-EncodingProcess");
}

struct OperationCase {
  const char* name;
  std::function<bool(CPelioDoc&, DocTestHost&)> run;  // false when the operation did not succeed
};

// Starts the operation and pumps the host's messages until the document is no longer busy. Only
// then does the last result belong to this operation, so it is read after the wait. A refused
// start returns false at once, with no wait.
bool RunOperation(CPelioDoc& doc, DocTestHost& host, uint32_t op) {
  if (!doc.StartImageOperation(op)) return false;
  host.PumpUntil([&doc] { return !doc.IsBusy(); });
  return doc.GetLastOperationResult().ok;
}

OperationCase Op(const char* name, uint32_t op) {
  // op is captured by value because the function is called long after Op has returned.
  return {name, [op](CPelioDoc& doc, DocTestHost& host) { return RunOperation(doc, host, op); }};
}

// The palette dialog's modes on an 8-bit copy of the picture.
OperationCase PaletteMode(const char* name, int loadOption) {
  return {name, [loadOption](CPelioDoc& doc, DocTestHost& host) {
            // Reducing the colours comes first, since it gives the picture the palette that the
            // next lines take and reorder.
            if (!RunOperation(doc, host, kOpDecreaseBpp)) return false;
            std::vector<RgbQuad> palette = doc.GetPicture()->Palette();
            // The reversed palette holds the same colours at other indexes.
            std::reverse(palette.begin(), palette.end());
            // ApplyPalette works on the picture directly and not through StartImageOperation, so
            // the undo step is submitted here, before the pixels change.
            doc.SubmitUndo();
            return ApplyPalette(*doc.GetPicture(), palette, loadOption);
          }};
}

class OperationMetadataTest : public DocFixture {
 protected:
  void SetUp() override {
    DocFixture::SetUp();
    const std::string jpeg = dir_ + "/tagged.jpg";
    // Quality 95 differs from the 77 set in the options below, so a saved file that reads 77
    // cannot have taken it from the source.
    ASSERT_EQ(std::system(("convert -size 64x48 gradient:red-blue -quality 95 '" + jpeg + "'").c_str()), 0);
    // The accented letters are UTF-8 bytes, and CodedCharacterSet says so for the IPTC tags. The
    // literals break off after \x9f because a hex escape takes in every hex digit that follows:
    // without the break, the letter e would become part of it.
    const std::string tagging =
        "exiftool -q -q -overwrite_original -Make=Canon '-Model=Canon EOS 5D' -ExposureTime=1/125 "
        "'-DateTimeOriginal=2024:05:06 07:08:09' -GPSLatitude=48.137 -GPSLatitudeRef=N -GPSLongitude=11.575 "
        "-GPSLongitudeRef=E -Orientation#=1 -ExifImageWidth=64 -ExifImageHeight=48 -IPTC:CodedCharacterSet=UTF8 "
        "-IPTC:Keywords=\xc3\x84pfel -IPTC:Keywords=Stra\xc3\x9f" "e "
        "'-IPTC:Caption-Abstract=Gr\xc3\xbc\xc3\x9f" "e aus M\xc3\xbcnchen' '-XMP-dc:Title=Marienplatz \xc3\xa0 midi' '" +
        jpeg + "'";
    ASSERT_EQ(std::system(tagging.c_str()), 0) << tagging;
    std::ifstream in(jpeg, std::ios::binary);
    // The tagged file is kept in memory so that each case can start from the same bytes.
    tagged_.assign(std::istreambuf_iterator<char>(in), {});
    original_ = Tags(jpeg);
    // operator[] gives an empty string for a tag that is absent, so this check shows that the
    // tagging took effect before anything is compared with original_.
    ASSERT_EQ(original_["Make"], "Canon");
    host.options.jpegQuality = 77;
    host.options.jpegOptions = int32_t(kJpegProgressive);
  }

  std::vector<uint8_t> tagged_;
  std::map<std::string, std::string> original_;
};

TEST_F(OperationMetadataTest, EveryOperationKeepsTheMetadataAndTheSaveSettings) {
  ImageOperationParams& params = GetImageOperationParams();
  // GetImageOperationParams returns a reference to settings that outlive this test, so a copy is
  // kept and put back at the end.
  const ImageOperationParams saved = params;
  params.rotateAngle = 30;
  params.resampleWidth = 32, params.resampleHeight = 20, params.resampleInterpolation = 2;
  params.expandBySides = 1, params.expandLeft = 3, params.expandTop = 2, params.expandRight = 1, params.expandBottom = 4;
  params.thresholdLevel = 128, params.thresholdPreserve = 0;
  params.decreaseBits = 8, params.decreasePalette = 1, params.decreaseMaxColors = 200;
  params.increaseBits = 32;
  const std::vector<OperationCase> cases = {
      Op("mirror", kOpMirror), Op("flip", kOpFlip), Op("rotate left", kOpRotateLeft),
      Op("rotate right", kOpRotateRight), Op("rotate", kOpRotate), Op("resample", kOpResample),
      Op("expand", kOpExpandCanvas), Op("negative", kOpNegative), Op("grey scale", kOpGrayScale),
      Op("threshold", kOpThreshold), Op("adaptive threshold", kOpAdaptiveThreshold), Op("lighten", kOpLighten),
      Op("darken", kOpDarken), Op("more contrast", kOpMoreContrast), Op("less contrast", kOpLessContrast),
      Op("more saturation HSL", kOpMoreSaturationHsl), Op("more saturation YUV", kOpMoreSaturationYuv),
      Op("less saturation", kOpLessSaturation), Op("decrease bpp", kOpDecreaseBpp),
      Op("increase bpp", kOpIncreaseBpp), Op("add noise", kOpAddNoise), Op("median", kOpMedian),
      Op("remove red eye", kOpRemoveRedEye),
      {"crop", [](CPelioDoc& doc, DocTestHost&) {
         // OnCrop takes no box, so the selection has to be set first. Its own return value tells
         // whether it succeeded.
         doc.SetSelection(PictureViewSelection{}, SelectionMaskChange::kFromBox, PictureBox{4, 6, 40, 30});
         return doc.OnCrop();
       }},
      PaletteMode("palette nearest colour", 2), PaletteMode("palette dithering", 3)};
  const std::string out = dir_ + "/saved.jpg";
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before saved its result under this same name, so the tagged original is stored
    // again.
    Store(u"\\p.jpg", tagged_);
    CPelioDoc doc(host);
    ASSERT_TRUE(doc.OnOpenDocument(u"\\p.jpg"));
    ASSERT_TRUE(c.run(doc, host));
    ASSERT_TRUE(doc.OnSaveDocument(u"\\p.jpg"));
    const std::vector<uint8_t> bytes = Read(u"\\p.jpg");
    {
      // exiftool and identify need a real file, so the saved bytes are copied out of the host. The
      // inner block closes the stream, which flushes it before Tags reads the file, and trunc
      // removes what the previous case left.
      std::ofstream file(out, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::map<std::string, std::string> tags = Tags(out);
    for (const char* name : {"Make", "Model", "ExposureTime", "DateTimeOriginal", "GPSLatitude", "GPSLongitude",
                             "Keywords", "Caption-Abstract", "Title"})
      EXPECT_EQ(tags[name], original_[name]) << name;
    const CPicture& picture = *doc.GetPicture();
    // The expected size comes from the picture after the operation, as several cases change it:
    // rotate left turns 64x48 into 48x64, and the tags must follow from their original 64 and 48.
    EXPECT_EQ(tags["ExifImageWidth"], std::to_string(picture.GetWidth()));
    EXPECT_EQ(tags["ExifImageHeight"], std::to_string(picture.GetHeight()));
    // The pixels themselves were turned, so the tag must stay 1; any other value would make a
    // viewer turn them again.
    EXPECT_EQ(tags["Orientation"], "1");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // that accepts whatever exiftool adds after the words.
    EXPECT_EQ(tags["EncodingProcess"].rfind("Progressive DCT", 0), 0u) << tags["EncodingProcess"];
    EXPECT_EQ(CommandOutput("identify -format %Q '" + out + "'"), "77");
  }
  params = saved;
}

}  // namespace

namespace {

// A JPEG of ImageMagick's is saved again with its own chroma sampling, whatever the options say; the quality
// stays the options' value. ImageMagick reads both.
TEST_F(OperationMetadataTest, AJpegKeepsItsChromaSampling) {
  // This replaces the progressive setting from SetUp. The options now ask for 4:2:2, while the
  // files use 4:4:4, 4:2:2 and 4:2:0 in turn, so in two of the three cases file and options
  // disagree and the file must win.
  host.options.jpegOptions = int32_t(kJpegSubsample422);
  const std::string source = dir_ + "/sampled.jpg";
  for (const char* sampling : {"1x1,1x1,1x1", "2x1,1x1,1x1", "2x2,1x1,1x1"}) {
    SCOPED_TRACE(sampling);
    ASSERT_EQ(std::system(("convert -size 64x48 gradient:red-blue -quality 95 -sampling-factor " +
                           std::string(sampling) + " '" + source + "'").c_str()),
              0);
    // Makes sure ImageMagick wrote the sampling asked for, or the comparison after the save would
    // prove nothing.
    ASSERT_EQ(CommandOutput("identify -format '%[jpeg:sampling-factor]' '" + source + "'"), sampling);
    std::ifstream in(source, std::ios::binary);
    Store(u"\\s.jpg", std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    CPelioDoc doc(host);
    ASSERT_TRUE(doc.OnOpenDocument(u"\\s.jpg"));
    ASSERT_TRUE(RunOperation(doc, host, kOpNegative));
    ASSERT_TRUE(doc.OnSaveDocument(u"\\s.jpg"));
    const std::string saved = Extract(u"\\s.jpg", "sampled-saved.jpg");
    // The 77 is the quality that SetUp put into the options; the source was written with 95.
    EXPECT_EQ(CommandOutput("identify -format '%[jpeg:sampling-factor] %Q' '" + saved + "'"),
              std::string(sampling) + " 77");
  }
}

}  // namespace
