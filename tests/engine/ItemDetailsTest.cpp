#include "engine/details/ItemDetails.h"
#include "engine/details/SpareDetailLayout.h"
#include "engine/base/LastError.h"

#include <gtest/gtest.h>

#include <random>

namespace {

ItemDetailRecord Record(std::u16string_view name, size_t thumbnail, size_t icon) {
  ItemDetailRecord record;
  record.SetName(name);
  record.SetSize(0x1122334455667788ull);
  record.SetAttributes(0x20);
  record.SetCreationTime(1);
  record.SetLastWriteTime(2);
  record.SetLastAccessTime(3);
  record.SetTypeName(u"JPEG image");
  const std::vector<uint8_t> t(thumbnail, 0xA1), i(icon, 0xB2);
  record.SetThumbnail(t.data(), static_cast<uint32_t>(t.size()));
  record.SetIcon(i.data(), static_cast<uint32_t>(i.size()));
  return record;
}

ItemDetailCacheEntry Entry(std::initializer_list<ItemDetailRecord> records) {
  ItemDetailCacheEntry entry;
  entry.header.SetFormat(kThumbnailPng);
  for (const ItemDetailRecord& r : records) entry.records.emplace(ItemDetailKey(r.Name()), r);
  entry.header.SetCount(static_cast<uint32_t>(entry.records.size()));
  return entry;
}

// One to three bytes changed, every other round aimed at the header and the records' length and marker fields,
// where damage matters.
std::vector<uint8_t> Mutated(std::vector<uint8_t> image, int round, std::mt19937& random) {
  const size_t hot[] = {0, 1, 2, 3, 30, 31, 32 + 553, 32 + 556, 32 + 557, 32 + 560, 32 + 766, 800 + 553, 800 + 557};
  for (int k = 1 + round % 3; k > 0; --k) {
    const size_t at = round % 2 ? hot[random() % std::size(hot)] : random() % image.size();
    image[at] = static_cast<uint8_t>(random());
  }
  return image;
}

}  // namespace

TEST(ItemDetails, EmptyFolderIsItsHeader) {
  const std::vector<uint8_t> image = BuildFolderDetails(Entry({}));
  const std::vector<uint8_t> expected = {0, 0, 0, 0, 2, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0, 0x06, 0xFF};
  EXPECT_EQ(image, expected);
}

TEST(ItemDetails, RecordLayoutAndDepositSize) {
  const ItemDetailCacheEntry entry = Entry({Record(u"b", 10, 5), Record(u"A", 0, 7), Record(u"c", 0, 0)});
  const std::vector<uint8_t> image = BuildFolderDetails(entry);
  ASSERT_EQ(image.size(), 32u + 3 * 768 + 10 + 12);
  EXPECT_EQ(image[0], 3);
  // Records in the archive's name order whatever the insertion order.
  const uint8_t* first = &image[32];
  EXPECT_EQ(first[0], 'A');
  EXPECT_EQ(image[32 + 768], 'b');
  EXPECT_EQ(image[32 + 2 * 768], 'c');
  const uint8_t* b = &image[32 + 768];
  EXPECT_EQ(b[2], 0);  // terminated
  EXPECT_EQ(b[520], 0x88);
  EXPECT_EQ(b[527], 0x11);
  EXPECT_EQ(b[528], 0x20);
  EXPECT_EQ(b[529], 1);  // creation
  EXPECT_EQ(b[537], 2);  // last write before last access
  EXPECT_EQ(b[545], 3);
  EXPECT_EQ(b[553], 10);
  EXPECT_EQ(b[557], 5);
  EXPECT_EQ(b[561], 'J');
  EXPECT_EQ(b[766], 0x07);
  EXPECT_EQ(b[767], 0xFF);
  // Thumbnails of all records, then icons, in record order: A's icon (7) comes before b's (5).
  const size_t blobs = 32 + 3 * 768;
  EXPECT_EQ(image[blobs], 0xA1);
  EXPECT_EQ(image[blobs + 9], 0xA1);
  EXPECT_EQ(image[blobs + 10], 0xB2);

  ItemDetailCacheEntry parsed;
  ASSERT_TRUE(ParseFolderDetails(image.data(), image.size(), parsed));
  EXPECT_EQ(parsed.header.Count(), 3u);
  EXPECT_EQ(parsed.header.Format(), uint32_t{kThumbnailPng});
  ASSERT_EQ(parsed.records.size(), 3u);
  EXPECT_EQ(parsed.records.at(u"a").icon.size(), 7u);
  EXPECT_EQ(parsed.records.at(u"B").thumbnail.size(), 10u);
  EXPECT_EQ(parsed.records.at(u"B").TypeName(), u"JPEG image");
  EXPECT_EQ(BuildFolderDetails(parsed), image);

  // The worked example: thumbnails of 10 and 0 bytes, icons of 5 and 7.
  EXPECT_EQ(BuildFolderDetails(Entry({Record(u"x", 10, 5), Record(u"y", 0, 7)})).size(), 1590u);
}

TEST(ItemDetails, LongNamesAreCutAtCodePoints) {
  const std::u16string plain(300, u'n');
  ItemDetailRecord record;
  record.SetName(plain);
  EXPECT_EQ(record.Name(), plain.substr(0, 259));
  EXPECT_EQ(ItemDetailKey(plain), record.Name());
  // A surrogate pair across the cut is left out whole.
  std::u16string pair(258, u'p');
  pair += u"\U0001F600tail";
  record.SetName(pair);
  EXPECT_EQ(record.Name(), pair.substr(0, 258));
  EXPECT_EQ(ItemDetailKey(pair), pair.substr(0, 258));
  record.SetTypeName(std::u16string(100, u't'));
  EXPECT_EQ(record.TypeName().size(), 79u);
  EXPECT_EQ(record.Marker(), kItemDetailMarker);
}

TEST(ItemDetails, MapHelpers) {
  ItemDetailMap map = Entry({Record(u"a", 1, 1), Record(u"b", 0, 0), Record(u"c", 0, 0)}).records;
  EXPECT_TRUE(RemoveItemDetail(u"B", &map));
  EXPECT_FALSE(RemoveItemDetail(u"b", &map));
  EXPECT_TRUE(RemoveItemDetail(u"b", nullptr));
  const std::u16string keep = u"A";
  FreeItemDetails(map, &keep);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->second.thumbnail.size(), 1u);
  FreeItemDetails(map);
  EXPECT_TRUE(map.empty());
}

TEST(ItemDetails, DamagedDepositsAreRefused) {
  const std::vector<uint8_t> valid = BuildFolderDetails(Entry({Record(u"a", 4, 2)}));
  struct Case { const char* what; size_t offset; uint8_t value; };
  const Case cases[] = {
      {"header marker", 31, 0},
      {"record marker", 32 + 766, 0},
      {"count past the end", 0, 2},
      {"huge count", 3, 0xFF},
      {"thumbnail past the end", 32 + 553, 5},
      {"icon length overflowing 32 bits", 32 + 560, 0xFF},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = valid;
    image[c.offset] = c.value;
    ItemDetailCacheEntry out = Entry({Record(u"old", 0, 0)});
    EXPECT_FALSE(ParseFolderDetails(image.data(), image.size(), out)) << c.what;
    EXPECT_EQ(GetLastErrorId(), 551u) << c.what;
    EXPECT_TRUE(out.records.empty()) << c.what;
  }
}

TEST(ItemDetails, TruncationsAndMutationsNeverOverRead) {
  const std::vector<uint8_t> valid =
      BuildFolderDetails(Entry({Record(u"a", 40, 9), Record(u"b", 0, 3), Record(u"c", 17, 0)}));
  ItemDetailCacheEntry out;
  for (size_t size = 0; size < valid.size(); ++size) {
    std::vector<uint8_t> prefix(valid.begin(), valid.begin() + size);
    EXPECT_FALSE(ParseFolderDetails(prefix.data(), prefix.size(), out)) << size;
    EXPECT_EQ(GetLastErrorId(), 551u);
  }
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const std::vector<uint8_t> image = Mutated(valid, round, random);
    const bool ok = ParseFolderDetails(image.data(), image.size(), out);
    EXPECT_EQ(GetLastErrorId(), ok ? 0u : 551u);
    if (ok) {
      EXPECT_LE(FolderDetailsSize(out), image.size());
    }
  }
}

namespace {

// The packed table holds the records of `records`, in their order, and finds each by its name in any case.
void ExpectPackedMatches(const ItemDetailCacheEntry& packed, const ItemDetailMap& records, const std::string& what) {
  EXPECT_EQ(packed.header.Count(), records.size()) << what;
  const ItemDetailMap unpacked = UnpackedRecords(packed.table);
  ASSERT_EQ(unpacked.size(), records.size()) << what;
  auto expected = records.begin();
  for (const auto& [key, record] : unpacked) {
    EXPECT_EQ(key, expected->first) << what;
    EXPECT_EQ(record.image, expected->second.image) << what;
    EXPECT_EQ(record.thumbnailAt, expected->second.thumbnailAt) << what;
    EXPECT_EQ(record.iconAt, expected->second.iconAt) << what;
    ++expected;
  }
  size_t position = 0;
  for (const auto& [key, record] : records) {
    EXPECT_EQ(packed.table.Find(key), position) << what;
    std::u16string other = key;
    for (char16_t& c : other) c = c >= u'a' && c <= u'z' ? c - 32 : c >= u'A' && c <= u'Z' ? c + 32 : c;
    EXPECT_EQ(packed.table.Find(other), position) << what;
    ++position;
  }
  EXPECT_EQ(packed.table.Find(u"\u00ff absent"), PackedDetailTable::npos) << what;
}

// Parses `image` both ways, the records-only parse told how many bytes follow the records, and checks that they
// agree: the same verdict, the same records, and every located picture equal to the one copied.
void ExpectOutlineAgrees(const std::vector<uint8_t>& image, const std::string& what) {
  ItemDetailCacheEntry full, outline;
  const bool ok = ParseFolderDetails(image.data(), image.size(), full);
  uint64_t recordsEnd = image.size();
  if (image.size() >= kFolderDetailHeaderSize) {
    const uint64_t count = ReadLe32(image.data());
    recordsEnd = std::min<uint64_t>(image.size(), kFolderDetailHeaderSize + count * kItemDetailRecordSize);
  }
  EXPECT_EQ(ParseFolderDetailRecords(image.data(), recordsEnd, image.size() - recordsEnd, outline), ok) << what;
  // Fed one record at a time, as a large folder's table is read, the parse ends the same.
  // So is the packed table the cache keeps.
  ItemDetailCacheEntry pieces, packed;
  FolderDetailRecordParser parser(pieces), packedParser(packed, true);
  bool piecesOk = image.size() >= kFolderDetailHeaderSize && parser.Begin(image.data());
  bool packedOk = image.size() >= kFolderDetailHeaderSize && packedParser.Begin(image.data());
  for (uint64_t at = kFolderDetailHeaderSize; at + kItemDetailRecordSize <= recordsEnd; at += kItemDetailRecordSize) {
    piecesOk = piecesOk && parser.Add(image.data() + at, 1);
    packedOk = packedOk && packedParser.Add(image.data() + at, 1);
  }
  // A table cut short is the reader's to refuse: it reads what the header counts.
  const bool whole =
      recordsEnd == kFolderDetailHeaderSize + uint64_t{ReadLe32(image.data())} * kItemDetailRecordSize;
  piecesOk = piecesOk && whole && parser.Finish(image.size() - recordsEnd);
  packedOk = packedOk && whole && packedParser.Finish(image.size() - recordsEnd);
  EXPECT_EQ(piecesOk, ok) << what;
  EXPECT_EQ(packedOk, ok) << what;
  EXPECT_TRUE(packed.records.empty()) << what;
  if (!ok) {
    EXPECT_TRUE(packed.table.Empty()) << what;
    return;
  }
  ExpectPackedMatches(packed, pieces.records, what);
  ASSERT_EQ(pieces.records.size(), outline.records.size()) << what;
  for (const auto& [key, record] : outline.records) {
    const ItemDetailRecord& piece = pieces.records.at(key);
    EXPECT_EQ(piece.image, record.image) << what;
    EXPECT_EQ(piece.thumbnailAt, record.thumbnailAt) << what;
    EXPECT_EQ(piece.iconAt, record.iconAt) << what;
  }
  EXPECT_TRUE(outline.picturesOnDisk) << what;
  ASSERT_EQ(outline.records.size(), full.records.size()) << what;
  for (const auto& [key, record] : full.records) {
    const ItemDetailRecord& located = outline.records.at(key);
    EXPECT_EQ(located.image, record.image) << what;
    EXPECT_TRUE(located.thumbnail.empty() && located.icon.empty()) << what;
    ASSERT_LE(located.thumbnailAt + record.thumbnail.size(), image.size()) << what;
    ASSERT_LE(located.iconAt + record.icon.size(), image.size()) << what;
    EXPECT_TRUE(std::equal(record.thumbnail.begin(), record.thumbnail.end(), image.begin() + located.thumbnailAt))
        << what;
    EXPECT_TRUE(std::equal(record.icon.begin(), record.icon.end(), image.begin() + located.iconAt)) << what;
  }
}

}  // namespace

TEST(ItemDetails, RecordsAloneLocateEveryPicture) {
  ExpectOutlineAgrees(BuildFolderDetails(Entry({})), "empty");
  std::vector<uint8_t> image =
      BuildFolderDetails(Entry({Record(u"a", 40, 9), Record(u"b", 0, 3), Record(u"c", 17, 0), Record(u"d", 0, 0)}));
  ExpectOutlineAgrees(image, "four records");
  // The third record renamed "a": it replaces the first, whose pictures still take their place in the image.
  std::vector<uint8_t> duplicate = image;
  duplicate[32 + 2 * kItemDetailRecordSize] = 'a';
  ExpectOutlineAgrees(duplicate, "a later duplicate");
  // Each picture's last byte marked, so a located span that is off by any amount shows.
  for (size_t at : {32 + 4 * kItemDetailRecordSize + 39, image.size() - 1}) {
    std::vector<uint8_t> marked = image;
    marked[at] = 0x77;
    ExpectOutlineAgrees(marked, "marked byte " + std::to_string(at));
  }
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> mutated = Mutated(image, round, random);
    if (round % 5 == 0) mutated.resize(random() % mutated.size());
    ExpectOutlineAgrees(mutated, "round " + std::to_string(round));
  }
}

namespace {

// A deposit image of `records` in the order given (not the map's), each with its pictures.
std::vector<uint8_t> ImageInOrder(const std::vector<ItemDetailRecord>& records) {
  FolderDetailHeader header;
  header.SetFormat(kThumbnailPng);
  header.SetCount(static_cast<uint32_t>(records.size()));
  std::vector<uint8_t> image(header.bytes.begin(), header.bytes.end());
  for (const ItemDetailRecord& r : records) image.insert(image.end(), r.image.begin(), r.image.end());
  for (const ItemDetailRecord& r : records) image.insert(image.end(), r.thumbnail.begin(), r.thumbnail.end());
  for (const ItemDetailRecord& r : records) image.insert(image.end(), r.icon.begin(), r.icon.end());
  return image;
}

ItemDetailRecord WithByte(ItemDetailRecord record, size_t at, uint8_t value) {
  record.image[at] = value;
  return record;
}

}  // namespace

// Tables no deposit written here holds, read as they are: every record given back byte for byte and found by
// name, the last of a name standing.
TEST(ItemDetails, PackedTableKeepsWhatTheDepositHolds) {
  ItemDetailRecord fullType = Record(u"t", 3, 0);
  fullType.SetTypeName(std::u16string(79, u'T'));
  ItemDetailRecord fullName = Record(u"", 0, 2);
  for (size_t i = 0; i < kDetailNameUnits; ++i) fullName.image[2 * i] = 'n';
  struct Case {
    const char* what;
    std::vector<ItemDetailRecord> records;
  };
  const Case cases[] = {
      {"out of order", {Record(u"c", 5, 1), Record(u"a", 0, 2), Record(u"b", 7, 0)}},
      {"a later record of a name in another case",
       {Record(u"Photo", 4, 1), Record(u"b", 2, 0), Record(u"PHOTO", 6, 3), Record(u"photo", 1, 0)}},
      {"bytes past the name's terminator", {WithByte(Record(u"a", 2, 2), 8, 'x'), Record(u"b", 1, 1)}},
      {"bytes past the type name's terminator and in the tail",
       {WithByte(WithByte(Record(u"a", 1, 0), 561 + 150, 9), 740, 0x5A)}},
      {"a name unit with its high byte set", {WithByte(Record(u"ab", 1, 1), 5, 0x01), Record(u"ac", 0, 0)}},
      {"a name and a type name filling their fields", {fullName, fullType}},
  };
  for (const Case& c : cases) ExpectOutlineAgrees(ImageInOrder(c.records), c.what);
}

// The check takes an earlier record for a stand-in only when it copies the last record of its name but for the
// picture lengths; any other record of a repeated name is counted as a record.
TEST(ItemDetails, StandInsAreCopiesOfTheLastRecordOfTheirName) {
  ItemDetailRecord last, other, changed;
  last.SetName(u"Last.jpg");
  last.SetSize(1234);
  other.SetName(u"other.jpg");
  changed = last;
  changed.SetSize(99);
  const auto standIn = StandInImage(last, {500, 7});
  struct Case {
    const char* what;
    std::vector<const uint8_t*> records;
    uint64_t standIns;
  };
  const Case cases[] = {
      {"a stand-in before its record", {standIn.data(), other.image.data(), last.image.data()}, 1},
      {"two stand-ins", {standIn.data(), standIn.data(), last.image.data()}, 2},
      {"a copy after it, which the reader takes", {last.image.data(), standIn.data()}, 1},
      {"another record of the name", {changed.image.data(), last.image.data()}, 0},
      {"no repeated name", {other.image.data(), last.image.data()}, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    for (const uint8_t* image : c.records) bytes.insert(bytes.end(), image, image + kItemDetailRecordSize);
    EXPECT_EQ(CountStandIns(bytes.data(), c.records.size()), c.standIns) << c.what;
  }
  EXPECT_TRUE(IsStandInFor(standIn.data(), last.image.data()));
  EXPECT_EQ(SlotLengthsOf(last), (DetailSlotLengths{0, 0}));
}
