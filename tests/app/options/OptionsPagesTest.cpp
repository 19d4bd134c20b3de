/*
 * Checks the conversion between the stored option values and what the options pages show, without
 * opening a window. Values go from CAppSettings to the page structs through OptionsToPages and
 * return through PagesToOptions. The TIFF and JPEG words get tables of their own, because several
 * stored values share one button or carry bits that no control shows.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/options/OptionsPages.h"

// Codes 3 and 4 share button 3, which saves 4, so a stored 3 changes on OK. A code without a
// button shows as -1, and the old code passed as second argument is then handed back: 6 stays 6.
TEST(OptionsPages, TiffCodesAndRadioButtons) {
  const struct {
    int32_t stored;
    int radio;
    int32_t saved;  // what OK writes back without another choice
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 4}, {4, 3, 4}, {32773, 4, 32773},
               {7, 5, 7}, {5, 6, 5}, {6, -1, 6}, {-1, -1, -1}, {99999, -1, 99999}};
  for (const auto& c : cases) {
    EXPECT_EQ(TiffCodeToRadio(c.stored), c.radio) << c.stored;
    EXPECT_EQ(TiffRadioToCode(TiffCodeToRadio(c.stored), c.stored), c.saved) << c.stored;
  }
  // No button has index 7, so the old code 6 stands; button 6 overrules it with 5.
  EXPECT_EQ(TiffRadioToCode(7, 6), 6);
  EXPECT_EQ(TiffRadioToCode(6, 6), 5);
}

TEST(OptionsPages, JpegOptionBits) {
  const struct {
    int32_t stored;
    int progressive, optimize, subsampling;  // as the page shows the stored word
    int32_t saved;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {0x8, 0, 1, 0, 0x8},
      {0x10, 1, 0, 0, 0x10},
      {0x1000, 0, 0, 1, 0x1000},
      {0x2000, 0, 0, 2, 0x2000},
      {0x3018, 1, 1, 2, 0x2018},       // both subsampling bits: 4:4:4 wins
      {0x40 | 0x8 | 0x1, 0, 1, 0, 0x8},  // bits the page does not know are lost
  };
  for (const auto& c : cases) {
    CAppSettings settings("/nonexistent/options.conf");
    settings.m_pictureOptions.jpegOptions = c.stored;
    const OptionsPages pages = OptionsToPages(settings);
    EXPECT_EQ(pages.image.jpegProgressive, c.progressive) << c.stored;
    EXPECT_EQ(pages.image.jpegOptimize, c.optimize) << c.stored;
    EXPECT_EQ(pages.image.jpegSubsampling, c.subsampling) << c.stored;
    PagesToOptions(pages, settings);
    EXPECT_EQ(settings.m_pictureOptions.jpegOptions, c.saved) << c.stored;
  }
  // With neither baseline nor progressive chosen the old word stays, subsampling set anew.
  ImagePageValues page;
  page.jpegProgressive = -1;
  page.jpegSubsampling = 1;
  // 0x2041 loses 0x2000 and gains 0x1000 for subsampling 1, while 0x41 stays: 0x1041.
  EXPECT_EQ(JpegOptionsFromPage(page, 0x2041), 0x1041);
  page.jpegOptimize = 1;
  page.jpegSubsampling = 0;
  EXPECT_EQ(JpegOptionsFromPage(page, 0x0010), 0x0018);
}

TEST(OptionsPages, EveryValueGoesToThePagesAndBack) {
  CAppSettings settings("/nonexistent/options.conf");
  settings.m_bHiColorIcons = 0;
  settings.m_bOpenInNewWnd = 1;
  settings.m_nMdiTabStyle = 1;
  settings.m_bCheckLostCluster = 1;
  settings.m_strNewArchiveSpace = u"16 GB";
  settings.m_strUILanguage = u"Germany";
  // A reference into settings, so the checks after PagesToOptions read the written values.
  PictureOptions& p = settings.m_pictureOptions;
  p = PictureOptions{75.5f, 0x10, 32773, 2, 3, 1, 300, 600, 1, 4, 0x123456};
  OptionsPages pages = OptionsToPages(settings);
  EXPECT_EQ(pages.general.uiLanguage, u"Germany");
  EXPECT_EQ(pages.image.tiffCompression, 4);
  EXPECT_EQ(pages.background.backgroundColor, 0x123456u);
  pages.general.mdiTabs = 0;
  pages.image.resolutionY = 72;
  pages.background.hatchStyle = 2;
  PagesToOptions(pages, settings);
  EXPECT_EQ(settings.m_nMdiTabStyle, 0);
  EXPECT_EQ(settings.m_strNewArchiveSpace, u"16 GB");
  EXPECT_EQ(p.resolutionY, 72u);
  EXPECT_EQ(p.backgroundHatch, 2);
  EXPECT_EQ(p.tifOptions, 32773);
  EXPECT_EQ(p.gifOptions, 2);
  EXPECT_EQ(p.rawOptions, 3);
  EXPECT_EQ(p.pngOptions, 1);
  EXPECT_FLOAT_EQ(p.jpegQuality, 75.5f);
}

