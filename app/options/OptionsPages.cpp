/*
 * Converts between the stored settings and the plain values the option pages show. OptionsToPages
 * fills the pages, and PagesToOptions writes them back into the settings. The old TIFF code and
 * JPEG word must still be in those settings at that point, because they are the fall-back for a
 * choice the page leaves open.
 */
#include "app/options/OptionsPages.h"

#include <iterator>

namespace {
// Radio index -> TIFF compression code.
constexpr int32_t kTiffCodes[] = {0, 1, 2, 4, 32773, 7, 5};
// The index of code 4 in kTiffCodes; it has to move with that entry if the table is reordered.
constexpr int kTiffFaxRadio = 3;
}  // namespace

int TiffCodeToRadio(int32_t code) {
  // Code 3 is not in the table and would otherwise give -1. Saving this radio index stores 4.
  if (code == 3) return kTiffFaxRadio;  // both fax codes show as "Fax"
  for (int i = 0; i < int(std::size(kTiffCodes)); ++i)
    if (kTiffCodes[i] == code) return i;
  return -1;
}

int32_t TiffRadioToCode(int radio, int32_t oldCode) {
  // The -1 that TiffCodeToRadio gives for an unlisted code ends here as `oldCode`, so such a code
  // survives a round trip.
  return radio >= 0 && radio < int(std::size(kTiffCodes)) ? kTiffCodes[radio] : oldCode;
}

int32_t JpegOptionsFromPage(const ImagePageValues& page, int32_t oldOptions) {
  // With a definite choice nothing of the old word is kept: progressive, optimise and 4:4:4 give
  // 16 + 8 + kJpegSubsample444 whatever was stored.
  int32_t options = page.jpegProgressive == 0 ? 0 : page.jpegProgressive == 1 ? kJpegProgressive : oldOptions;
  if (page.jpegOptimize) options |= kJpegOptimize;
  // Both bits are cleared first, so at most one is set afterwards, and 4:1:1 is stored as neither.
  options &= ~(kJpegSubsample422 | kJpegSubsample444);
  if (page.jpegSubsampling == 2) options |= kJpegSubsample444;
  else if (page.jpegSubsampling == 1) options |= kJpegSubsample422;
  return options;
}

OptionsPages OptionsToPages(const CAppSettings& settings) {
  OptionsPages pages;
  pages.general = {settings.m_bHiColorIcons, settings.m_strNewArchiveSpace, settings.m_bOpenInNewWnd,
                   settings.m_nMdiTabStyle,  settings.m_bCheckLostCluster,  settings.m_strUILanguage};
  const PictureOptions& picture = settings.m_pictureOptions;
  ImagePageValues& image = pages.image;
  image.jpegQuality = picture.jpegQuality;
  image.jpegProgressive = (picture.jpegOptions & kJpegProgressive) ? 1 : 0;
  image.jpegOptimize = (picture.jpegOptions & kJpegOptimize) ? 1 : 0;
  // A word with both bits set shows as 4:4:4, because that bit is tested first.
  image.jpegSubsampling = (picture.jpegOptions & kJpegSubsample444) ? 2 : (picture.jpegOptions & kJpegSubsample422) ? 1 : 0;
  image.tiffCompression = TiffCodeToRadio(picture.tifOptions);
  image.gifCompression = picture.gifOptions;
  image.rawInterpolation = picture.rawOptions;
  image.pngInterlace = picture.pngOptions;
  image.resolutionX = picture.resolutionX;
  image.resolutionY = picture.resolutionY;
  pages.background = {picture.backgroundType, picture.backgroundHatch, picture.backgroundColor};
  return pages;
}

void PagesToOptions(const OptionsPages& pages, CAppSettings& settings) {
  const GeneralPageValues& general = pages.general;
  settings.m_bHiColorIcons = general.hiColorIcons;
  settings.m_bOpenInNewWnd = general.openInNewWnd;
  settings.m_strNewArchiveSpace = general.newArchiveSpace;
  settings.m_nMdiTabStyle = general.mdiTabs;
  settings.m_bCheckLostCluster = general.checkLostCluster;
  settings.m_strUILanguage = general.uiLanguage;
  PictureOptions& picture = settings.m_pictureOptions;
  const ImagePageValues& image = pages.image;
  // The old word is passed in while it is still there; the assignment then replaces it. The TIFF
  // code below works the same way.
  picture.jpegOptions = JpegOptionsFromPage(image, picture.jpegOptions);
  picture.rawOptions = image.rawInterpolation;
  picture.tifOptions = TiffRadioToCode(image.tiffCompression, picture.tifOptions);
  picture.resolutionX = image.resolutionX;
  picture.resolutionY = image.resolutionY;
  picture.gifOptions = image.gifCompression;
  picture.pngOptions = image.pngInterlace;
  picture.backgroundType = pages.background.backgroundType;
  picture.backgroundHatch = pages.background.hatchStyle;
  picture.backgroundColor = pages.background.backgroundColor;
  picture.jpegQuality = image.jpegQuality;
}
