/*
 * Turns an attribute byte into letters and letters into words. The two can be chained: 0x21 gives
 * "RA", then the words for read-only and archive.
 */
#include "app/properties/AttributeTexts.h"

#include "platform/LanguageLibrary.h"
#include "resources/resource.h"

std::u16string FormatAttributeLetters(uint8_t attributes) {
  static constexpr char16_t kLetters[] = u"RHSPFAE";
  std::u16string out;
  // Bit 7 has no letter and is ignored.
  for (int bit = 0; bit < 7; ++bit)
    if (attributes & (1u << bit)) out.push_back(kLetters[bit]);
  return out;
}

std::u16string FormatAttributeNames(std::u16string_view letters) {
  static constexpr struct {
    char16_t letter;
    uint32_t stringId;
  } kWords[] = {{u'S', IDS_SYSTEM}, {u'R', IDS_READ_ONLY}, {u'A', IDS_ARCHIVE}};
  std::u16string out;
  for (const auto& word : kWords) {
    if (letters.find(word.letter) == std::u16string_view::npos) continue;
    const std::u16string text = LoadResourceText(word.stringId);
    // A word the library lacks is passed over before the blank is added, so no double or stray
    // blanks appear.
    if (text.empty()) continue;
    if (!out.empty()) out.push_back(u' ');
    out += text;
  }
  return out;
}
