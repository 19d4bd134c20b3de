// A picture opened as a tab, changed by an operation from the frame (whose end reaches the view as a
// picture-loaded hint) and saved: what ImageMagick and exiftool then read in the saved deposit. The file's own
// sampling, resolution and orientation stay over the options; a colour profile goes only where it fits the
// pixels written, and XMP of any size survives JPEG.
#include "AppTestEnvironment.h"
#include "MinimalIccProfile.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/AppSettings.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "program/pictures/PelioDocument.h"
#include "resources/resource.h"

namespace save_keeps_the_picture {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// What the saved file must show; an unset field is not looked at.
struct Expected {
  std::optional<std::string> sampling;  // ImageMagick's jpeg:sampling-factor
  std::optional<int> dpi;               // every resolution the file holds, in dots per inch
  std::optional<std::string> profile;   // the ICC colour space, "" for none
  bool profileNamed = false;            // the message before the save names the ICC profile
  std::optional<int> orientation;
  bool xmp = false;                     // the title and the 100 KB description
};

// An operation on the open picture and a save, under the same name or another.
struct Step {
  int operation;
  const char16_t* target;
  Expected expected;
};

struct SaveCase {
  const char* name;
  const char* source;           // the deposit's name
  std::string make;             // the shell commands that make the file `in` in the folder
  std::vector<Step> steps;      // each step after the first opens the deposit the step before saved
  // The options the user sets once the picture is open (0: as they were), which stand in for what it lacks.
  int32_t optionsJpeg = 0;
  int32_t optionsDpi = 0;
};

std::ostream& operator<<(std::ostream& out, const SaveCase& c) { return out << c.name; }

constexpr const char* kTitle = "Harbour at dawn";

std::vector<SaveCase> Cases() {
  const std::string gradient = "convert -size 64x48 gradient:'rgb(220,40,30)-rgb(30,60,220)' ";
  const std::string exif300 = " && exiftool -q -overwrite_original -XResolution=300 -YResolution=300 "
                              "-ResolutionUnit=inches in";
  const std::string icc = " && exiftool -q -overwrite_original '-ICC_Profile<=profile.icc' in";
  const std::string cmykJpeg = gradient + "-colorspace CMYK -quality 92 in.jpg" + icc + ".jpg";
  const std::string longXmp = " && head -c 100000 /dev/zero | tr '\\0' 'a' > long.txt && exiftool -q "
                              "-overwrite_original '-XMP-dc:Title=" + std::string(kTitle) +
                              "' '-XMP-dc:Description<=long.txt' in";
  const std::string greyJpeg = "convert -size 64x48 gradient: -colorspace Gray in.jpg" + icc + ".jpg";
  Expected jpeg444, jpeg422, jpeg420, dpi300, dropped, greyKept, upright, turned, xmp;
  jpeg444.sampling = "1x1,1x1,1x1", jpeg422.sampling = "2x1,1x1,1x1";
  jpeg420.sampling = "2x2,1x1,1x1";
  jpeg444.dpi = jpeg422.dpi = jpeg420.dpi = dpi300.dpi = 300;
  dropped.profile = "", dropped.profileNamed = true, greyKept.profile = "GRAY";
  upright.orientation = 6, turned.orientation = 1, xmp.xmp = true;
  std::vector<SaveCase> cases = {
      {"Jpeg444", "\\p.jpg", gradient + "-sampling-factor 1x1 -density 300 -units PixelsPerInch -quality 92 in.jpg" +
                                 exif300 + ".jpg",
       {{ID_CXIMAGE_MIRROR, u"\\p.jpg", jpeg444}}},
      {"Jpeg422", "\\p.jpg", gradient + "-sampling-factor 2x1 -density 300 -units PixelsPerInch -quality 92 in.jpg" +
                                 exif300 + ".jpg",
       {{ID_CXIMAGE_MIRROR, u"\\p.jpg", jpeg422}}},
      // A camera's JPEG gives its resolution in its Exif only (no JFIF segment).
      {"JpegWithExifResolutionOnly", "\\p.jpg", gradient + "-quality 92 in.jpg && exiftool -q -overwrite_original "
                                                          "-JFIF:All= in.jpg" + exif300 + ".jpg",
       {{ID_CXIMAGE_MIRROR, u"\\p.jpg", dpi300}}},
      {"Png300", "\\p.png", gradient + "-density 300 -units PixelsPerInch in.png",
       {{ID_CXIMAGE_MIRROR, u"\\p.png", dpi300}}},
      {"Tiff300", "\\p.tif", gradient + "-density 300 -units PixelsPerInch -compress lzw in.tif",
       {{ID_CXIMAGE_MIRROR, u"\\p.tif", dpi300}}},
      {"CmykJpegWithCmykProfile", "\\p.jpg", cmykJpeg, {{ID_CXIMAGE_MIRROR, u"\\p.jpg", dropped}}},
      {"CmykJpegWithCmykProfileToTiff", "\\p.jpg", cmykJpeg, {{ID_CXIMAGE_NEGATIVE, u"\\p.tif", dropped}}},
      // Grey stays grey in a JPEG, which keeps the profile; PNG writes a palette, which a grey profile does not fit;
      // made colour, the picture no longer fits it anywhere.
      {"GreyJpegWithGreyProfile", "\\g.jpg", greyJpeg, {{ID_CXIMAGE_MIRROR, u"\\g.jpg", greyKept}}},
      {"GreyJpegWithGreyProfileToPng", "\\g.jpg", greyJpeg, {{ID_CXIMAGE_MIRROR, u"\\g.png", dropped}}},
      {"GreyJpegWithGreyProfileMadeColour", "\\g.jpg", greyJpeg, {{ID_CXIMAGE_INCREASEBPP, u"\\g.jpg", dropped}}},
      {"PortraitCameraJpegToTiff", "\\c.jpg", gradient + "-quality 92 in.jpg && exiftool -q -overwrite_original "
                                                         "-Make=Camera -Model=One -Orientation#=6 in.jpg",
       {{ID_CXIMAGE_NEGATIVE, u"\\c.tif", upright}, {ID_CXIMAGE_NEGATIVE, u"\\c2.jpg", upright},
        {ID_CXIMAGE_ROTATER, u"\\c3.tif", turned}}},
      {"PortraitTiffToJpeg", "\\t.tif", gradient + "-depth 8 -compress lzw in.tif && exiftool -q -overwrite_original "
                                                  "-Orientation#=6 in.tif",
       {{ID_CXIMAGE_NEGATIVE, u"\\t.jpg", upright}}},
      {"PngWith100KbXmpToJpegAndBack", "\\x.png", gradient + "in.png" + longXmp + ".png",
       {{ID_CXIMAGE_NEGATIVE, u"\\x.jpg", xmp}, {ID_CXIMAGE_NEGATIVE, u"\\x2.png", xmp},
        {ID_CXIMAGE_NEGATIVE, u"\\x3.jpg", xmp}}},
      // exiftool splits the XMP itself, with the title in the main packet.
      {"JpegWith100KbXmpOfExiftoolToPng", "\\e.jpg", gradient + "in.jpg" + longXmp + ".jpg",
       {{ID_CXIMAGE_NEGATIVE, u"\\e.png", xmp}}},
  };
  // A picture without a sampling or a resolution of its own takes the options as they are at the save; one
  // with them keeps its own.
  SaveCase bare{"PngWithoutResolutionTakesTheOptionsOfNow", "\\n.png", gradient + "in.png",
                {{ID_CXIMAGE_MIRROR, u"\\n.jpg", jpeg444}}};
  SaveCase own{"Jpeg420KeepsItsOwnOverOtherOptions", "\\p.jpg",
               gradient + "-sampling-factor 2x2 -density 300 -units PixelsPerInch in.jpg" + exif300 + ".jpg",
               {{ID_CXIMAGE_MIRROR, u"\\p.jpg", jpeg420}}};
  bare.optionsJpeg = own.optionsJpeg = 0x2000;  // 4:4:4
  bare.optionsDpi = 300, own.optionsDpi = 150;
  cases.push_back(bare);
  cases.push_back(own);
  return cases;
}

// One value of exiftool's JSON (-j -n -G) as text, without quotes; empty when the tag is missing.
std::string JsonValue(const std::string& json, const std::string& tag) {
  const std::string key = "\"" + tag + "\": ";
  const size_t at = json.find(key);
  if (at == std::string::npos) return {};
  size_t from = at + key.size(), to = 0;
  if (json[from] == '"') to = json.find('"', ++from);
  else to = json.find_first_of(",\n}", from);
  return json.substr(from, to - from);
}

class SaveKeepsThePictureTest : public AppFixture, public ::testing::WithParamInterface<SaveCase> {
 protected:
  void SetUp() override {
    if (std::system("command -v exiftool convert identify > /dev/null") != 0)
      GTEST_SKIP() << "exiftool and ImageMagick are needed";
    AppFixture::SetUp();
  }
  void TearDown() override {
    App().Settings().m_pictureOptions = PictureOptions{};
    if (App().m_pArchive && App().m_pArchive->IsOpen()) App().m_pArchive->Close();
    AppFixture::TearDown();
  }
  fs::path Folder() const { return m_configHome.parent_path() / "files"; }

  CPelioDocument* Open(const std::u16string& path) {
    wxDocument* document = App().OpenDeposit(path);
    Pump();
    return wxDynamicCast(document, CPelioDocument);
  }
  void Run(CPelioDocument* document, int operation) {
    document->GetFirstView()->GetFrame()->SetFocus();
    Pump();
    if (operation == ID_CXIMAGE_INCREASEBPP) {
      CommandWithModal(operation, [] {
        if (auto* dialog = FindModalDialog<CResourceDialog>()) Click(*dialog, IDOK);
      });
    } else {
      ASSERT_TRUE(Command(operation));
    }
    for (const auto until = WaitDeadline(); document->Model().IsBusy() && InTime(until);) {
      Pump();
      wxMilliSleep(1);
    }
    ASSERT_FALSE(document->Model().IsBusy());
    Pump();
    ASSERT_TRUE(document->IsModified()) << "the operation changed nothing";
  }
  // The deposit as a file, with what exiftool says of it.
  std::string Extract(const std::u16string& deposit, fs::path& file) {
    std::vector<uint8_t> bytes;
    EXPECT_GT(App().GetArchive().ReadDeposit(deposit, bytes), 0u);
    file = Folder() / ("out-" + Utf16ToUtf8(deposit.substr(1)));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return Output("exiftool -j -n -G -XResolution -YResolution -ResolutionUnit -PixelsPerUnitX -PixelsPerUnitY "
                  "-PixelUnits -ColorSpaceData -Orientation -Title -Description " + Quoted(file.string()));
  }
  void Check(const Expected& expected, const fs::path& file, const std::string& json, const wxString& message) {
    SCOPED_TRACE(json);
    const std::string ext = file.extension().string();
    if (expected.sampling) {
      EXPECT_EQ(Output("identify -format '%[jpeg:sampling-factor]' " + Quoted(file.string())), *expected.sampling);
    }
    if (expected.dpi) {
      const std::string dpi = std::to_string(*expected.dpi);
      if (ext == ".png") {
        EXPECT_EQ(JsonValue(json, "PNG:PixelsPerUnitX"), std::to_string(int(*expected.dpi / 0.0254 + 0.5)));
        EXPECT_EQ(JsonValue(json, "PNG:PixelUnits"), "1");
      } else {
        // A JPEG holds its resolution twice (JFIF, and Exif where it has one): both must say the same.
        std::vector<const char*> groups{"EXIF"};
        if (ext == ".jpg") groups = {"JFIF"};
        if (ext == ".jpg" && json.find("\"EXIF:") != std::string::npos) groups.push_back("EXIF");
        for (const char* group : groups) {
          EXPECT_EQ(JsonValue(json, std::string(group) + ":XResolution"), dpi) << group;
          EXPECT_EQ(JsonValue(json, std::string(group) + ":YResolution"), dpi) << group;
        }
      }
      EXPECT_EQ(Output("identify -units PixelsPerInch -format '%[fx:int(resolution.x+0.5)]' " + Quoted(file.string())), dpi);
    }
    if (expected.profile) {
      EXPECT_EQ(JsonValue(json, "ICC_Profile:ColorSpaceData"), *expected.profile);
      EXPECT_EQ(message.Contains("ICC"), expected.profileNamed) << message;
    }
    if (expected.orientation) {
      EXPECT_EQ(JsonValue(json, "EXIF:Orientation"), std::to_string(*expected.orientation));
    }
    if (expected.xmp) {
      EXPECT_EQ(JsonValue(json, "XMP:Title"), kTitle);
      EXPECT_EQ(JsonValue(json, "XMP:Description"), std::string(100000, 'a'));
    }
  }
};

TEST_P(SaveKeepsThePictureTest, ASaveKeepsWhatThePictureMeans) {
  const SaveCase& c = GetParam();
  ASSERT_TRUE(Start());
  fs::create_directories(Folder());
  std::ofstream(Folder() / "profile.icc", std::ios::binary)
      << MinimalIccProfile(std::string(c.name).find("Cmyk") != std::string::npos ? "CMYK" : "GRAY");
  ASSERT_EQ(std::system(("cd " + Quoted(Folder().string()) + " && " + c.make).c_str()), 0) << c.make;
  const std::string source = ReadFile(Folder() / ("in" + fs::path(c.source).extension().string()));
  ASSERT_FALSE(source.empty());
  if (c.steps.front().expected.profile) {
    const fs::path in = Folder() / ("in" + fs::path(c.source).extension().string());
    ASSERT_FALSE(JsonValue(Output("exiftool -j -G -ColorSpaceData " + Quoted(in.string())), "ICC_Profile:ColorSpaceData").empty())
        << "the file made holds no profile";
  }
  ArchiveFileSystem& archive = App().GetArchive();
  ASSERT_TRUE(archive.Create(Utf8ToUtf16((m_configHome.parent_path() / "p.cxa").string()), kMinArchiveSize));
  DepositInfo info;
  info.data = reinterpret_cast<const uint8_t*>(source.data());
  info.size = source.size();
  info.attributes = 0x20;
  const std::u16string sourceName = Utf8ToUtf16(c.source);
  info.name = FileNamePart(sourceName);
  ASSERT_TRUE(archive.ReplaceDeposit(sourceName, info));
  App().Settings().m_bOpenInNewWnd = 0;

  std::u16string open = sourceName;
  for (const Step& step : c.steps) {
    SCOPED_TRACE(Utf16ToUtf8(open) + " to " + Utf16ToUtf8(step.target));
    CPelioDocument* document = Open(open);
    ASSERT_NE(document, nullptr);
    PictureOptions& options = App().Settings().m_pictureOptions;
    if (c.optionsJpeg != 0) options.jpegOptions = c.optionsJpeg;
    if (c.optionsDpi != 0) options.resolutionX = c.optionsDpi, options.resolutionY = uint32_t(c.optionsDpi);
    ASSERT_NO_FATAL_FAILURE(Run(document, step.operation));
    const size_t before = m_prompt->Messages().size();
    if (step.target == open) ASSERT_TRUE(Command(ID_FILE_SAVE));
    else ASSERT_TRUE(document->Model().DoSave(std::u16string_view(step.target), true));
    ASSERT_FALSE(document->IsModified());
    const std::vector<wxString> messages = m_prompt->Messages();
    wxString said;
    for (size_t i = before; i < messages.size(); ++i) said += messages[i] + "\n";
    fs::path file;
    const std::string json = Extract(step.target, file);
    ASSERT_NO_FATAL_FAILURE(Check(step.expected, file, json, said));
    // The next step reads the saved deposit anew.
    ASSERT_TRUE(document->Close());
    ASSERT_TRUE(document->DeleteAllViews());
    Pump();
    open = step.target;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SaveKeepsThePictureTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

}  // namespace save_keeps_the_picture
