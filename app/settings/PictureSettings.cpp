/*
 * Moves the picture options and the text tool's values between plain structs and the store's
 * integer and string entries. Loading gives each absent entry a default and also resets the shared
 * operation parameters, so calling it again in mid-session discards those. Two save routines
 * overlap on the JPEG and raw entries; whichever runs later decides what the store holds. Saving
 * only changes the store in memory, so a Flush must follow before anything reaches the file.
 */
#include "app/settings/PictureSettings.h"

#include <algorithm>
#include <cmath>

#include "imaging/ImageOperation.h"

namespace {

void WriteJpegQuality(SettingsStore& store, float quality) {
  int32_t whole = 0, thousandths = 0;
  SplitJpegQuality(quality, whole, thousandths);
  store.WriteInt(kOptionsSection, u"JpegQualityI", whole);
  store.WriteInt(kOptionsSection, u"JpegQualityF", thousandths);
}

}  // namespace

void SplitJpegQuality(float quality, int32_t& whole, int32_t& thousandths) {
  // NaN and infinity become 90, the same value a load uses for a missing entry; finite input is
  // held to 0..100, so -3 gives 0.
  const double q = std::isfinite(quality) ? std::clamp<double>(quality, 0, 100) : 90;
  whole = static_cast<int32_t>(std::floor(q));
  // Adding 0.5 before the cast rounds to the nearest thousandth: 82.25 gives 0.25 * 1000 + 0.5 =
  // 250.5, stored as 250.
  thousandths = static_cast<int32_t>((q - whole) * 1000 + 0.5);
  if (thousandths >= 1000) {  // 75.9996 is 76.000, not 75 and 1000
    ++whole;
    thousandths -= 1000;
  }
}

void LoadImageSettings(const SettingsStore& store, PictureOptions& options, TextToolSettings& textTool) {
  const TextToolSettings d;
  // The cast keeps the low eight bits, so an entry of 256 reads as 0.
  const auto byte = [&](std::u16string_view name, uint8_t fallback) {
    return static_cast<uint8_t>(store.GetInt(kTextToolSection, name, fallback));
  };
  textTool = d;
  textTool.faceName = store.GetString(kTextToolSection, u"lfFaceName", d.faceName).substr(0, kFaceNameUnits);
  textTool.charSet = byte(u"lfCharSet", d.charSet);
  textTool.weight = store.GetInt(kTextToolSection, u"lfWeight", d.weight);
  textTool.italic = byte(u"lfItalic", d.italic);
  textTool.underline = byte(u"lfUnderline", d.underline);
  // Colours pass through the signed 32-bit integers of the store with their bits unchanged:
  // 0xFF000000 is stored as -16777216 and comes back the same.
  textTool.textColor = static_cast<uint32_t>(store.GetInt(kTextToolSection, u"fcolor", int32_t(d.textColor)));
  textTool.backgroundColor =
      static_cast<uint32_t>(store.GetInt(kTextToolSection, u"bcolor", int32_t(d.backgroundColor)));
  textTool.opaque = byte(u"opaque", d.opaque);
  textTool.opacity = store.GetInt(kTextToolSection, u"opacity", 0) / 100.0f;
  textTool.roundRadius = byte(u"roundradius", d.roundRadius);
  textTool.antialias = byte(u"antialias", d.antialias);

  const PictureOptions o;
  // The default object only supplies fallbacks. The caller's options are not reset as a whole, so
  // a newly stored field needs its own line here and in SaveImageSettings.
  const auto get = [&](std::u16string_view name, int32_t fallback) {
    return store.GetInt(kOptionsSection, name, fallback);
  };
  // Joins the two parts that SplitJpegQuality made: 82 and 250 give 82 + 0.25 = 82.25.
  options.jpegQuality = static_cast<float>(get(u"JpegQualityI", 90) + get(u"JpegQualityF", 0) * 0.001);
  options.jpegOptions = get(u"JpegOptions", o.jpegOptions);
  options.tifOptions = get(u"TifOptions", o.tifOptions);
  options.gifOptions = get(u"GifOptions", o.gifOptions);
  options.rawOptions = get(u"RawOptions", o.rawOptions);
  options.pngOptions = get(u"PngOptions", o.pngOptions);
  options.resolutionX = get(u"ResolutionX", o.resolutionX);
  options.resolutionY = static_cast<uint32_t>(get(u"ResolutionY", int32_t(o.resolutionY)));
  options.backgroundType = get(u"BackgroundType", o.backgroundType);
  options.backgroundHatch = get(u"BackgroundHatch", o.backgroundHatch);
  options.backgroundColor = static_cast<uint32_t>(get(u"BackgroundColor", int32_t(o.backgroundColor)));
  // The operation dialogs' last values live in memory only: every load starts them afresh.
  GetImageOperationParams() = ImageOperationParams{};
}

void SaveImageSettings(SettingsStore& store, const PictureOptions& options) {
  WriteJpegQuality(store, options.jpegQuality);
  const auto put = [&](std::u16string_view name, int32_t value) { store.WriteInt(kOptionsSection, name, value); };
  put(u"ResolutionX", options.resolutionX);
  put(u"ResolutionY", static_cast<int32_t>(options.resolutionY));
  put(u"JpegOptions", options.jpegOptions);
  put(u"TifOptions", options.tifOptions);
  put(u"GifOptions", options.gifOptions);
  put(u"RawOptions", options.rawOptions);
  put(u"PngOptions", options.pngOptions);
  put(u"BackgroundType", options.backgroundType);
  put(u"BackgroundHatch", options.backgroundHatch);
  put(u"BackgroundColor", static_cast<int32_t>(options.backgroundColor));
}

void SaveTextToolSettings(SettingsStore& store, const TextToolSettings& textTool, const PictureOptions& options) {
  const auto put = [&](std::u16string_view name, int32_t value) { store.WriteInt(kTextToolSection, name, value); };
  // Cut on writing as well as on reading, so neither the file nor the loaded struct holds more
  // than kFaceNameUnits units.
  store.WriteString(kTextToolSection, u"lfFaceName", textTool.faceName.substr(0, kFaceNameUnits));
  put(u"lfCharSet", textTool.charSet);
  put(u"lfWeight", textTool.weight);
  put(u"lfItalic", textTool.italic);
  put(u"lfUnderline", textTool.underline);
  put(u"fcolor", static_cast<int32_t>(textTool.textColor));
  put(u"bcolor", static_cast<int32_t>(textTool.backgroundColor));
  // Rounded, so a stored 0.53 reads back as 0.53 and not 0.52.
  const float opacity = std::isfinite(textTool.opacity) ? std::clamp(textTool.opacity, 0.0f, 1.0f) : 0.0f;
  // The value lies in 0..1 by now, so the entry is a whole percentage: 1.7 is stored as 100 and
  // NaN as 0.
  put(u"opacity", static_cast<int32_t>(std::lround(opacity * 100.0)));
  put(u"roundradius", textTool.roundRadius);
  put(u"antialias", textTool.antialias);
  WriteJpegQuality(store, options.jpegQuality);
  store.WriteInt(kOptionsSection, u"JpegOptions", options.jpegOptions);
  store.WriteInt(kOptionsSection, u"RawOptions", options.rawOptions);
}
