/*
 * Checks that the program's settings survive the way to the configuration file and back.
 * CAppSettings is the object the program works with, and SettingsStore gives raw access to
 * sections and values, so the tests write through one and inspect through the other. A second
 * object on the same path shows what really reached the file. Column arrays, picture and text tool
 * options, recent lists, the values with a writer of their own and a file that cannot be created
 * are covered.
 */
#include "app/settings/AppSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "imaging/ImageOperation.h"

namespace {

// Each test gets its own folder under /tmp, so no stored value passes from one test to the next.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array, and the folder name is
    // valid only after the call.
    char pattern[] = "/tmp/cofrix-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    m_path = m_folder + "/config/TALWICK/cofrix.conf";  // the folders do not exist yet
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  // Opens the file anew and sorts the names, so expected lists must be in alphabetical order and
  // do not depend on the order in the file.
  std::vector<std::u16string> OptionNames() const {
    SettingsStore store(m_path);
    auto names = store.Names(kOptionsSection);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string FileText() const {
    std::ifstream in(m_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string m_folder, m_path;
};

TEST_F(SettingsTest, FreshStartWritesOnlyTheColumnArraysAndLastCheckTime) {
  CAppSettings settings(m_path);
  ASSERT_TRUE(settings.LoadSettings());
  // With no time stored, the argument serves as the current time: it is returned and also written,
  // as the option names below show.
  EXPECT_EQ(settings.LastCheckTime(1234567), 1234567);
  EXPECT_EQ(OptionNames(), (std::vector<std::u16string>{u"LastCheckTime", u"ListViewEnable", u"ListViewFormat",
                                                       u"ListViewWidth"}));
  EXPECT_EQ(SettingsStore(m_path).Sections(), std::vector<std::u16string>{u"Options"});
  EXPECT_EQ(settings.m_listColumns.width, (ListColumnArray{120, 80, 80, 80, 80, 80}));
  EXPECT_EQ(settings.m_strNewArchiveSpace, u"4 GB");
  EXPECT_EQ(settings.m_nAppLook, 33130);
  EXPECT_EQ(settings.m_showKinds, kDefaultShowKinds);

  CAppSettings again(m_path);
  ASSERT_TRUE(again.LoadSettings());
  EXPECT_EQ(again.LastCheckTime(99999999), 1234567);  // the stored time, not now
}

// Zoom factor, application look and last check time each have a writer of their own. SaveSettings
// must not store its copies of them, or it would overwrite what such a writer stored in the
// meantime.
TEST_F(SettingsTest, SaveLeavesTheValuesOfOtherOwnersAlone) {
  {
    CAppSettings settings(m_path);
    ASSERT_TRUE(settings.LoadSettings());
    ASSERT_TRUE(settings.WriteViewZoomFactor(5));
    ASSERT_TRUE(settings.WriteApplicationLook(33135));
    ASSERT_TRUE(settings.WriteLastCheckTime(777));
  }
  CAppSettings settings(m_path);
  ASSERT_TRUE(settings.LoadSettings());
  EXPECT_EQ(settings.m_viewZoomFactor, 5);
  // Changed in memory only: the file must still hold 5 and 33135 after the save.
  settings.m_viewZoomFactor = 9;
  settings.m_nAppLook = 1;
  ASSERT_TRUE(settings.SaveSettings());

  SettingsStore store(m_path);
  EXPECT_EQ(store.GetInt(kOptionsSection, u"ViewZoomFactor", 0), 5);
  EXPECT_EQ(store.GetInt(kWorkspaceSection, u"ApplicationLook", 0), 33135);
  CAppSettings reread(m_path);
  ASSERT_TRUE(reread.LoadSettings());
  EXPECT_EQ(reread.LastCheckTime(1), 777);
}

// Nearly every value differs from its fresh state and is read back by a second object, so a value
// that is not written, or is read under another name, shows up. Extremes such as 0x7FFFFFFF, -300
// and 0xFFFFFFFF test that signed and unsigned numbers keep their sign and full width.
TEST_F(SettingsTest, RoundTripKeepsEveryValue) {
  {
    CAppSettings settings(m_path);
    ASSERT_TRUE(settings.LoadSettings());
    settings.m_listColumns.enable = {0, 1, 0, 1, 1, 1};
    settings.m_listColumns.format = {2, 2, 1, 0, -1, 0x7FFFFFFF};
    settings.m_listColumns.width = {11, 22, 33, 44, 55, 66};
    settings.m_bHiColorIcons = 0;
    settings.m_bOpenInNewWnd = 0;
    settings.m_nMdiTabStyle = 2;
    settings.m_strNewArchiveSpace = u"12.5 GB";
    settings.m_bCheckLostCluster = 1;
    settings.m_strUILanguage = u"Germany";
    settings.m_showKinds = {0, 1, 0, 1, 0, 1};
    settings.m_pictureOptions.jpegQuality = 75.5f;
    settings.m_pictureOptions.jpegOptions = 0x1010;
    settings.m_pictureOptions.tifOptions = 5;
    settings.m_pictureOptions.gifOptions = 2;
    settings.m_pictureOptions.rawOptions = 3;
    settings.m_pictureOptions.pngOptions = 1;
    settings.m_pictureOptions.resolutionX = -300;
    settings.m_pictureOptions.resolutionY = 0xFFFFFFFFu;
    settings.m_pictureOptions.backgroundType = 1;
    settings.m_pictureOptions.backgroundHatch = 3;
    settings.m_pictureOptions.backgroundColor = 0xFFFFFF;
    // Quotes, dollar, equals, semicolon and hash could carry meaning in a configuration file, so
    // they must come back as plain text.
    settings.m_textTool.faceName = u"DejaVu Sans $HOME \"quoted\" = ; # \u00e9";
    settings.m_textTool.charSet = 0;
    settings.m_textTool.weight = 700;
    settings.m_textTool.italic = 1;
    settings.m_textTool.underline = 1;
    settings.m_textTool.textColor = 0x123456;
    settings.m_textTool.backgroundColor = 0xFEDCBA;
    settings.m_textTool.opacity = 0.53f;
    settings.m_textTool.roundRadius = 40;
    settings.m_textTool.antialias = 0;
    settings.m_openDepositMru.Add(u"\\a\\one.jpg");
    settings.m_openDepositMru.Add(u"\\a\\two.jpg");
    settings.m_saveDepositMru.Add(u"\\b\\three.png");
    ASSERT_TRUE(settings.SaveTextToolSettings());
    ASSERT_TRUE(settings.SaveSettings());
  }
  CAppSettings back(m_path);
  ASSERT_TRUE(back.LoadSettings());
  EXPECT_EQ(back.m_listColumns.enable, (ListColumnArray{0, 1, 0, 1, 1, 1}));
  EXPECT_EQ(back.m_listColumns.format, (ListColumnArray{2, 2, 1, 0, -1, 0x7FFFFFFF}));
  EXPECT_EQ(back.m_listColumns.width, (ListColumnArray{11, 22, 33, 44, 55, 66}));
  EXPECT_EQ(back.m_bHiColorIcons, 0);
  EXPECT_EQ(back.m_bOpenInNewWnd, 0);
  EXPECT_EQ(back.m_nMdiTabStyle, 2);
  EXPECT_EQ(back.m_strNewArchiveSpace, u"12.5 GB");
  EXPECT_EQ(back.m_bCheckLostCluster, 1);
  EXPECT_EQ(back.m_strUILanguage, u"Germany");
  EXPECT_EQ(back.m_showKinds, (ShowKinds{0, 1, 0, 1, 0, 1}));
  const PictureOptions& o = back.m_pictureOptions;
  EXPECT_FLOAT_EQ(o.jpegQuality, 75.5f);
  EXPECT_EQ(o.jpegOptions, 0x1010);
  EXPECT_EQ(o.tifOptions, 5);
  EXPECT_EQ(o.gifOptions, 2);
  EXPECT_EQ(o.rawOptions, 3);
  EXPECT_EQ(o.pngOptions, 1);
  EXPECT_EQ(o.resolutionX, -300);
  EXPECT_EQ(o.resolutionY, 0xFFFFFFFFu);
  EXPECT_EQ(o.backgroundType, 1);
  EXPECT_EQ(o.backgroundHatch, 3);
  EXPECT_EQ(o.backgroundColor, 0xFFFFFFu);
  const TextToolSettings& t = back.m_textTool;
  // The name is cut to 31 UTF-16 units. The text has 34, so the hash, the space after it and the
  // last letter are lost, while the space after the semicolon stays at the end.
  EXPECT_EQ(t.faceName, std::u16string(u"DejaVu Sans $HOME \"quoted\" = ; # \u00e9").substr(0, 31));
  EXPECT_EQ(t.charSet, 0);
  EXPECT_EQ(t.weight, 700);
  EXPECT_EQ(t.italic, 1);
  EXPECT_EQ(t.underline, 1);
  EXPECT_EQ(t.textColor, 0x123456u);
  EXPECT_EQ(t.backgroundColor, 0xFEDCBAu);
  EXPECT_FLOAT_EQ(t.opacity, 0.53f);  // stored as 53, not truncated to 52
  EXPECT_EQ(t.roundRadius, 40);        // read back under the name it was written
  EXPECT_EQ(t.antialias, 0);
  // The newest entry comes first, so the path added last leads the list and is stored as Deposit1.
  EXPECT_EQ(back.m_openDepositMru.Entries(), (std::vector<std::u16string>{u"\\a\\two.jpg", u"\\a\\one.jpg"}));
  EXPECT_EQ(back.m_saveDepositMru.Entries(), std::vector<std::u16string>{u"\\b\\three.png"});

  SettingsStore store(m_path);
  // The quality is stored as two integers, whole part and thousandths: 75.5 becomes 75 and 500.
  EXPECT_EQ(store.GetInt(kOptionsSection, u"JpegQualityI", 0), 75);
  EXPECT_EQ(store.GetInt(kOptionsSection, u"JpegQualityF", 0), 500);
  EXPECT_EQ(store.GetInt(kTextToolSection, u"opacity", 0), 53);
  EXPECT_TRUE(store.Exists(kTextToolSection, u"roundradius"));
  EXPECT_EQ(store.GetString(kRecentOpenDepositSection, u"Deposit1", u""), u"\\a\\two.jpg");
}

// The thousandths are rounded, not cut, and a full thousand carries over: 99.9996 gives 100 and 0,
// not 99 and 1000. 90.1f is slightly below 90.1 as a float, so cutting would give 99 instead of
// 100.
TEST_F(SettingsTest, JpegQualitySplit) {
  const struct {
    float quality;
    int32_t whole, thousandths;
  } cases[] = {{75.5f, 75, 500}, {90, 90, 0}, {0.0004f, 0, 0}, {99.9996f, 100, 0}, {12.345f, 12, 345},
               {90.1f, 90, 100}};
  for (const auto& c : cases) {
    // A split never yields -1 for these inputs, so an output left unwritten is noticed.
    int32_t whole = -1, thousandths = -1;
    SplitJpegQuality(c.quality, whole, thousandths);
    EXPECT_EQ(whole, c.whole) << c.quality;
    EXPECT_EQ(thousandths, c.thousandths) << c.quality;
    // And back through the settings file.
    SettingsStore store(m_path);
    PictureOptions options;
    options.jpegQuality = c.quality;
    SaveImageSettings(store, options);
    PictureOptions back;
    TextToolSettings textTool;
    LoadImageSettings(store, back, textTool);
    // The value that comes back is the rounded one: 0.0004 returns as 0, and 12.345 as 12 + 345 *
    // 0.001.
    EXPECT_FLOAT_EQ(back.jpegQuality, float(c.whole + c.thousandths * 0.001)) << c.quality;
  }
}

// LoadImageSettings has a side effect on the shared ImageOperationParams, which it puts back to
// their defaults although they are not among its arguments.
TEST_F(SettingsTest, LoadingPictureSettingsResetsTheOperationDialogsValues) {
  // A reference, not a copy: the changes below reach the shared object, and the checks see the
  // reset.
  ImageOperationParams& params = GetImageOperationParams();
  const ImageOperationParams defaults;
  params.rotateAngle = 30, params.resampleWidth = 7, params.expandLeft = 9, params.decreaseMaxColors = 3;
  SettingsStore store(m_path);
  PictureOptions options;
  TextToolSettings textTool;
  LoadImageSettings(store, options, textTool);
  EXPECT_EQ(params.rotateAngle, defaults.rotateAngle);
  EXPECT_EQ(params.resampleWidth, defaults.resampleWidth);
  EXPECT_EQ(params.expandLeft, defaults.expandLeft);
  EXPECT_EQ(params.decreaseMaxColors, defaults.decreaseMaxColors);
}

// Each column array is six 32-bit integers, 24 bytes. Stored data of another length is fitted to
// that, and data that cannot be decoded reads as zeros rather than as the default columns.
TEST_F(SettingsTest, BinaryValuesShorterLongerOrBroken) {
  {
    SettingsStore store(m_path);
    // Three little-endian integers, 10, 20 and 30; the other three widths are expected as 0.
    const uint8_t twelve[12] = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0};
    ASSERT_TRUE(store.WriteBinary(kOptionsSection, u"ListViewWidth", twelve, sizeof twelve));
    uint8_t long30[30];
    // Bytes 1 to 30, so each integer tells from which offset it was read: the first is 0x04030201.
    for (int i = 0; i < 30; ++i) long30[i] = uint8_t(i + 1);
    ASSERT_TRUE(store.WriteBinary(kOptionsSection, u"ListViewFormat", long30, sizeof long30));
    ASSERT_TRUE(store.WriteString(kOptionsSection, u"ListViewEnable", u"not*base64!"));
    // The settings object below reads the file through a store of its own, so the values must be
    // on disk by then.
    ASSERT_TRUE(store.Flush());
  }
  CAppSettings settings(m_path);
  ASSERT_TRUE(settings.LoadSettings());
  EXPECT_EQ(settings.m_listColumns.width, (ListColumnArray{10, 20, 30, 0, 0, 0}));
  EXPECT_EQ(settings.m_listColumns.format[0], 0x04030201);
  EXPECT_EQ(settings.m_listColumns.format[5], 0x18171615);  // bytes 21..24; the rest is cut
  EXPECT_EQ(settings.m_listColumns.enable, (ListColumnArray{0, 0, 0, 0, 0, 0}));

  SettingsStore store(m_path);
  uint8_t buffer[4] = {9, 9, 9, 9};
  // A missing value leaves the buffer as it was and, unlike the column arrays on a fresh start, is
  // not written to the file by the attempt to read it.
  EXPECT_FALSE(GetOptionsBinary(store, u"Missing", buffer, sizeof buffer, nullptr));
  EXPECT_EQ(buffer[0], 9);
  EXPECT_FALSE(store.Exists(kOptionsSection, u"Missing"));
}

// Covers the limit of eight, duplicates, saving a list that became shorter, and the shortened text
// for display.
TEST_F(SettingsTest, RecentListsKeepEightNewestWithoutDuplicates) {
  CRecentDepositList list(u"Recent Open Deposit List");
  // Ten additions leave p9 down to p2; p0 and p1 fall off the end.
  for (int i = 0; i < 10; ++i) {
    const std::string name = "\\f\\p" + std::to_string(i);
    list.Add(std::u16string(name.begin(), name.end()));
  }
  // Paths are compared without regard to case, so this replaces p5, moves to the front and keeps
  // its new spelling. The count stays at eight and p2 stays last; as a separate entry it would
  // have pushed p2 out.
  list.Add(u"\\F\\P5");
  ASSERT_EQ(list.Entries().size(), CRecentDepositList::kMaxEntries);
  EXPECT_EQ(list.Entries()[0], u"\\F\\P5");
  EXPECT_EQ(std::count_if(list.Entries().begin(), list.Entries().end(),
                          [](const std::u16string& e) { return e == u"\\f\\p5"; }),
            0);
  EXPECT_EQ(list.Entries().back(), u"\\f\\p2");

  SettingsStore store(m_path);
  list.Save(store);
  // Index 0 is the newest entry, so these calls remove \F\P5 and then \f\p9, leaving six of the
  // eight that were just saved.
  list.Remove(0);
  list.Remove(0);
  list.Save(store);  // a shorter list leaves no stale slot behind
  CRecentDepositList back(u"Recent Open Deposit List");
  back.Load(store);
  EXPECT_EQ(back.Entries(), list.Entries());

  CRecentDepositList shown(u"x");
  shown.Add(u"\\photos\\2024\\summer\\holiday\\beach.jpg");
  // The first folder and the file name stay, and the folders between them shrink to three dots.
  EXPECT_EQ(shown.ShownText(0), u"\\photos\\...\\beach.jpg");
  EXPECT_LE(shown.ShownText(0).size(), CRecentDepositList::kMaxShownUnits);
}

TEST_F(SettingsTest, FailedWriteIsReported) {
  const std::string blocked = m_folder + "/file";
  // A regular file stands where the folder would be needed, so the folder cannot be created
  // whatever rights the user running the test has.
  std::ofstream(blocked) << "x";
  CAppSettings settings(blocked + "/cofrix.conf");  // its folder would have to be a file
  EXPECT_FALSE(settings.LoadSettings());
  EXPECT_FALSE(settings.SaveSettings());
}

}  // namespace
