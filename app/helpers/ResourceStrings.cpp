/*
 * Wraps library string lookup and UTF-8 conversion so that a missing string or a failed conversion
 * comes back as plain text, with no error flag.
 */
#include "app/helpers/ResourceStrings.h"

#include "platform/LanguageLibrary.h"
#include "platform/PeResourceReader.h"

std::u16string LoadStringOrDefault(uint32_t stringId, const char16_t* fallback) {
  std::u16string text = LoadResourceText(stringId);
  if (text.empty() && fallback) text = fallback;
  return text;
}

std::u16string Utf8ToCString(std::string_view utf8) {
  std::u16string out;
  if (!Utf8ToResourceText(utf8, out)) out.clear();
  return out;
}
