#pragma once
// Collation keys for names of plain ASCII, made from one table look-up a character: a folder of such names is
// keyed without ICU's work per name. The weights are the collator's own, read from its key of each character.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct UCollator;

class AsciiCollation {
 public:
  // The weights of `collator` (tertiary strength). Not usable when its ASCII is not weighed one character at a
  // time: letters joined into one (as some languages sort "ch"), numbers read whole, accents read backwards, an
  // extra case level, or keys that do not come out in its own order.
  explicit AsciiCollation(const UCollator* collator);

  bool Usable() const { return m_usable; }
  // Appends the key of a name whose units are all below 0x80. Keys compare, as plain bytes, as the collator
  // compares the names; only with each other, never with the collator's own keys.
  void AppendKey(std::u16string_view name, std::string& out) const;
  // The most bytes AppendKey appends for `names` names of `units` units in all.
  size_t KeyRoom(size_t units, size_t names = 1) const { return (units + names) * m_levels; }

 private:
  bool ReadWeights(const UCollator* collator);
  bool SortsAsTheCollator(const UCollator* collator) const;

  static constexpr int kLevels = 3;  // primary, secondary, tertiary
  // Per level the rank of each character's weight (2 and up, so that 1 can part the levels), 0 when ignored.
  std::array<std::array<uint8_t, 128>, kLevels> m_weights{};
  std::array<bool, kLevels> m_written{};  // a level every key repeats from its primaries is left out
  std::array<bool, kLevels> m_trimmed{};  // a level weighed exactly where the primaries are
  size_t m_levels = 0;
  bool m_usable = false;
};

inline bool IsPlainAscii(std::u16string_view name) {
  char16_t any = 0;
  for (char16_t unit : name) any |= unit;
  return any < 0x80;
}
