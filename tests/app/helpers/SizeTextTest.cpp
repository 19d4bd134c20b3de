/*
 * Runs ParseSizeText over a table of texts and compares both its verdict and the byte count. Units
 * step by 1024 and their letters may be upper or lower case, so "1.5k" gives 1536, while a blank
 * text is accepted as 0.
 */
#include "app/helpers/SizeText.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Case {
  const char16_t* text;
  std::optional<uint64_t> bytes;  // nullopt: refused
};

const Case kCases[] = {
    {u"4 GB", 4294967296ull},
    {u" 2 tb ", 2199023255552ull},
    {u"1.5k", 1536},
    {u"", 0},
    {u"   ", 0},
    {u"512", 512},
    {u"10 B", 10},
    {u"3Mb", 3145728},
    {u"0.5 kb", 512},
    {u"1.7 B", 1},
    {u"15999999 TB", 15999999ull << 40},
    {u"x", std::nullopt},
    {u"-1 GB", std::nullopt},
    {u"1e300 GB", std::nullopt},
    {u"1.2.3 GB", std::nullopt},
    {u". GB", std::nullopt},
    {u"4 GiB", std::nullopt},
    {u"16777216 TB", std::nullopt},  // 2^64
    {u"99999999999999999999999999 B", std::nullopt},
    {u"inf", std::nullopt},
    {u"nan", std::nullopt},
};

TEST(SizeTextTest, Table) {
  for (const Case& c : kCases) {
    // No row expects 77, so a refused parse that still writes its result is noticed.
    uint64_t bytes = 77;
    const bool ok = ParseSizeText(c.text, bytes);
    EXPECT_EQ(ok, c.bytes.has_value()) << "case " << (&c - kCases);
    if (!ok) {
      EXPECT_EQ(bytes, 77u) << "refused text changed the result, case " << (&c - kCases);
    } else {
      EXPECT_EQ(bytes, *c.bytes) << "case " << (&c - kCases);
    }
  }
}

}  // namespace
