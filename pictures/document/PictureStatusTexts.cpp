/*
 * Builds the three status bar strings by formatting the numbers in a fixed byte buffer, widening
 * them to UTF-16, and looking the type up in the image type table.
 */
#include "pictures/document/PictureStatusTexts.h"

#include <cstdio>

#include "engine/base/WideString.h"
#include "imaging/ImageTypeTable.h"
#include "imaging/Picture.h"

PictureStatusTexts MakePictureStatusTexts(const CPicture& picture, float elapsedSeconds) {
  PictureStatusTexts texts;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Time (s): %.3f", double(elapsedSeconds));
  texts.time = Utf8ToUtf16(buffer);
  for (const ImageTypeInfo& row : ImageTypeTable) {
    if (row.type == picture.GetType()) {
      // A description shorter than three characters is taken whole, since substr clamps the count.
      texts.type = std::u16string(row.description.substr(0, 3));
      break;
    }
  }
  std::snprintf(buffer, sizeof buffer, "(%ux%ux%u)", picture.GetWidth(), picture.GetHeight(), picture.GetBpp());
  texts.size = Utf8ToUtf16(buffer);
  return texts;
}
