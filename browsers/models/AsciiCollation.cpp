#include "browsers/models/AsciiCollation.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "browsers/models/NameCollation.h"

namespace {

constexpr uint8_t kLevelSeparator = 1;  // as in ICU's keys: below every weight
constexpr uint8_t kLowestWeight = kLevelSeparator + 1;

struct SetCloser {
  void operator()(USet* set) const { uset_close(set); }
};
using SetPointer = std::unique_ptr<USet, SetCloser>;

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Whether some ASCII character has several collation elements (one weight each level each).
bool SplitsAscii(const UCollator* collator) {
  for (char16_t unit = 0; unit < 128; ++unit) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements* elements = ucol_openElements(collator, reinterpret_cast<const UChar*>(&unit), 1, &status);
    int count = 0;
    for (int32_t order = 0; U_SUCCESS(status) && (order = ucol_next(elements, &status)) != UCOL_NULLORDER;)
      if ((order & 0xC0) != 0xC0) ++count;  // a long weight comes in two halves, the second marked so
    ucol_closeElements(elements);
    if (U_FAILURE(status) || count > 1) return true;
  }
  return false;
}

// Whether some run of ASCII characters has one weight together (or one that depends on the character before).
bool JoinsAscii(const UCollator* collator) {
  UErrorCode status = U_ZERO_ERROR;
  SetPointer contractions(uset_openEmpty());
  ucol_getContractionsAndExpansions(collator, contractions.get(), nullptr, true, &status);
  if (U_FAILURE(status)) return true;
  std::u16string text;
  for (int32_t item = uset_getRangeCount(contractions.get()); item < uset_getItemCount(contractions.get()); ++item) {
    UChar32 start = 0, end = 0;
    text.resize(64);
    status = U_ZERO_ERROR;
    int32_t length = uset_getItem(contractions.get(), item, &start, &end, reinterpret_cast<UChar*>(text.data()),
                                  int32_t(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      text.resize(size_t(length));
      status = U_ZERO_ERROR;
      length = uset_getItem(contractions.get(), item, &start, &end, reinterpret_cast<UChar*>(text.data()),
                            int32_t(text.size()), &status);
    }
    if (U_FAILURE(status)) return true;
    text.resize(size_t(length));
    if (IsPlainAscii(text)) return true;
  }
  return false;
}

std::string CollatorKey(const UCollator* collator, std::u16string_view text) {
  std::string key;
  AppendCollationKey(collator, text, key);
  return key;
}

}  // namespace

AsciiCollation::AsciiCollation(const UCollator* collator) {
  m_usable = collator && ReadWeights(collator) && SortsAsTheCollator(collator);
}

bool AsciiCollation::ReadWeights(const UCollator* collator) {
  if (ucol_getStrength(collator) != UCOL_TERTIARY) return false;
  for (UColAttribute attribute : {UCOL_FRENCH_COLLATION, UCOL_CASE_LEVEL, UCOL_NUMERIC_COLLATION}) {
    UErrorCode status = U_ZERO_ERROR;
    if (ucol_getAttribute(collator, attribute, &status) != UCOL_OFF || U_FAILURE(status)) return false;
  }
  if (JoinsAscii(collator) || SplitsAscii(collator)) return false;

  // Each character's key is its weights level by level, the levels parted by 1.
  std::array<std::array<std::string, 128>, kLevels> parts;
  for (char16_t unit = 0; unit < 128; ++unit) {
    const std::string key = CollatorKey(collator, std::u16string_view(&unit, 1));
    int level = 0;
    for (size_t i = 0; i < key.size(); ++i) {
      const uint8_t byte = uint8_t(key[i]);
      if (byte == 0) return false;
      if (byte == kLevelSeparator) {
        if (++level == kLevels) return false;
        continue;
      }
      parts[level][unit].push_back(char(byte));
    }
    if (level != kLevels - 1) return false;
  }
  // Only the order of the weights matters: each becomes its rank among the ASCII weights of its level.
  for (int level = 0; level < kLevels; ++level) {
    std::vector<std::string> weights;
    for (const std::string& part : parts[level])
      if (!part.empty()) weights.push_back(part);
    std::sort(weights.begin(), weights.end());
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    if (weights.size() > 255 - kLevelSeparator) return false;
    for (size_t unit = 0; unit < 128; ++unit) {
      const std::string& part = parts[level][unit];
      m_weights[level][unit] =
          part.empty() ? 0
                       : uint8_t(kLowestWeight +
                                 (std::lower_bound(weights.begin(), weights.end(), part) - weights.begin()));
    }
  }
  // A level where every character with a primary weight has one and the same weight, and no other character any,
  // repeats what the primaries say: names equal in their primaries are equal there too.
  m_written[0] = true;
  for (int level = 1; level < kLevels; ++level) {
    uint8_t same = 0;
    bool repeats = true;
    for (size_t unit = 0; unit < 128 && repeats; ++unit) {
      const uint8_t weight = m_weights[level][unit];
      if (m_weights[0][unit] == 0) {
        repeats = weight == 0;
      } else {
        if (same == 0) same = weight;
        repeats = weight != 0 && weight == same;
      }
    }
    m_written[level] = !repeats;
    bool alongside = true;
    for (size_t unit = 0; unit < 128; ++unit)
      alongside = alongside && (m_weights[0][unit] != 0) == (m_weights[level][unit] != 0);
    m_trimmed[level] = alongside;
  }
  m_levels = size_t(std::count(m_written.begin(), m_written.end(), true));
  return true;
}

void AsciiCollation::AppendKey(std::u16string_view name, std::string& out) const {
  const size_t start = out.size();
  out.resize(start + KeyRoom(name.size()));
  char* const begin = out.data() + start;
  char* at = begin;
  for (int level = 0; level < kLevels; ++level) {
    if (!m_written[level]) continue;
    if (level > 0) *at++ = char(kLevelSeparator);
    const char* const levelStart = at;
    const std::array<uint8_t, 128>& weights = m_weights[level];
    for (char16_t unit : name)
      if (const uint8_t weight = weights[unit & 0x7F]) *at++ = char(weight);
    // Names equal in their primaries have as many weights on such a level: the lowest at its end decide nothing.
    if (m_trimmed[level])
      while (at > levelStart && uint8_t(at[-1]) == kLowestWeight) --at;
  }
  // Every key has every separator, so those ending it decide nothing either.
  while (at > begin && uint8_t(at[-1]) == kLevelSeparator) --at;
  out.resize(size_t(at - out.data()));
}

// A check of the weights against the collator itself, on names of every character, case, prefixes and runs of
// ignored characters: names in the collator's order must come out in the same order, equal where it says equal.
bool AsciiCollation::SortsAsTheCollator(const UCollator* collator) const {
  std::vector<std::u16string> names;
  uint32_t random = 12345;
  auto next = [&random](uint32_t below) {
    random = random * 1103515245u + 12345u;
    return (random >> 16) % below;
  };
  for (char16_t unit = 0; unit < 128; ++unit) {
    names.emplace_back(1, unit);
    names.push_back(std::u16string(u"a") + unit + u"b");
  }
  static constexpr std::u16string_view kCommon = u"aAbBzZ09 .-_~\t\x01";
  for (int i = 0; i < 256; ++i) {
    std::u16string name;
    for (uint32_t length = next(7); length > 0; --length)
      name.push_back(next(2) ? kCommon[next(uint32_t(kCommon.size()))] : char16_t(next(128)));
    names.push_back(std::move(name));
  }
  std::vector<std::pair<std::string, std::u16string>> byCollator;
  for (std::u16string& name : names) byCollator.emplace_back(CollatorKey(collator, name), std::move(name));
  std::sort(byCollator.begin(), byCollator.end());
  std::string previous, key;
  for (size_t i = 0; i < byCollator.size(); ++i) {
    key.clear();
    AppendKey(byCollator[i].second, key);
    if (i > 0) {
      const std::u16string& a = byCollator[i - 1].second;
      const std::u16string& b = byCollator[i].second;
      const int expected = Sign(ucol_strcoll(collator, reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                                             reinterpret_cast<const UChar*>(b.data()), int32_t(b.size())));
      if (Sign(previous.compare(key)) != expected) return false;
    }
    previous.swap(key);
  }
  return true;
}
