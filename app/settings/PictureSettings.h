#pragma once
// The picture options (section "Options") and the text tool's values (section "TextTool") as the settings
// file holds them.
#include <cstdint>
#include <string>

#include "app/settings/SettingsStore.h"
#include "imaging/PictureOptions.h"

// The stored fields of the text tool, with the values a missing setting gives.
struct TextToolSettings {
  std::u16string faceName = u"Times New Roman";  // at most 31 units
  uint8_t charSet = 238;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint32_t textColor = 0xA0FFFF;
  uint32_t backgroundColor = 0xA05000;
  uint8_t opaque = 1;
  float opacity = 0;  // 0..1, stored in percent
  uint8_t roundRadius = 25;
  uint8_t antialias = 1;
};

inline constexpr std::u16string_view kTextToolSection = u"TextTool";
inline constexpr size_t kFaceNameUnits = 31;

// The JPEG quality as stored: its whole part and the thousandths of the rest, rounded (75.5 -> 75, 500).
void SplitJpegQuality(float quality, int32_t& whole, int32_t& thousandths);

// Reads the text tool (defaults first) and the picture options, and resets the operation dialogs' last values.
void LoadImageSettings(const SettingsStore& store, PictureOptions& options, TextToolSettings& textTool);
// Writes the picture options (not the text tool).
void SaveImageSettings(SettingsStore& store, const PictureOptions& options);
// What the main frame writes when it closes: the text tool, then "JpegQualityI", "JpegQualityF",
// "JpegOptions" and "RawOptions".
void SaveTextToolSettings(SettingsStore& store, const TextToolSettings& textTool, const PictureOptions& options);
