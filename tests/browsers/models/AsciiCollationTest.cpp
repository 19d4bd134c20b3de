/*
 * Checks the short ASCII sort keys against ICU by brute force. One list of names is built, then
 * for each locale a tertiary-strength collator is opened and an AsciiCollation made from it. Where
 * that reports itself usable, the names are sorted by key and neighbours are compared by key and
 * by ucol_strcoll. Both orders are transitive, so neighbours that agree all along the list vouch
 * for every other pair.
 */
#include "browsers/models/AsciiCollation.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct CollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};
using CollatorPointer = std::unique_ptr<UCollator, CollatorCloser>;

CollatorPointer TertiaryCollator(const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  // Owned before the status is looked at, so no return path leaks it. U_FAILURE ignores warnings,
  // so a locale that falls back to default data still yields a collator.
  CollatorPointer collator(ucol_open(locale, &status));
  if (U_FAILURE(status)) return nullptr;
  ucol_setStrength(collator.get(), UCOL_TERTIARY);
  return collator;
}

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

std::string Shown(const std::u16string& name) {
  std::string shown = "\"";
  for (char16_t unit : name) {
    if (unit >= 0x20 && unit < 0x7f && unit != u'\\') {
      shown.push_back(char(unit));
    } else {
      // Room for the longest case: \xffff is six characters and the terminator a seventh.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(unit));
      shown += escaped;
    }
  }
  return shown + "\"";
}

// Every character alone and before every other, then generated names: file names of digits, case, spaces and
// punctuation, control characters the collation ignores, and prefixes of each other.
std::vector<std::u16string> AsciiNames() {
  std::vector<std::u16string> names;
  for (char16_t first = 0; first < 128; ++first) {
    names.emplace_back(1, first);
    for (char16_t second = 0; second < 128; ++second) names.push_back({first, second});
  }
  const std::u16string_view stems[] = {u"photo", u"Photo", u"PHOTO", u"photo ", u"IMG_", u"img-", u"a b", u"ab",
                                       u"a-b", u"a.b", u"10", u"9", u"1 0", u"x\x01y", u"\t", u"~", u""};
  const std::u16string_view tails[] = {u"", u" 1.png", u"1.png", u"01.png", u"_1.PNG", u".png", u"\x7f.png",
                                       u" (2).jpg", u"-copy", u"s"};
  // Some joins coincide: "photo" + " 1.png" and "photo " + "1.png" give one name twice, which must
  // get equal keys.
  for (std::u16string_view stem : stems)
    for (std::u16string_view tail : tails) names.push_back(std::u16string(stem) + std::u16string(tail));
  // The fixed seed yields the same names on each run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::u16string_view common = u"aAbByYzZ019 .-_()~'\t\x02\x1f";
  for (int i = 0; i < 4000; ++i) {
    std::u16string name;
    // Lengths run from 0 to 12, so empty names occur too.
    for (int length = int(random() % 13); length > 0; --length)
      name.push_back(random() % 3 ? common[random() % common.size()] : char16_t(random() % 128));
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

// Names sorted by the short keys must stand in the collator's own order, equal exactly where it calls them
// equal, for every locale whose ASCII the keys take on.
TEST(AsciiCollationTest, ShortKeysSortPlainAsciiNamesAsTheCollatorCompares) {
  const std::vector<std::u16string> names = AsciiNames();
  for (const char* locale : {"", "en_US", "en_US_POSIX", "de", "sv", "da", "cs", "hu", "es", "tr", "fr_CA",
                             "ja", "zh", "th", "ar"}) {
    SCOPED_TRACE(locale);
    const CollatorPointer collator = TertiaryCollator(locale);
    ASSERT_TRUE(collator);
    const AsciiCollation ascii(collator.get());
    if (!ascii.Usable()) continue;
    std::vector<std::pair<std::string, const std::u16string*>> keyed;
    for (const std::u16string& name : names) {
      std::string key;
      ascii.AppendKey(name, key);
      EXPECT_LE(key.size(), ascii.KeyRoom(name.size()));
      // The pointers stay valid because names is never changed after this.
      keyed.emplace_back(std::move(key), &name);
    }
    // Equal keys fall back to pointer order, which is harmless: such neighbours must compare as 0
    // either way.
    std::sort(keyed.begin(), keyed.end());
    int wrong = 0;
    // Stops after five mismatches, for each locale separately.
    for (size_t i = 1; i < keyed.size() && wrong < 5; ++i) {
      const std::u16string& a = *keyed[i - 1].second;
      const std::u16string& b = *keyed[i].second;
      // Lengths are passed explicitly because names may contain U+0000, which would otherwise end
      // them early.
      const int collated = Sign(ucol_strcoll(collator.get(), reinterpret_cast<const UChar*>(a.data()),
                                             int32_t(a.size()), reinterpret_cast<const UChar*>(b.data()),
                                             int32_t(b.size())));
      const int keys = Sign(keyed[i - 1].first.compare(keyed[i].first));
      if (keys != collated) {
        ++wrong;
        ADD_FAILURE() << Shown(a) << " against " << Shown(b) << ": keys " << keys << ", collator " << collated;
      }
    }
  }
  // The usual locales do take them.
  for (const char* locale : {"", "en_US", "en_US_POSIX", "de"}) {
    // Keeps the test from passing merely because the loop above skipped these locales.
    EXPECT_TRUE(AsciiCollation(TertiaryCollator(locale).get()).Usable()) << locale;
  }
}
