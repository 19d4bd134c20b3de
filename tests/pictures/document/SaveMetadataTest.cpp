// A picture that exiftool tagged with every kind of metadata its format holds, turned and made negative, then
// saved in its own format or in another: exiftool finds in the saved file every tag the operations do not
// change, the ICC profile, and no Exif thumbnail that shows the picture as it was before.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "DocTestHost.h"
#include "resources/resource.h"

namespace {

struct SaveCase {
  const char* source;  // extension of the tagged file
  const char* target;  // extension it is saved under
  std::vector<const char*> kept;  // exiftool names of the tags the saved file must still hold
};

const char* const kAskedTags =
    "-Make -Model -Artist -Copyright -DateTimeOriginal -GPSLatitude -IPTC:Keywords -XMP-dc:Title "
    "-ProfileDescription -Comment -PNG:Author -ImageWidth -ImageHeight";

class SaveMetadataTest : public DocFixture {
 protected:
  // The file made by ImageMagick and tagged by exiftool; a JPEG also gets a 16 x 12 Exif thumbnail.
  std::vector<uint8_t> Tagged(const std::string& extension) {
    const std::string file = dir_ + "/tagged." + extension, thumb = dir_ + "/thumb.jpg";
    EXPECT_EQ(std::system(("convert -size 40x30 gradient:red-blue '" + file + "'").c_str()), 0);
    EXPECT_EQ(std::system(("convert -size 16x12 gradient:red-blue '" + thumb + "'").c_str()), 0);
    std::string tagging =
        "exiftool -q -q -overwrite_original -Make=Canon '-Model=Canon EOS 5D' '-Artist=Ann Ma' "
        "'-Copyright=(c) Ann Ma' '-DateTimeOriginal=2024:05:06 07:08:09' -GPSLatitude=48.137 -GPSLatitudeRef=N "
        "-IPTC:Keywords=Apfel '-XMP-dc:Title=Marienplatz' '-ICC_Profile<=/usr/share/color/icc/ghostscript/a98.icc' ";
    if (extension == "jpg") tagging += "'-Comment=From the tower' '-ThumbnailImage<=" + thumb + "' ";
    if (extension == "png") tagging += "'-PNG:Comment=From the tower' '-PNG:Author=Ann Ma' ";
    EXPECT_EQ(std::system((tagging + "'" + file + "'").c_str()), 0) << tagging;
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(SaveMetadataTest, ATurnedNegativeKeepsEveryTagItsTargetHolds) {
  const std::vector<const char*> common = {"Make", "Model", "Artist", "Copyright", "DateTimeOriginal", "GPSLatitude",
                                           "Keywords", "Title", "ProfileDescription"};
  auto with = [&common](std::vector<const char*> more) {
    more.insert(more.begin(), common.begin(), common.end());
    return more;
  };
  const std::vector<SaveCase> cases = {
      {"jpg", "jpg", with({"Comment"})},
      {"png", "png", with({"Comment", "Author"})},
      {"tif", "tif", common},
      {"jpg", "png", with({"Comment"})},
      {"jpg", "tif", common},
      {"tif", "jpg", common},
      {"png", "tif", common},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " saved as " + c.target);
    const std::vector<uint8_t> tagged = Tagged(c.source);
    const std::map<std::string, std::string> original = ExiftoolTags(dir_ + "/tagged." + c.source, kAskedTags);
    for (const char* name : c.kept) ASSERT_FALSE(original.count(name) == 0) << "exiftool wrote no " << name;
    const std::u16string source = u"\\p." + Utf8ToUtf16(c.source), target = u"\\saved." + Utf8ToUtf16(c.target);
    Store(source, tagged);
    CPelioDoc doc(host);
    ASSERT_TRUE(doc.OnOpenDocument(source));
    for (uint32_t op : {kOpRotateLeft, kOpNegative}) {
      ASSERT_TRUE(doc.StartImageOperation(op));
      WaitForOperation(doc);
      ASSERT_TRUE(doc.GetLastOperationResult().ok);
    }
    ASSERT_TRUE(doc.OnSaveDocument(target));
    const std::string saved = Extract(target, std::string("saved.") + c.target);
    std::map<std::string, std::string> tags = ExiftoolTags(saved, kAskedTags);
    for (const char* name : c.kept) EXPECT_EQ(tags[name], original.at(name)) << name;
    EXPECT_EQ(tags["ImageWidth"], "30");
    EXPECT_EQ(tags["ImageHeight"], "40");

    // A thumbnail, where one is left, is the saved picture small: upright and negative (blue to red turned left
    // and inverted is bright at the bottom).
    const std::string thumb = dir_ + "/saved-thumb.jpg";
    std::system(("exiftool -q -q -b -ThumbnailImage '" + saved + "' > '" + thumb + "'").c_str());
    std::ifstream in(thumb, std::ios::binary | std::ios::ate);
    if (in.tellg() > 0) {
      const std::string size = CommandOutput("identify -format %wx%h '" + thumb + "'");
      EXPECT_EQ(size, "12x16");
    }
  }
}

}  // namespace

namespace {

TEST_F(SaveMetadataTest, ASaveIntoAFormatThatHoldsLessSaysOnceWhatItLeavesOut) {
  Store(u"\\p.jpg", Tagged("jpg"));
  CPelioDoc doc(host);
  ASSERT_TRUE(doc.OnOpenDocument(u"\\p.jpg"));
  ASSERT_TRUE(doc.OnSaveDocument(u"\\saved.png"));
  EXPECT_TRUE(host.messages.empty());
  ASSERT_TRUE(doc.OnSaveDocument(u"\\saved.bmp"));
  ASSERT_EQ(host.MessageIds(), std::vector<uint32_t>{IDS_PICTURE_METADATA_LOST});
  EXPECT_EQ(host.messages[0].inserts, (std::vector<std::u16string>{u"saved.bmp", u"Exif, XMP, IPTC, ICC, JPEG COM"}));
}

}  // namespace
