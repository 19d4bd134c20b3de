/*
 * Checks how item details travel between the records held in memory and the detail deposit of each
 * folder. A change lands in the detail cache, WriteBackAllFolderDetails passes it to the volume's
 * cluster cache, and FlushCache commits it to the disk. Tests that want a true read from disk run
 * these two steps and then DropFolderDetailCache, in that order, since dropping first would
 * discard the changes. Other tests write raw bytes over the deposit's chain to see which images
 * the readers accept or refuse.
 */
#include "engine/volume/FileChanges.h"
#include "engine/base/LastError.h"

#include "FileSystemFixture.h"

#include <tuple>

namespace {

class ItemDetailIoTest : public FileSystemFixture {
 protected:
  // The base set-up has to run first, because the detail deposit is created in the file system it
  // prepares. The header is marked as PNG so that a later reload has a known format to bring back.
  void SetUp() override {
    FileSystemFixture::SetUp();
    rootDetails = fs.CreateDetailDeposit(u"\\");
    ASSERT_GE(rootDetails, 3u);
    ItemDetailCacheEntry empty;
    empty.header.SetFormat(kThumbnailPng);
    ASSERT_TRUE(fs.SetFolderDetailHeader(u"\\", empty));
  }
  // The returned info points into the fixture's two vectors, so it holds good only until the next
  // call, which assigns them anew. Pass it on before asking for another.
  DepositInfo Info(uint64_t size, size_t thumbnail, size_t icon) {
    thumbnailBytes.assign(thumbnail, 0x5A);
    iconBytes.assign(icon, 0xA5);
    DepositInfo info;
    info.size = size;
    info.attributes = 0x20;
    info.lastWrite = 1700000000;
    info.typeName = u"PNG image";
    info.thumbnail = thumbnailBytes.data();
    info.thumbnailLength = static_cast<uint32_t>(thumbnail);
    info.icon = iconBytes.data();
    info.iconLength = static_cast<uint32_t>(icon);
    return info;
  }
  uint32_t rootDetails = 0;
  std::vector<uint8_t> thumbnailBytes, iconBytes;
};

}  // namespace

TEST_F(ItemDetailIoTest, NewFolderDepositIsItsHeader) {
  EXPECT_TRUE(DepositNodeExists(fs.root.get(), u"\\pelio_item_detail.deposit"));
  EXPECT_EQ(FolderDetailCluster(fs.root.get(), u"\\"), rootDetails);
  // A folder has one detail deposit at most: a second request gives cluster 0 and an error id, and
  // the first deposit stays.
  EXPECT_EQ(fs.CreateDetailDeposit(u"\\"), 0u);
  EXPECT_EQ(GetLastErrorId(), kIdsDepositAlreadyExists);
  const std::vector<uint8_t> bytes = ChainBytes(rootDetails);
  const std::vector<uint8_t> header = {0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
  // Bytes 30 and 31 are markers that close the header. From byte 32 on the new chain must be zero,
  // so nothing can be taken for a record.
  EXPECT_EQ(bytes[30], 0x06);
  EXPECT_EQ(bytes[31], 0xFF);
  EXPECT_TRUE(std::all_of(bytes.begin() + 32, bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(ItemDetailIoTest, RecordsReachTheDepositAndReadBack) {
  ASSERT_TRUE(fs.SetItemDetail(u"\\a.png", Info(123, 20000, 10)));  // the chain must grow past one cluster
  ASSERT_TRUE(fs.SetItemDetail(u"\\B.png", Info(7, 0, 3)));
  // Reported as success although nothing is stored, which is why the reread below finds two
  // records and not three.
  EXPECT_TRUE(fs.SetItemDetail(u"\\pelio_item_detail.deposit", Info(1, 0, 0)));  // never gets a record
  std::unique_ptr<ItemDetailRecord> a = fs.GetItemDetail(u"\\A.PNG");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Size(), 123u);
  EXPECT_EQ(a->thumbnail.size(), 20000u);
  EXPECT_EQ(a->LastWriteTime(), 1700000000u);
  EXPECT_EQ(fs.GetItemDetail(u"\\"), nullptr);
  EXPECT_EQ(fs.GetItemDetail(u"\\missing.png"), nullptr);

  ASSERT_TRUE(fs.WriteBackAllFolderDetails());
  ItemDetailCacheEntry reread;
  // Set to another format on purpose, so that the PNG seen after the reload can only have come
  // from the header.
  fs.thumbnailFormat = kThumbnailJpeg;
  ASSERT_TRUE(fs.ReloadFolderDetails(u"\\", reread));
  EXPECT_EQ(fs.thumbnailFormat, kThumbnailPng);  // taken from the header read
  ASSERT_EQ(reread.records.size(), 2u);
  EXPECT_EQ(reread.header.Count(), 2u);
  // The map finds names in any case: B.png answers to b.png.
  EXPECT_EQ(reread.records.at(u"a.png").thumbnail, std::vector<uint8_t>(20000, 0x5A));
  EXPECT_EQ(reread.records.at(u"b.png").icon, std::vector<uint8_t>(3, 0xA5));
  ClusterRuns runs;
  // The chain started out with room for little more than the header, and the thumbnail of 20000
  // bytes made it grow to two clusters.
  EXPECT_EQ(fs.volume->ChainToRuns(rootDetails, runs), 2u * kClusterSize);

  EXPECT_TRUE(fs.DeleteItemDetail(u"\\a.png"));
  // The record is already gone, so a second delete reports failure. The detail deposit itself
  // reports success, as it does when set.
  EXPECT_FALSE(fs.DeleteItemDetail(u"\\a.png"));
  EXPECT_TRUE(fs.DeleteItemDetail(u"\\pelio_item_detail.deposit"));
  ItemDetailMap map;
  ASSERT_TRUE(fs.GetFolderDetails(u"\\", map));
  EXPECT_EQ(map.size(), 1u);
  EXPECT_FALSE(fs.GetFolderDetails(u"\\missing", map));
  EXPECT_EQ(map.size(), 1u);  // untouched
}

TEST_F(ItemDetailIoTest, LongNamesFindTheirRecords) {
  const std::u16string longName(300, u'L');
  // The node has to be in the tree, because the record keeps just the first 259 units of the name
  // and the full 300 come from the folder's child.
  ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\" + longName, NewEntry(longName, false), 1));
  ASSERT_TRUE(fs.SetItemDetail(u"\\" + longName, Info(5, 0, 0)));
  ASSERT_NE(fs.GetItemDetail(u"\\" + longName), nullptr);
  ItemDetailMap map;
  ASSERT_TRUE(fs.GetFolderDetails(std::nullopt, map));  // the current folder, the root
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, longName);
  EXPECT_EQ(map.begin()->second.Name(), longName.substr(0, 259));
  // Once the cache is dropped, the details come back from the deposit with the cut name, which
  // must still be matched to the child.
  ASSERT_TRUE(fs.WriteBackAllFolderDetails());
  fs.DropFolderDetailCache();
  ASSERT_NE(fs.GetItemDetail(u"\\" + longName), nullptr);
}

TEST_F(ItemDetailIoTest, DamagedDepositsAreRefused) {
  ClusterRuns runs;
  fs.volume->ChainToRuns(rootDetails, runs);
  // Overwrites the start of the chain, then drops the cached entry, or the next read would be
  // answered from memory without seeing the new bytes.
  auto store = [&](std::vector<uint8_t> bytes) {
    ASSERT_TRUE(fs.volume->WriteRuns(bytes.data(), bytes.size(), runs));
    fs.DropFolderDetailCache();
  };
  ItemDetailCacheEntry out;
  std::vector<uint8_t> image = ChainBytes(rootDetails);
  image[0] = image[1] = image[2] = image[3] = 0xFF;  // four billion records claimed
  store(image);
  // Both readers must turn the count down before trusting it, with the same error id.
  for (bool strict : {true, false}) {
    EXPECT_FALSE(strict ? fs.ReadFolderDetailsStrict(rootDetails, out) : fs.ReadFolderDetails(rootDetails, out));
    EXPECT_EQ(GetLastErrorId(), kIdsInvalidThumb);
  }
  // A change is made on top of the records already there, so it fails when they cannot be read.
  EXPECT_FALSE(fs.SetItemDetail(u"\\x.png", Info(1, 0, 0)));
  EXPECT_EQ(fs.GetItemDetail(u"\\x.png"), nullptr);
  // An image of zeros claims no records, yet it is refused because the header's marker bytes are
  // absent.
  store(std::vector<uint8_t>(kClusterSize, 0));
  EXPECT_FALSE(fs.ReadFolderDetails(rootDetails, out));
  EXPECT_EQ(GetLastErrorId(), kIdsInvalidThumb);
}

// Without an open archive the tree still works and details live in the cache alone. A folder needs
// a detail deposit in the tree before its details can be asked for, but nothing is read from that
// deposit's cluster.
TEST(ItemDetailClosed, NoArchiveReadsEmpty) {
  ArchiveFileSystem fs;
  EXPECT_FALSE(fs.IsOpen());
  EXPECT_EQ(fs.GetItemDetail(u"\\a.jpg"), nullptr);
  EXPECT_EQ(fs.CreateDetailDeposit(u"\\"), 0u);
  ItemDetailCacheEntry entry;
  EXPECT_FALSE(fs.GetFolderDetails(u"\\", entry));  // the root has no detail deposit in an empty tree
  DirectoryEntrySet details;
  details.SetName(kItemDetailDepositName);
  // Any cluster number other than 0 would do here, since there is no volume to read it from.
  details.main.SetFirstCluster(77);
  ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\pelio_item_detail.deposit", details, 1));
  ASSERT_TRUE(fs.GetFolderDetails(u"\\", entry));
  EXPECT_TRUE(entry.records.empty());
  DepositInfo info;
  ASSERT_TRUE(fs.SetItemDetail(u"a.jpg", info));  // relative: below the current folder
  EXPECT_NE(fs.GetItemDetail(u"\\a.jpg"), nullptr);
  EXPECT_EQ(fs.SplitEntryPath(u"x\\y.jpg\\"), (std::pair<std::u16string, std::u16string>{u"\\x\\", u"y.jpg"}));
}

TEST_F(ItemDetailIoTest, ReadsPassTheClusterCache) {
  ASSERT_TRUE(fs.SetItemDetail(u"\\a.png", Info(123, 40000, 10)));  // three clusters of details
  ASSERT_TRUE(fs.WriteBackAllFolderDetails());
  ASSERT_GT(fs.volume->CachedClusterCount(), 0u);
  // Written back but not yet committed: a read after the detail cache lost it finds the cached clusters.
  fs.DropFolderDetailCache();
  // The disk does not have the new clusters yet, so a read that went past the cluster cache would
  // miss the thumbnail.
  std::unique_ptr<ItemDetailRecord> a = fs.GetItemDetail(u"\\a.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->thumbnail, std::vector<uint8_t>(40000, 0x5A));

  // After the flush the cluster cache is empty, so the count of 0 checked further down shows that
  // the listing and the copy put nothing into it.
  ASSERT_TRUE(fs.volume->FlushCache());
  ASSERT_EQ(fs.volume->CachedClusterCount(), 0u);
  fs.DropFolderDetailCache();
  std::vector<ItemDetailSummary> rows;
  ASSERT_TRUE(fs.GetFolderSummaries(u"\\", rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].thumbnailLength, 40000u);
  ItemDetailMap copy;
  ASSERT_TRUE(fs.GetFolderDetails(u"\\", copy));
  EXPECT_EQ(copy.at(u"a.png").thumbnail, std::vector<uint8_t>(40000, 0x5A));
  EXPECT_EQ(fs.volume->CachedClusterCount(), 0u);  // whole folders' details are never deciphered into the cache
  std::vector<uint8_t> picture;
  // The flag chooses the picture: false asks for the thumbnail, true for the icon.
  ASSERT_TRUE(fs.GetItemPicture(u"\\a.png", false, picture));
  EXPECT_EQ(picture, std::vector<uint8_t>(40000, 0x5A));
}

TEST_F(ItemDetailIoTest, PicturesStayOnDiskUntilAChangeNeedsThem) {
  struct Item { const char16_t* name; size_t thumbnail, icon; uint8_t fill; };
  // The items cover both pictures, an icon alone, a thumbnail alone and neither. Each has its own
  // fill value, so a picture read from a wrong offset shows up as another item's bytes.
  const Item items[] = {{u"a.png", 30000, 40, 1}, {u"b.png", 0, 7, 2}, {u"c.png", 900, 0, 3}, {u"d.png", 0, 0, 4}};
  for (const Item& item : items) {
    DepositInfo info = Info(item.fill, item.thumbnail, item.icon);
    // Refills the vectors in place after Info has sized them. Their length does not change, so the
    // pointers already held in info stay good. Icons get the fill plus 0x80: item 1 has thumbnail
    // bytes 0x01 and icon bytes 0x81.
    std::fill(thumbnailBytes.begin(), thumbnailBytes.end(), item.fill);
    std::fill(iconBytes.begin(), iconBytes.end(), uint8_t(item.fill + 0x80));
    ASSERT_TRUE(fs.SetItemDetail(std::u16string(u"\\") + item.name, info));
  }
  // Reads every picture in two ways, singly and as part of the whole record, and expects the same
  // bytes from both. An item without a picture must give an empty vector, not a failure.
  auto expectPictures = [&](const char* when) {
    for (const Item& item : items) {
      const std::u16string path = std::u16string(u"\\") + item.name;
      std::vector<uint8_t> thumbnail, icon;
      ASSERT_TRUE(fs.GetItemPicture(path, false, thumbnail)) << when;
      ASSERT_TRUE(fs.GetItemPicture(path, true, icon)) << when;
      EXPECT_EQ(thumbnail, std::vector<uint8_t>(item.thumbnail, item.fill)) << when;
      EXPECT_EQ(icon, std::vector<uint8_t>(item.icon, uint8_t(item.fill + 0x80))) << when;
      std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(path);
      ASSERT_NE(record, nullptr) << when;
      EXPECT_EQ(record->thumbnail, thumbnail) << when;
      EXPECT_EQ(record->icon, icon) << when;
    }
  };
  auto reloadFromDisk = [&] {
    // The order matters: write back, flush, then drop. Dropping the cache first would lose the
    // changes.
    ASSERT_TRUE(fs.WriteBackAllFolderDetails());
    ASSERT_TRUE(fs.volume->FlushCache());
    fs.DropFolderDetailCache();
  };
  reloadFromDisk();
  std::vector<ItemDetailSummary> rows;
  // Listing needs the lengths but not the pictures, so it loads the folder and leaves the pictures
  // in the deposit. The rows come in name order, which makes rows[0] a.png and rows[1] b.png.
  ASSERT_TRUE(fs.GetFolderSummaries(u"\\", rows));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].thumbnailLength, 30000u);
  EXPECT_EQ(rows[1].iconLength, 7u);
  const ItemDetailCacheEntry* cached = fs.detailCache.Peek(rootDetails);
  ASSERT_NE(cached, nullptr);
  EXPECT_TRUE(cached->picturesOnDisk);
  // The records in the cache hold no picture bytes at this stage, though the rows above report
  // their lengths.
  for (const auto& [key, record] : cached->records) EXPECT_TRUE(record.thumbnail.empty() && record.icon.empty());
  expectPictures("read from disk");
  ItemDetailMap copy;
  ASSERT_TRUE(fs.GetFolderDetails(u"\\", copy));
  EXPECT_EQ(copy.at(u"a.png").thumbnail, std::vector<uint8_t>(30000, 1));
  EXPECT_TRUE(fs.detailCache.Peek(rootDetails)->picturesOnDisk);  // the copy had them, not the cache

  // A change rewrites the deposit: the pictures of the records it leaves alone must come along.
  ASSERT_TRUE(fs.SetItemDetail(u"\\e.png", Info(5, 0, 0)));
  // The flag is cleared because the change brought the pictures into the cache, where the coming
  // write-back needs them.
  EXPECT_FALSE(fs.detailCache.Peek(rootDetails)->picturesOnDisk);
  reloadFromDisk();
  expectPictures("after an added record");
  ASSERT_TRUE(fs.GetFolderSummaries(u"\\", rows));
  // Removing a record rewrites the deposit as well, so the pictures of the four that stay must be
  // brought in here too.
  ASSERT_TRUE(fs.DeleteItemDetail(u"\\e.png"));
  reloadFromDisk();
  expectPictures("after a removed record");
  ItemDetailCacheEntry reread;
  ASSERT_TRUE(fs.ReloadFolderDetails(u"\\", reread));
  EXPECT_EQ(reread.records.size(), 4u);
  EXPECT_EQ(reread.records.at(u"c.png").thumbnail, std::vector<uint8_t>(900, 3));
}

// Making a folder costs no write-back of the other folders' details: they stay cached, changed, until a flush.
TEST_F(ItemDetailIoTest, ANewFolderLeavesOtherFoldersDetailsCached) {
  ASSERT_TRUE(fs.SetItemDetail(u"\\a.png", Info(1, 10, 2)));
  // Covers a folder in the root, one nested below it and another in the root, with the root's
  // changed entry checked after each.
  for (const char16_t* folder : {u"\\x\\", u"\\x\\y\\", u"\\z\\"}) {
    ASSERT_TRUE(fs.CreateFolder(folder));
    const ItemDetailCacheEntry* root = fs.detailCache.Peek(rootDetails);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->modified);
    ItemDetailMap details;
    // The new folder has details of its own at once, and they hold no records.
    ASSERT_TRUE(fs.GetFolderDetails(std::u16string_view(folder), details));
    EXPECT_TRUE(details.empty());
  }
  // The change that waited through three new folders must still reach the deposit.
  ASSERT_TRUE(fs.WriteBackAllFolderDetails());
  fs.DropFolderDetailCache();
  std::unique_ptr<ItemDetailRecord> a = fs.GetItemDetail(u"\\a.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->thumbnail, std::vector<uint8_t>(10, 0x5A));
}

// Records restored one by one go through the detail cache: no commit per record, and after the flush every
// updated record and every neighbour's pictures read back from the disk.
TEST_F(ItemDetailIoTest, UpdatedDetailsWaitForTheFlush) {
  // Gives \f0.png to \f29.png; substr(1) below takes off the backslash to get the bare name.
  auto path = [](int i) { return u"\\f" + Utf8ToUtf16(std::to_string(i)) + u".png"; };
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(AddDepositNode(fs.root.get(), path(i), NewEntry(path(i).substr(1), false), 1));
    // Thumbnail lengths differ from record to record, 107 bytes for number 7, so bytes taken from
    // a neighbour would be noticed.
    ASSERT_TRUE(fs.SetItemDetail(path(i), Info(i, 100 + i, 10)));
  }
  ASSERT_TRUE(fs.WriteBackAllFolderDetails());
  ASSERT_TRUE(fs.volume->FlushCache());
  fs.DropFolderDetailCache();
  // Taken after the flush, so that only file changes made by the updates themselves could raise
  // the count.
  const uint64_t before = file_changes::Count();
  const std::vector<uint8_t> thumbnail(700, 0x77), icon(20, 0x33);
  // Updates 10 of the 30 records, each with untouched neighbours whose pictures have to be carried
  // along when the deposit is rewritten.
  for (int i = 0; i < 30; i += 3) {
    ASSERT_TRUE(fs.UpdateDepositDetails(path(i), u"restored", icon.data(), 20, thumbnail.data(), 700)) << i;
  }
  EXPECT_EQ(file_changes::Count(), before);
  ASSERT_TRUE(fs.WriteBackAllFolderDetails());
  ASSERT_TRUE(fs.volume->FlushCache());
  fs.DropFolderDetailCache();
  for (int i = 0; i < 30; ++i) {
    std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(path(i));
    ASSERT_NE(record, nullptr) << i;
    // Number 3 must show the new type name and 700 bytes of 0x77, number 4 its old name and 104
    // bytes of 0x5A.
    const bool restored = i % 3 == 0;
    EXPECT_EQ(record->TypeName(), restored ? u"restored" : u"PNG image") << i;
    EXPECT_EQ(record->thumbnail, restored ? thumbnail : std::vector<uint8_t>(100 + i, 0x5A)) << i;
    EXPECT_EQ(record->icon, restored ? icon : std::vector<uint8_t>(10, 0xA5)) << i;
  }
}

// The visited views, the listing's strings and the unpacked records agree, whether the folder's details are still
// packed as read or already held as records after a change.
TEST_F(ItemDetailIoTest, VisitedRowsMatchTheListingAndTheRecords) {
  using Row = std::tuple<std::u16string, std::u16string, uint64_t, uint64_t, uint64_t, uint64_t, uint8_t, uint32_t,
                         uint32_t>;
  // Cut at 259 units would split the emoji: its key keeps 258.
  const std::u16string longName = std::u16string(258, u'L') + u"\U0001F600.png";
  // These nodes make the edge cases: a long name whose record must be matched to its child, a
  // deposit without a record, and a folder without a detail deposit.
  ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\" + longName, NewEntry(longName, false), 1));
  ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\plain.bin", NewEntry(u"plain.bin", false), 1));  // no details
  ASSERT_TRUE(AddFolderNode(fs.root.get(), u"\\bare", NewEntry(u"bare", true)));  // no detail deposit
  ASSERT_TRUE(fs.CreateFolder(u"\\sub\\"));
  ASSERT_TRUE(fs.CreateFolder(u"\\sub\\deeper\\"));
  ASSERT_TRUE(fs.CreateFolder(u"\\empty\\"));
  struct Item { std::u16string path; uint64_t size; size_t thumbnail, icon; std::u16string typeName; };
  // Seven records go into the root, but über.png replaces Über.png since case is ignored beyond
  // ASCII too, so six rows remain. The folder sub gets two.
  const Item items[] = {
      {u"\\a.png", 1, 300, 4, u"PNG image"},        {u"\\Ärger.png", 2, 0, 9, u"Bild (ä)"},
      {u"\\日本.jpg", 3, 17, 0, u"JPEG 画像"},         {u"\\Über.png", 4, 0, 0, u""},
      {u"\\über.png", 5, 8, 8, u"replaces Über"},   {u"\\\U0001F600.gif", 6, 1, 1, u"GIF \U0001F600"},
      {u"\\" + longName, 7, 0, 2, u"long"},         {u"\\sub\\x.jpg", 8, 5, 0, std::u16string(79, u't')},
      {u"\\sub\\Y.JPG", 9, 0, 0, u"y"},
  };
  for (const Item& item : items) {
    DepositInfo info = Info(item.size, item.thumbnail, item.icon);
    info.typeName = item.typeName;
    // Each time field has its own base and each item its own offset, so fields swapped with one
    // another or between items would show.
    info.creation = 1600000000 + item.size;
    info.lastAccess = 1800000000 + item.size;
    info.attributes = uint8_t(0x20 | item.size);
    ASSERT_TRUE(fs.SetItemDetail(item.path, info));
  }
  const std::u16string folders[] = {u"\\", u"\\sub\\", u"\\sub\\deeper\\", u"\\empty\\", u"\\bare\\"};
  // Runs parallel to folders. An entry of 0 covers both a detail deposit without records and no
  // detail deposit at all.
  const size_t expectedRows[] = {6, 2, 0, 0, 0};
  auto compare = [&](const char* when, bool packed) {
    for (size_t f = 0; f < std::size(folders); ++f) {
      const std::u16string& folder = folders[f];
      SCOPED_TRACE(std::string(when) + " in folder " + std::to_string(f));
      std::vector<Row> visited;
      // Starts at a count no folder has, so an empty folder passes only if the callback really
      // reports 0 rows.
      size_t expected = 99;
      ASSERT_TRUE(fs.VisitFolderSummaries(
          folder, [&](size_t rows) { expected = rows; },
          [&](const ItemDetailView& v) {
            // Copied into strings of their own, so that the rows can be compared once the visit is
            // over.
            visited.emplace_back(std::u16string(v.name), std::u16string(v.typeName), v.size, v.creation,
                                 v.lastWrite, v.lastAccess, v.attributes, v.thumbnailLength, v.iconLength);
          }));
      EXPECT_EQ(expected, visited.size());
      // Checked right after the visit and before the full copy further down: visiting must leave
      // the table packed as it was read.
      if (packed && expectedRows[f] > 0) {
        const ItemDetailCacheEntry* entry = fs.detailCache.Peek(FolderDetailCluster(fs.root.get(), folder));
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->table.Empty());
      }
      std::vector<ItemDetailSummary> summaries;
      ASSERT_TRUE(fs.GetFolderSummaries(folder, summaries));
      std::vector<Row> listed;
      for (const ItemDetailSummary& s : summaries) {
        listed.emplace_back(s.name, s.typeName, s.size, s.creation, s.lastWrite, s.lastAccess, s.attributes,
                            s.thumbnailLength, s.iconLength);
      }
      ItemDetailMap records;
      // A folder without a detail deposit has no records to copy.
      ASSERT_TRUE(fs.GetFolderDetails(folder, records) || FolderDetailCluster(fs.root.get(), folder) == 0);
      std::vector<Row> unpacked;
      for (const auto& [name, r] : records) {
        unpacked.emplace_back(name, r.TypeName(), r.Size(), r.CreationTime(), r.LastWriteTime(), r.LastAccessTime(),
                              r.Attributes(), r.ThumbnailLength(), r.IconLength());
      }
      // Compares whole vectors, so the order of the rows has to agree as well as their contents.
      EXPECT_EQ(visited, unpacked);
      EXPECT_EQ(listed, unpacked);
      EXPECT_EQ(unpacked.size(), expectedRows[f]);
    }
  };
  // This pass runs while the changes are still in the cache as records. The steps after it empty
  // the cache, so that the second pass starts from the deposit.
  compare("held as records", false);
  ASSERT_TRUE(fs.WriteBackAllFolderDetails());
  ASSERT_TRUE(fs.volume->FlushCache());
  fs.DropFolderDetailCache();
  compare("packed as read", true);
  // A missing folder fails without a visit to any row, and the callback for the row count may be
  // null.
  ASSERT_FALSE(fs.VisitFolderSummaries(u"\\missing\\", nullptr, [](const ItemDetailView&) { FAIL(); }));
}

// The times a date search reads from the record table alone are the ones the whole read gives: for pictures in
// the records, cut long names, a deposit out of name order with a name twice, a folder with fewer or more
// children than records, an empty one and one without details; from the deposit while the folder is not
// cached (and without caching it), from the cache, changes not yet written included, once it is.
TEST_F(ItemDetailIoTest, LastWritesAreTheWholeReadsTimes) {
  const std::u16string longName(300, u'L');
  const std::u16string emojiName = std::u16string(258, u'E') + u"\U0001F600.png";  // its key keeps 258 units
  for (const std::u16string& name : {longName, emojiName}) {
    ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\" + name, NewEntry(name, false), 1));
  }
  ASSERT_TRUE(fs.CreateFolder(u"\\crowded\\"));
  // Two of the 40 get records below, so this folder has far more children than records.
  for (int i = 0; i < 40; ++i) {  // more children than one cluster of records
    const std::u16string name = u"n" + Utf8ToUtf16(std::to_string(i));
    ASSERT_TRUE(AddDepositNode(fs.root.get(), u"\\crowded\\" + name, NewEntry(name, false), 1));
  }
  ASSERT_TRUE(fs.CreateFolder(u"\\empty\\"));
  ASSERT_TRUE(fs.CreateFolder(u"\\unordered\\"));
  ASSERT_TRUE(AddFolderNode(fs.root.get(), u"\\bare", NewEntry(u"bare", true)));  // no detail deposit
  struct Item { std::u16string path; uint64_t lastWrite; size_t thumbnail, icon; };
  const Item items[] = {
      {u"\\a.png", 11, 30000, 40}, {u"\\b.png", 12, 0, 7},   {u"\\C.png", 13, 900, 0}, {u"\\" + longName, 14, 5, 0},
      {u"\\" + emojiName, 15, 0, 0}, {u"\\crowded\\n1", 16, 0, 0}, {u"\\crowded\\n7", 17, 20, 20},
  };
  for (const Item& item : items) {
    DepositInfo info = Info(1, item.thumbnail, item.icon);
    info.lastWrite = item.lastWrite;
    ASSERT_TRUE(fs.SetItemDetail(item.path, info));
  }
  ASSERT_TRUE(fs.WriteBackAllFolderDetails());
  // "b" then "A" then "a": a later record of a name replaces an earlier one, and the table comes out in name order.
  const uint32_t unordered = FolderDetailCluster(fs.root.get(), u"\\unordered");
  ItemDetailCacheEntry raw;
  const std::pair<const char16_t*, uint64_t> rawRecords[] = {{u"b", 21}, {u"A", 22}, {u"a", 23}};
  // The image is put together by hand as a header and three bare records, because the normal
  // write-back would sort the names and keep one of A and a.
  raw.header.SetCount(3);
  std::vector<uint8_t> image(raw.header.bytes.begin(), raw.header.bytes.end());
  for (const auto& [name, lastWrite] : rawRecords) {
    ItemDetailRecord record;
    record.SetName(name);
    record.SetLastWriteTime(lastWrite);
    image.insert(image.end(), record.image.begin(), record.image.end());
  }
  ClusterRuns runs;
  fs.volume->ChainToRuns(unordered, runs);
  // Goes straight into the folder's chain and leaves the detail cache unaware of it, hence the
  // drop that follows.
  ASSERT_TRUE(fs.volume->WriteRuns(image.data(), image.size(), runs));
  fs.DropFolderDetailCache();

  struct Folder { const char16_t* path; ItemDetailTimeList times; };
  // The expected times are in name order without case, so the E name precedes the L name. In
  // unordered, a with 23 wins over A with 22 and comes before b.
  Folder folders[] = {
      {u"\\", {{u"a.png", 11}, {u"b.png", 12}, {u"C.png", 13}, {emojiName, 15}, {longName, 14}}},
      {u"\\crowded\\", {{u"n1", 16}, {u"n7", 17}}},
      {u"\\empty\\", {}},
      {u"\\unordered\\", {{u"a", 23}, {u"b", 21}}},
      {u"\\bare\\", {}},
  };
  auto compare = [&](const char* when, bool cached) {
    for (const Folder& folder : folders) {
      SCOPED_TRACE(std::string(when) + " in " + Utf16ToUtf8(folder.path));
      const uint32_t cluster = FolderDetailCluster(fs.root.get(), folder.path);
      // The folder bare has no detail deposit and so cluster 0, for which no entry may be cached
      // in either pass.
      EXPECT_EQ(fs.detailCache.Contains(cluster), cached && cluster != 0);
      ItemDetailTimeList times;
      ASSERT_TRUE(fs.GetFolderLastWrites(std::u16string_view(folder.path), times));
      EXPECT_EQ(fs.detailCache.Contains(cluster), cached && cluster != 0);  // a read for the times is not kept
      std::vector<ItemDetailSummary> rows;
      // This whole read comes after the check that nothing was cached, because it does leave the
      // folder in the cache.
      ASSERT_TRUE(fs.GetFolderSummaries(std::u16string_view(folder.path), rows));
      ItemDetailTimeList whole;
      for (const ItemDetailSummary& row : rows) whole.emplace_back(row.name, row.lastWrite);
      EXPECT_EQ(times, whole);
      EXPECT_EQ(times, folder.times);
    }
  };
  compare("read from the deposit", false);
  // Relies on the pass before it, whose whole reads left each folder that has a detail deposit in
  // the cache.
  compare("from the cache", true);
  DepositInfo changed = Info(1, 0, 0);
  changed.lastWrite = 99;
  ASSERT_TRUE(fs.SetItemDetail(u"\\b.png", changed));  // cached, modified, not written back
  // The second time in the root's list is b.png's, which goes from 12 to 99 without any write to
  // the deposit.
  folders[0].times[1].second = 99;
  compare("after a change not yet written", true);
  ItemDetailTimeList times;
  EXPECT_FALSE(fs.GetFolderLastWrites(u"\\missing\\", times));
}

// A damaged deposit fails the times' read as it fails the whole read, with nothing read past its chain and the
// caller's list untouched.
TEST_F(ItemDetailIoTest, LastWritesOfADamagedDepositFail) {
  ASSERT_TRUE(fs.SetItemDetail(u"\\a.png", Info(1, 0, 0)));
  ASSERT_TRUE(fs.SetItemDetail(u"\\b.png", Info(1, 10, 0)));
  ASSERT_TRUE(fs.WriteBackAllFolderDetails());
  const std::vector<uint8_t> good = ChainBytes(rootDetails);
  // The start of b.png's record, as the records follow the header in name order.
  const size_t secondRecord = kFolderDetailHeaderSize + kItemDetailRecordSize;
  struct Damage { const char* what; size_t at; std::vector<uint8_t> bytes; };
  // Each case overwrites a few bytes at one offset. In the second record 766 is the marker and 553
  // the thumbnail length, where F0 3F 00 00 reads, low byte first, as 0x3FF0 or 16368 bytes. The
  // count of 22 is just one too many, as the chain has room for 21 records.
  const Damage damages[] = {
      {"a wrong header marker", 30, {0x07}},
      {"four billion records", 0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"one record more than the chain holds", 0, {22, 0, 0, 0}},
      {"a wrong record marker", secondRecord + 766, {0x06}},
      {"a thumbnail past the chain", secondRecord + 553, {0xF0, 0x3F, 0, 0}},
  };
  ClusterRuns runs;
  fs.volume->ChainToRuns(rootDetails, runs);
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    // Every case starts from the good image again, so the damage of one does not carry over to the
    // next.
    std::vector<uint8_t> image = good;
    std::copy(damage.bytes.begin(), damage.bytes.end(), image.begin() + damage.at);
    ASSERT_TRUE(fs.volume->WriteRuns(image.data(), image.size(), runs));
    fs.DropFolderDetailCache();
    // Holds one entry beforehand, so a list that was cleared or partly filled before the failure
    // would be noticed.
    ItemDetailTimeList times = {{u"kept", 1}};
    // Cleared so that the id checked below has to come from this read and not from the case
    // before.
    SetLastErrorId(0);
    EXPECT_FALSE(fs.GetFolderLastWrites(u"\\", times));
    EXPECT_EQ(GetLastErrorId(), kIdsInvalidThumb);
    EXPECT_EQ(times, (ItemDetailTimeList{{u"kept", 1}}));
    // A failed read must not leave an entry behind, or later calls would take it for the folder's
    // details.
    EXPECT_FALSE(fs.detailCache.Contains(rootDetails));
    std::vector<ItemDetailSummary> rows;
    // The whole read has to refuse the same image with the same error id.
    EXPECT_FALSE(fs.GetFolderSummaries(u"\\", rows));
    EXPECT_EQ(GetLastErrorId(), kIdsInvalidThumb);
  }
}
