/*
 * Pins the stored form of directory listings and the rules for reading them back. A
 * DirectoryEntrySet holds one child as 48-byte records, the long-name records first and the main
 * record last; BuildListing writes the children of an EntryMap one after another with a closing 0
 * byte, and ParseDirectory turns such bytes back into a map. The tests go from the bytes of single
 * records, through copies and round trips, to damaged, cut and randomly changed images, where a
 * refusal shows as false with error 550.
 */
#include "engine/tree/DirectoryRecords.h"
#include "engine/base/LastError.h"

#include <gtest/gtest.h>

#include <exception>
#include <random>
#include <string>
#include <vector>

namespace {

// The letters repeat every 26 units while a record holds 20, so neighbouring chunks of a name
// differ and a swapped or repeated chunk shows up.
std::u16string Units(size_t count, char16_t first = u'a') {
  std::u16string name;
  for (size_t i = 0; i < count; ++i) name.push_back(static_cast<char16_t>(first + i % 26));
  return name;
}

DirectoryEntrySet MakeEntry(const std::u16string& name, uint8_t attributes, uint32_t cluster, uint64_t size) {
  DirectoryEntrySet set;
  set.SetName(name);
  set.main.SetAttributes(attributes);
  set.main.SetFirstCluster(cluster);
  set.main.SetSize(size);
  // Three different times, so that a mix-up between the time fields cannot pass unnoticed.
  set.SetCreationTime(1700000000);
  set.SetLastAccessTime(1700000100);
  set.SetLastWriteTime(1700000200);
  return set;
}

EntryMap SampleListing() {
  EntryMap map;
  // The names need one, two or three long-name records (25 units take two, 45 take three), and the
  // last one is a surrogate pair.
  for (const std::u16string& name : {std::u16string(u"pelio_item_detail.deposit"), std::u16string(u"Photos"),
                                     std::u16string(u"a.jpg"), Units(45, u'A'), std::u16string(u"\U0001F600.png")}) {
    map.emplace(name, MakeEntry(name, name == u"Photos" ? kFolderAttribute : 0x20, 0x12345, name.size() * 1000));
  }
  return map;
}

}  // namespace

TEST(DirectoryRecords, LongNameRecordLayout) {
  struct Case { size_t length; size_t records; };
  // A name takes length / 20 + 1 records, since its terminating 0 needs a place too: 19 units fit
  // in one record, while 20 fill the first and push the terminator into a second.
  for (const Case c : {Case{19, 1}, Case{20, 2}, Case{25, 2}, Case{1259, 63}}) {
    const std::u16string name = Units(c.length);
    DirectoryEntrySet set;
    set.SetName(name);
    ASSERT_EQ(set.longNames.size(), c.records) << c.length;
    for (size_t r = 0; r < c.records; ++r) {
      const LongNameRecord& record = set.longNames[r];
      const size_t sequence = c.records - r;  // last chunk first
      EXPECT_EQ(record.bytes[0], 0x40 | sequence);
      EXPECT_EQ(record.bytes[1], 0x0F);
      EXPECT_EQ(record.bytes[46] | (record.bytes[47] << 8), kLongNameMarker);
      for (size_t j = 0; j < 20; ++j) {
        const size_t i = (sequence - 1) * 20 + j;
        // Units after the terminator are 0xFFFF only when the length is a multiple of 20. For 20
        // units the second record holds one 0 and nineteen 0xFFFF; for 25 units everything after
        // the name is 0.
        const char16_t expected = i < c.length ? name[i] : i == c.length ? 0 : c.length % 20 == 0 ? 0xFFFF : 0;
        ASSERT_EQ(record.Unit(j), expected) << c.length << " record " << r << " unit " << j;
      }
      // Two leading bytes and 20 two-byte units end at byte 42, which leaves these four before the
      // marker.
      for (size_t b = 42; b < 46; ++b) EXPECT_EQ(record.bytes[b], 0);
    }
    EXPECT_EQ(set.Name(), name);
    EXPECT_EQ(set.FlatSize(), (c.records + 1) * 48);
  }
  // The first record on disk of a 1259-unit name carries sequence 63.
  DirectoryEntrySet longest;
  longest.SetName(Units(1259));
  EXPECT_EQ(longest.longNames.front().bytes[0], 0x7F);
}

TEST(DirectoryRecords, CopiesAndMovesKeepEveryRecordWhateverTheNameLengths) {
  // One record is held in place and more on the heap: copies and moves between every pair of sizes, and over
  // themselves, give the same records as the set they came from.
  auto flat = [](const DirectoryEntrySet& set) {
    std::vector<uint8_t> bytes(set.FlatSize());
    set.Flatten(bytes.data());
    return bytes;
  };
  // These lengths take 1, 1, 2, 2, 3, 13 and 63 records, so the pairs cover growing, shrinking and
  // crossing between the in-place record and the heap.
  const std::vector<size_t> lengths{1, 19, 20, 39, 40, 259, 1259};
  for (const size_t from : lengths) {
    const DirectoryEntrySet source = MakeEntry(Units(from, u'A'), 0x20, 7, from);
    const std::vector<uint8_t> expected = flat(source);
    for (const size_t onto : lengths) {
      SCOPED_TRACE(std::to_string(from) + " onto " + std::to_string(onto));
      DirectoryEntrySet copied = MakeEntry(Units(onto), 0x20, 9, onto);
      copied = source;
      EXPECT_EQ(flat(copied), expected);
      EXPECT_EQ(copied.Name(), Units(from, u'A'));
      DirectoryEntrySet moved = MakeEntry(Units(onto), 0x20, 9, onto);
      DirectoryEntrySet temporary = source;
      moved = std::move(temporary);
      EXPECT_EQ(flat(moved), expected);
      DirectoryEntrySet constructed(std::move(moved));
      EXPECT_EQ(flat(constructed), expected);
      const DirectoryEntrySet& self = constructed;
      // Assigning a set to itself must not drop its records before they are copied.
      constructed = self;
      EXPECT_EQ(flat(constructed), expected);
      copied.SetName(Units(onto, u'a'));
      EXPECT_EQ(copied.Name(), Units(onto, u'a'));
      EXPECT_EQ(flat(source), expected);  // the copy shares nothing with its source
    }
  }
}

TEST(DirectoryRecords, NameLimitLeavesSetUnchanged) {
  DirectoryEntrySet set;
  set.SetName(u"kept");
  // 1260 units would need 64 records, but the bits below 0x40 in the first byte count only to 63.
  // The refusal must come before the old name is touched.
  EXPECT_THROW(set.SetName(Units(1260)), std::bad_exception);
  EXPECT_EQ(set.Name(), u"kept");
}

TEST(DirectoryRecords, MainRecordLayout) {
  DirectoryEntrySet set = MakeEntry(u"x", 0x21, 0x00030002, 0x0102030405060708ull);
  const auto& b = set.main.bytes;
  // The closing byte of a listing is 0 as well. Position tells them apart: a child begins with a
  // long-name record, so a 0 where a child would begin ends the listing.
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0x21);
  EXPECT_EQ(b[2], 0x08);
  EXPECT_EQ(b[9], 0x01);
  EXPECT_EQ(b[10] | (b[11] << 8), 1700000000 & 0xFFFF);
  // The cluster number is stored as two separate halves: 0x00030002 puts 2 at byte 34 and 3 at
  // byte 36.
  EXPECT_EQ(b[34], 0x02);  // low half first
  EXPECT_EQ(b[36], 0x03);
  EXPECT_EQ(b[46], 0x05);
  EXPECT_EQ(b[47], 0xFF);
  EXPECT_EQ(set.FirstCluster(), 0x00030002u);
  EXPECT_EQ(set.main.LastWriteTime(), 1700000200u);
  EXPECT_EQ(set.lastWrite, 1700000200u);
}

TEST(DirectoryRecords, ListingRoundTrip) {
  const EntryMap map = SampleListing();
  const std::vector<uint8_t> image = BuildListing(map);
  EXPECT_EQ(image.size(), ListingSize(map));
  EXPECT_EQ(image.back(), 0);
  // A chain is read whole: the listing is followed by the rest of its cluster.
  std::vector<uint8_t> chain(image);
  // The filler is not zero, so the parse succeeds only if it stops at the closing byte.
  chain.resize(16384, 0xEE);
  EntryMap parsed;
  // Starting from a non-zero error shows that a successful parse resets it.
  SetLastErrorId(1);
  ASSERT_TRUE(ParseDirectory(chain.data(), chain.size(), parsed));
  EXPECT_EQ(GetLastErrorId(), 0u);
  ASSERT_EQ(parsed.size(), map.size());
  for (const auto& [name, set] : map) {
    auto it = parsed.find(name);
    ASSERT_NE(it, parsed.end());
    // Keys compare without regard to case, so find alone would accept another spelling.
    EXPECT_EQ(it->first, name);
    EXPECT_EQ(it->second.Name(), name);
    EXPECT_EQ(it->second.main.bytes, set.main.bytes);
    EXPECT_EQ(it->second.creation, 1700000000u);
    EXPECT_EQ(it->second.lastAccess, 1700000100u);
  }
  EXPECT_EQ(BuildListing(parsed), image);

  const uint8_t empty[] = {0};
  // The map still holds the earlier children here, so a parse has to clear it first.
  EXPECT_TRUE(ParseDirectory(empty, 1, parsed));
  EXPECT_TRUE(parsed.empty());
}

TEST(DirectoryRecords, NewFolderListingHoldsItsDetailDeposit) {
  EntryMap map;
  map.emplace(u"pelio_item_detail.deposit", MakeEntry(u"pelio_item_detail.deposit", 0x22, 3, 0));
  // 25 units need two long-name records; with the main record that is 3 * 48 = 144 bytes, plus the
  // closing byte.
  EXPECT_EQ(BuildListing(map).size(), 145u);
}

TEST(DirectoryRecords, LaterDuplicateReplacesEarlier) {
  EntryMap first, second;
  first.emplace(u"b.jpg", MakeEntry(u"b.jpg", 0x20, 5, 1));
  second.emplace(u"B.JPG", MakeEntry(u"B.JPG", 0x20, 6, 2));
  std::vector<uint8_t> image = BuildListing(first);
  // Dropping the closing 0 lets the second listing continue the first.
  image.pop_back();
  const std::vector<uint8_t> tail = BuildListing(second);
  image.insert(image.end(), tail.begin(), tail.end());
  EntryMap parsed;
  ASSERT_TRUE(ParseDirectory(image.data(), image.size(), parsed));
  ASSERT_EQ(parsed.size(), 1u);
  // The key takes the later spelling too, which assigning to the existing map element would not
  // do.
  EXPECT_EQ(parsed.begin()->first, u"B.JPG");
  EXPECT_EQ(parsed.begin()->second.FirstCluster(), 6u);
}

TEST(DirectoryRecords, DamagedListingsAreRefused) {
  EntryMap one;
  one.emplace(u"a.jpg", MakeEntry(u"a.jpg", 0x20, 5, 1));
  const std::vector<uint8_t> valid = BuildListing(one);  // 96 bytes + terminator
  struct Case { const char* what; size_t offset; uint8_t value; };
  // Each case changes one byte. 0x45 announces five long-name records, which with a main record
  // would need 288 bytes where 97 exist; 0x41 at offset 96 starts a child with a single byte left.
  const Case cases[] = {
      {"long-name marker", 46, 0x00},
      {"main marker", 48 + 47, 0x00},
      {"stray byte where a child starts", 0, 0x01},
      {"long-name count past the end", 0, 0x45},
      {"terminator replaced by a child start", 96, 0x41},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = valid;
    image[c.offset] = c.value;
    // Starting with a child in the map shows that a refused parse empties it.
    EntryMap map = one;
    SetLastErrorId(0);
    EXPECT_FALSE(ParseDirectory(image.data(), image.size(), map)) << c.what;
    EXPECT_EQ(GetLastErrorId(), 550u) << c.what;
    EXPECT_TRUE(map.empty()) << c.what;
  }
  // A main record standing alone with bit 0x40 set has no name.
  std::vector<uint8_t> nameless(valid.begin() + 48, valid.end());
  nameless[0] = 0x40;
  EntryMap map;
  EXPECT_FALSE(ParseDirectory(nameless.data(), nameless.size(), map));
}

TEST(DirectoryRecords, TruncationsAndMutationsNeverOverRead) {
  const std::vector<uint8_t> valid = BuildListing(SampleListing());
  EntryMap map;
  for (size_t size = 0; size < valid.size(); ++size) {
    // Each prefix in its own allocation, so the sanitizer sees any read past it.
    std::vector<uint8_t> prefix(valid.begin(), valid.begin() + size);
    // Even a prefix that ends exactly after a whole child is refused, because the closing byte is
    // missing.
    EXPECT_FALSE(ParseDirectory(prefix.data(), prefix.size(), map)) << size;
    EXPECT_EQ(GetLastErrorId(), 550u);
  }
  // The fixed seed gives the same images on each run.
  std::mt19937 random(4);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> image = valid;
    // Changes one to four bytes. A change may hit a size or time and leave the listing readable,
    // so both outcomes are allowed.
    for (int k = 1 + round % 4; k > 0; --k) image[random() % image.size()] = static_cast<uint8_t>(random());
    const bool ok = ParseDirectory(image.data(), image.size(), map);
    EXPECT_EQ(GetLastErrorId(), ok ? 0u : 550u);
    if (ok) {
      // Whatever was accepted must fit in the bytes it came from; merged duplicates can only make
      // it smaller.
      EXPECT_LE(ListingSize(map), image.size());
    }
  }
}
