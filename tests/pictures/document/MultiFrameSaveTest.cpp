// Pictures of several frames that ImageMagick wrote (an animated GIF, a TIFF of pages, an MNG): an edit of the
// shown frame, then Save. ImageMagick reads the saved file: the shown frame is what the screen showed, every
// other frame is as it was, and a GIF of few colours saves without the true-colour advice.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "DocTestHost.h"
#include "resources/resource.h"

namespace {

// ImageMagick's RGBA bytes of one frame of a file, with an optional operation of its own ("-flop").
std::string FrameBytes(const std::string& path, int frame, const std::string& operation = {}) {
  std::string bytes;
  const std::string command = "convert '" + path + "[" + std::to_string(frame) + "]' " + operation + " -depth 8 rgba:-";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return bytes;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
  return pclose(pipe) == 0 ? bytes : std::string();
}

struct FrameCase {
  const char* extension;
  const char* writing;  // ImageMagick's settings for the format
};
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.extension; }

class MultiFrameSaveTest : public DocFixture, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(MultiFrameSaveTest, SaveWritesTheShownFrameAndKeepsTheOthers) {
  const FrameCase& c = GetParam();
  const std::string made = dir_ + "/made." + c.extension;
  const std::string command = "convert -size 16x12 -define gradient:direction=east gradient:red-blue "
                              "gradient:lime-yellow gradient:black-white " + std::string(c.writing) + " '" + made + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(made, std::ios::binary);
  const std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)), {});
  const std::u16string path = u"\\anim." + Utf8ToUtf16(c.extension);
  const std::string saved = dir_ + "/saved." + c.extension;
  const auto save = [&](CPelioDoc& doc) {
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const std::vector<uint8_t> bytes = Read(path);
    std::ofstream file(saved, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  const auto run = [&](CPelioDoc& doc, uint32_t op) {
    ASSERT_TRUE(doc.StartImageOperation(op));
    WaitForOperation(doc);
    ASSERT_TRUE(doc.GetLastOperationResult().ok);
  };

  // Mirror of the first frame.
  Store(path, original);
  {
    CPelioDoc doc(host);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(doc.GetFrameCount(), 3u);
    run(doc, kOpMirror);
    save(doc);
  }
  EXPECT_EQ(FrameBytes(saved, 0), FrameBytes(made, 0, "-flop"));
  for (int frame : {1, 2}) EXPECT_EQ(FrameBytes(saved, frame), FrameBytes(made, frame)) << frame;
  EXPECT_TRUE(FrameBytes(saved, 3).empty());  // no frame more

  // Grey Scale of the second frame makes a new picture of it; the frame list stays.
  Store(path, original);
  {
    CPelioDoc doc(host);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.ShowNextFrame();
    ASSERT_EQ(doc.GetCurrentFrame(), 1u);
    run(doc, kOpGrayScale);
    EXPECT_EQ(doc.GetFrameCount(), 3u);
    save(doc);
    // Reopened, the edit is there and the frames are counted as before.
    CPelioDoc again(host);
    ASSERT_TRUE(again.OnOpenDocument(path));
    EXPECT_EQ(again.GetFrameCount(), 3u);
  }
  for (int frame : {0, 2}) EXPECT_EQ(FrameBytes(saved, frame), FrameBytes(made, frame)) << frame;
  const std::string grey = FrameBytes(saved, 1);
  ASSERT_EQ(grey.size(), 16u * 12 * 4);
  EXPECT_NE(grey, FrameBytes(made, 1));
  for (size_t i = 0; i < grey.size(); i += 4) {
    EXPECT_EQ(grey[i], grey[i + 1]) << i;
    EXPECT_EQ(grey[i + 1], grey[i + 2]) << i;
  }
  // Frames of 16 colours each hold nothing a GIF cannot.
  const std::vector<uint32_t> shown = host.MessageIds();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), uint32_t(IDS_TRUE_COLOR_GIF)), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, MultiFrameSaveTest,
                         ::testing::Values(FrameCase{"gif", "-set delay 10 -loop 0"}, FrameCase{"tif", "-depth 8"},
                                           FrameCase{"mng", "-set delay 10"}),
                         [](const auto& info) { return std::string(info.param.extension); });

// A picture that really holds more colours than a GIF frame does gets the advice.
using GifAdviceTest = DocFixture;

TEST_F(GifAdviceTest, TrueColourGifAdviceOnlyForMoreThan256Colours) {
  CPicture many;
  ASSERT_TRUE(many.Create(32, 32, 24));
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) many.SetPixelColor(x, y, RgbQuad{uint8_t(x * 8), uint8_t(y * 8), 7, 255});
  CPicture few;
  ASSERT_TRUE(few.Create(32, 32, 32));
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) few.SetPixelColor(x, y, RgbQuad{uint8_t(x * 8), 0, 0, uint8_t(y < 4 ? 0 : 255)});
  for (const auto& [picture, advised] : {std::pair{&many, true}, std::pair{&few, false}}) {
    host.messages.clear();
    CPelioDoc doc(host);
    doc.AttachPicture(std::make_unique<CPicture>(*picture), u"\\t.gif", u"t.gif");
    ASSERT_TRUE(doc.OnSaveDocument(u"\\t.gif"));
    EXPECT_EQ(host.MessageIds() == std::vector<uint32_t>{IDS_TRUE_COLOR_GIF}, advised) << advised;
  }
}

}  // namespace
