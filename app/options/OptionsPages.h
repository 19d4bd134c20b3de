#pragma once
// What the three pages of the options sheet show, as plain values: filled from the settings when the sheet
// is built and copied back only on OK.
#include <cstdint>
#include <string>

#include "app/settings/AppSettings.h"
#include "imaging/PictureOptions.h"

struct GeneralPageValues {
  int hiColorIcons = 0;
  std::u16string newArchiveSpace;
  int openInNewWnd = 0;
  int mdiTabs = 0;           // radio: 0 off, 1 on
  int checkLostCluster = 0;  // radio: 0 off, 1 on
  std::u16string uiLanguage;
};

struct ImagePageValues {
  int jpegOptimize = 0;
  float jpegQuality = 0;  // 0..100
  int32_t resolutionX = 0;   // 0..10000
  uint32_t resolutionY = 0;  // 0..10000
  int tiffCompression = -1;  // radio index, -1 for none
  int gifCompression = 0;
  int jpegProgressive = 0;  // radio: 0 baseline, 1 progressive, -1 none
  int jpegSubsampling = 0;  // radio: 0 4:1:1, 1 4:2:2, 2 4:4:4
  int pngInterlace = 0;
  int rawInterpolation = 0;
};

struct BackgroundPageValues {
  int backgroundType = 0;
  int hatchStyle = 0;
  uint32_t backgroundColor = 0;  // 0x00BBGGRR
};

struct OptionsPages {
  GeneralPageValues general;
  ImagePageValues image;
  BackgroundPageValues background;
};

inline constexpr float kMaxJpegQuality = 100;
inline constexpr int32_t kMaxResolution = 10000;

// The TIFF radio index of a stored compression code (3 and 4 are both "Fax"); -1 for a code the page has no
// button for.
int TiffCodeToRadio(int32_t code);
// The code a radio index saves; an index outside the table (no button checked) keeps `oldCode`.
int32_t TiffRadioToCode(int radio, int32_t oldCode);
// The JpegOptions word the image page saves: from 0 (baseline) or 16 (progressive), or from the old word when
// neither is chosen; optimise adds 8; the subsampling bits are set anew.
int32_t JpegOptionsFromPage(const ImagePageValues& page, int32_t oldOptions);

OptionsPages OptionsToPages(const CAppSettings& settings);
// OK: copies the pages back into the settings.
void PagesToOptions(const OptionsPages& pages, CAppSettings& settings);
