/*
 * Checks how the type name, icon, thumbnail and times of archive entries are made, rebuilt and
 * restored. The first group fills records from disk files, names or attributes; the fake shell and
 * the one-colour bitmaps let a single pixel tell which source was used. The second group runs
 * RestoreLostThumbnails, which looks for entries without details, offers to rebuild them and
 * reports the count, while counters and recorded messages show how far it went. Stored results are
 * read back through GetItemDetail, in some tests after the archive was opened again.
 */
#include "DepositFixture.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include "app/deposits/LostThumbnails.h"
#include "engine/details/Thumbnail.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"

namespace {

class DepositRecordsTest : public DepositFixture {};

std::vector<uint8_t> PngOf(const CPicture& picture) {
  std::vector<uint8_t> out;
  EncodePicture(picture, kFormatPng, out);
  return out;
}

TEST_F(DepositRecordsTest, FolderHasNoDataTheFolderThumbnailAndTheFolderIcon) {
  MakeFolders({"pics"});
  FilledDeposit entry;
  ASSERT_TRUE(records_.FillDepositInfoFromFile(disk_ + "/pics", kThumbnailPng, entry));
  EXPECT_EQ(entry.info.size, 0u);
  EXPECT_EQ(entry.info.data, nullptr);
  EXPECT_EQ(entry.info.attributes & kFolderKindAttribute, kFolderKindAttribute);
  EXPECT_EQ(entry.info.typeName, u"folder dummy");
  uint32_t w = 0, h = 0;
  EXPECT_EQ(TopLeftColour(entry.thumbnail, &w, &h), BitmapColour(kFolderThumbBitmap));
  EXPECT_EQ(w, 320u);
  EXPECT_EQ(h, 240u);
  EXPECT_EQ(TopLeftColour(entry.icon), 0x00AA00);
  // The length kept in the info must agree with the bytes held beside it in the entry.
  EXPECT_EQ(entry.info.thumbnailLength, entry.thumbnail.size());
}

// A picture's thumbnail comes from its bytes; another file's from the desktop's cache, with the video mark for
// the video extensions in any case; otherwise from its type's icon.
TEST_F(DepositRecordsTest, ThumbnailSources) {
  // 64x48 has the same 4:3 shape as the 320x240 thumbnail, yet the corner is expected in the
  // background colour: a small picture does not reach the edge.
  const std::vector<uint8_t> png = PngOf(*SolidPicture(64, 48, 0x336699));
  WriteFile(disk_ + "/photo.png", std::string(png.begin(), png.end()));
  // Text that does not decode as a picture, so these thumbnails can come only from the cache or
  // the type icon.
  for (const char* name : {"clip.MP4", "clip.mkv", "notes.txt"}) WriteFile(disk_ + "/" + name, "not a picture");
  for (const char* name : {"clip.MP4", "clip.mkv"})
    shell_.thumbnails[disk_ + "/" + name] = SolidPicture(640, 480, 0x00FF00);

  struct Case {
    const char* name;
    int64_t topLeft, centre;
  };
  // The fake derives its colour from the extension alone, so "dummy.txt" has the colour of
  // notes.txt.
  const int64_t typeColour = FakeShellInfo::ColourOf(u"dummy.txt", false);
  // The corner tells the mark and the margin apart from the picture in the centre. Both clips have
  // a green cached thumbnail, but only clip.MP4 has the red mark in its corner; mkv is not marked.
  // For notes.txt the icon's colour is expected at both points.
  for (const Case& c : {Case{"photo.png", kThumbnailBackground, 0x336699}, Case{"clip.MP4", 0xFF0000, 0x00FF00},
                        Case{"clip.mkv", 0x00FF00, 0x00FF00}, Case{"notes.txt", typeColour, typeColour}}) {
    FilledDeposit entry;
    ASSERT_TRUE(records_.FillDepositInfoFromFile(disk_ + "/" + c.name, kThumbnailPng, entry)) << c.name;
    CPicture thumbnail;
    ASSERT_TRUE(DecodePicture(kFormatPng, entry.thumbnail.data(), entry.thumbnail.size(), thumbnail)) << c.name;
    EXPECT_EQ(thumbnail.GetWidth(), 320u);
    EXPECT_EQ(thumbnail.GetHeight(), 240u);
    EXPECT_EQ(TopLeftColour(entry.thumbnail), c.topLeft) << c.name;
    // The middle of the 320x240 thumbnail.
    const RgbQuad m = thumbnail.GetPixelColor(160, 120);
    EXPECT_EQ((int64_t(m.red) << 16) | (m.green << 8) | m.blue, c.centre) << c.name;
  }
}

TEST_F(DepositRecordsTest, XmpLooksLikeXmlButKeepsItsTypeNameAndNoExtensionIsDummy) {
  FilledDeposit entry;
  records_.InitDepositInfo(u"\\a\\photo.XMP", 0, kThumbnailPng, entry);
  // The type name is asked for with the extension as written, while both icon requests below use
  // .xml. The upper case .XMP shows that the extension is matched without case.
  EXPECT_EQ(entry.info.typeName, u"type of dummy.XMP");
  EXPECT_EQ(shell_.iconNames, (std::vector<std::u16string>{u"dummy.xml", u"dummy.xml"}));
  // Cleared so that the next comparison sees only the requests of the second fill.
  shell_.iconNames.clear();
  records_.InitDepositInfo(u"\\README", 0, kThumbnailPng, entry);
  EXPECT_EQ(entry.info.typeName, u"type of dummy");
  EXPECT_EQ(shell_.iconNames, (std::vector<std::u16string>{u"dummy", u"dummy"}));
  // No disk file is behind this entry, yet it gets a write time;
  // TimesFromTheDiskAndTheClockAreSecondsSince1970 checks that it comes from the clock.
  EXPECT_NE(entry.info.lastWrite, 0u);
}

TEST_F(DepositRecordsTest, IconTable) {
  struct Case {
    uint32_t attributes;
    int64_t colour;
  };
  const int64_t shellIcon = FakeShellInfo::ColourOf(u"dummy.txt", false);
  // 0x08 selects the hidden icons and 0x10 the folder ones, so 0x18 is a hidden folder. For tag
  // and category items 0x40 picks the group icon, and without it both kinds share the list item
  // icon. Only plain files (0x20) and plain folders (0x10) get their icon from the shell.
  for (const Case& c : {Case{0x18, BitmapColour(kHiddenFolderIconBitmap)}, Case{0x08, BitmapColour(kHiddenFileIconBitmap)},
                        Case{kTagItemKind | 0x40, BitmapColour(kTagGroupIconBitmap)},
                        Case{kTagItemKind, BitmapColour(kListItemIconBitmap)},
                        Case{kCategoryItemKind | 0x40, BitmapColour(kCategoryGroupIconBitmap)},
                        Case{kCategoryItemKind, BitmapColour(kListItemIconBitmap)}, Case{0x20, shellIcon},
                        Case{0x10, 0x00AA00}}) {
    EXPECT_EQ(TopLeftColour(records_.MakeIconData(u"x.txt", c.attributes, kThumbnailPng)), c.colour) << c.attributes;
  }
  // 7 is no format the records can encode; the result is empty rather than in some other format.
  EXPECT_TRUE(records_.MakeIconData(u"x.txt", 0x20, 7).empty());
}

// The thumbnail after a rename comes from the deposit's own bytes, whatever a disk file of that name holds.
TEST_F(DepositRecordsTest, RenameRebuildsThePictureThumbnailFromTheDeposit) {
  const std::vector<uint8_t> png = PngOf(*SolidPicture(32, 32, 0x884422));
  // Picture bytes under a .txt name. After the rename to b.png the name calls for a picture
  // thumbnail, and no b.png exists on the disk, so the colour can come only from the stored bytes.
  WriteFile(disk_ + "/a.txt", std::string(png.begin(), png.end()));
  FilledDeposit entry;
  ASSERT_TRUE(records_.FillDepositInfoFromFile(disk_ + "/a.txt", fs_.thumbnailFormat, entry));
  ASSERT_TRUE(fs_.AddFileAt(u"\\a.txt", entry.info));
  ASSERT_TRUE(records_.RenameItem(fs_, u"\\a.txt", u"b.png"));
  std::unique_ptr<ItemDetailRecord> record = fs_.GetItemDetail(u"\\b.png");
  ASSERT_TRUE(record);
  CPicture thumbnail;
  ASSERT_TRUE(DecodePicture(kFormatPng, record->thumbnail.data(), record->thumbnail.size(), thumbnail));
  const RgbQuad m = thumbnail.GetPixelColor(160, 120);
  EXPECT_EQ((uint32_t(m.red) << 16) | (m.green << 8) | m.blue, 0x884422u);
  // The icon follows the new name's extension, not the old one.
  EXPECT_EQ(TopLeftColour(record->icon), FakeShellInfo::ColourOf(u"dummy.png", false));
}

TEST_F(DepositRecordsTest, RebuildAndCreateFolderEntryStoreFreshDetails) {
  ASSERT_TRUE(fs_.CreateFolder(u"\\f\\"));
  ASSERT_TRUE(records_.CreateFolderEntry(fs_, u"\\f"));
  std::unique_ptr<ItemDetailRecord> folder = fs_.GetItemDetail(u"\\f");
  ASSERT_TRUE(folder);
  EXPECT_EQ(TopLeftColour(folder->thumbnail), BitmapColour(kFolderThumbBitmap));

  WriteFile(disk_ + "/n.txt", "text");
  FilledDeposit entry;
  ASSERT_TRUE(records_.FillDepositInfoFromFile(disk_ + "/n.txt", fs_.thumbnailFormat, entry));
  // Type name and icon are emptied before the entry is stored, so that what is read back
  // afterwards can come only from the rebuild.
  entry.info.typeName.clear();
  entry.info.iconLength = 0;
  ASSERT_TRUE(fs_.AddFileAt(u"\\f\\n.txt", entry.info));
  ASSERT_TRUE(records_.RebuildItemDetails(fs_, u"\\f\\n.txt"));
  std::unique_ptr<ItemDetailRecord> record = fs_.GetItemDetail(u"\\f\\n.txt");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->TypeName(), u"type of dummy.txt");
  EXPECT_EQ(TopLeftColour(record->icon), FakeShellInfo::ColourOf(u"dummy.txt", false));
}

TEST_F(DepositRecordsTest, TimesFromTheDiskAndTheClockAreSecondsSince1970) {
  WriteFile(disk_ + "/dated.txt", "text");
  // utimensat takes the access time first and the modification time second. The two differ, so
  // swapped fields would show.
  const struct timespec times[2] = {{1500000000, 0}, {1600000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (disk_ + "/dated.txt").c_str(), times, 0), 0);
  FilledDeposit file;
  ASSERT_TRUE(records_.FillDepositInfoFromFile(disk_ + "/dated.txt", fs_.thumbnailFormat, file));
  EXPECT_EQ(file.info.lastWrite, 1600000000u);
  EXPECT_EQ(file.info.lastAccess, 1500000000u);
  // The creation time cannot be set this way, so it is only held between 1970 and now.
  EXPECT_GT(file.info.creation, 0u);
  EXPECT_LE(file.info.creation, uint64_t(time(nullptr)));

  // The clock is read before and after both operations; every time they take from it must fall
  // between the two readings.
  const uint64_t before = uint64_t(time(nullptr));
  FilledDeposit fresh;
  records_.InitDepositInfo(u"\\new.txt", 0x20, fs_.thumbnailFormat, fresh);
  ASSERT_TRUE(fs_.CreateFolder(u"\\dated\\"));
  ASSERT_TRUE(records_.CreateFolderEntry(fs_, u"\\dated"));
  const uint64_t after = uint64_t(time(nullptr));
  const std::unique_ptr<ItemDetailRecord> folder = fs_.GetItemDetail(u"\\dated");
  ASSERT_TRUE(folder);
  for (const uint64_t t : {fresh.info.creation, fresh.info.lastWrite, fresh.info.lastAccess, folder->CreationTime(),
                           folder->LastWriteTime(), folder->LastAccessTime()}) {
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
  }
}

TEST_F(DepositRecordsTest, PruneHiddenItems) {
  ItemDetailMap map;
  // An empty map is accepted and yields nothing.
  EXPECT_TRUE(PruneHiddenItems(map, kDefaultShowKinds).empty());
  // 0x28 is 0x20 with the hidden bit 0x08, so h.jpg goes for its attribute. s.xmp is not hidden
  // and goes because the default kinds leave sidecars out.
  for (auto [name, attributes] : {std::pair{u"a.jpg", 0x20}, {u"h.jpg", 0x28}, {u"s.xmp", 0x20}, {u"d.txt", 0x20}}) {
    ItemDetailRecord r;
    r.SetName(name);
    r.SetAttributes(static_cast<uint8_t>(attributes));
    map.emplace(name, r);
  }
  // Works on the map itself; what is left in it is what would be shown.
  PruneHiddenItems(map, kDefaultShowKinds);
  std::vector<std::u16string> kept;
  for (const auto& [name, r] : map) kept.push_back(name);
  EXPECT_EQ(kept, (std::vector<std::u16string>{u"a.jpg", u"d.txt"}));
}

}  // namespace

namespace {

class LostThumbnailsTest : public DepositFixture {
 protected:
  ProgressSteps Counting() {
    // The first callback receives the number of items, the second is called for each one and the
    // third at the end. steps_ and finished_ add up over all runs in a test, while total_ holds
    // the latest total.
    return {[this](uint64_t total) { total_ = total; return true; }, [this] { ++steps_; }, [this] { ++finished_; }};
  }
  // A deposit written by the engine alone, so without details.
  void AddBare(std::u16string_view path) {
    const std::string text = "bare";
    DepositInfo bare;
    bare.data = reinterpret_cast<const uint8_t*>(text.data());
    bare.size = text.size();
    ASSERT_TRUE(fs_.AddFileAt(path, bare));
  }
  uint64_t total_ = 0;
  int steps_ = 0, finished_ = 0;
};

TEST_F(LostThumbnailsTest, AsksOnlyWhenSomethingLacksDetailsAndRebuildsOnYes) {
  EXPECT_EQ(RestoreLostThumbnails(fs_, records_, questions_, Counting()).rebuilt, 0u);
  EXPECT_TRUE(questions_.messages.empty());
  // The end is reported even when there was nothing to do, so progress shown to the user does not
  // stay open.
  EXPECT_EQ(finished_, 1);

  AddBare(u"\\bare.txt");
  questions_.messageResult = kAnswerNo;
  EXPECT_EQ(RestoreLostThumbnails(fs_, records_, questions_, Counting()).rebuilt, 0u);
  // A refused offer leaves only the question: no count is reported and the entry stays without an
  // icon.
  ASSERT_EQ(questions_.messages.size(), 1u);
  EXPECT_EQ(questions_.messages[0].id, kIdsLostThumbsFound);
  EXPECT_EQ(fs_.GetItemDetail(u"\\bare.txt")->IconLength(), 0u);
  EXPECT_EQ(finished_, 2);

  questions_.messageResult = kAnswerYes;
  EXPECT_EQ(RestoreLostThumbnails(fs_, records_, questions_, Counting()).rebuilt, 1u);
  EXPECT_EQ(total_, 1u);
  EXPECT_EQ(steps_, 1);
  // Messages add up over the runs: the offer that was refused, the offer that was accepted, then
  // the report.
  ASSERT_EQ(questions_.messages.size(), 3u);
  EXPECT_EQ(questions_.messages[2].id, kIdsDetailsRestored);
  EXPECT_EQ(questions_.messages[2].args.at(0), u"1");
  std::unique_ptr<ItemDetailRecord> record = fs_.GetItemDetail(u"\\bare.txt");
  EXPECT_NE(record->IconLength(), 0u);
  EXPECT_NE(record->ThumbnailLength(), 0u);
}

// The restore is written as it goes: with a checkpoint due at every item, a stop after the third leaves the
// first three on the disk (the archive given up unwritten, as a killed program leaves it) and says nothing; a
// whole run is on the disk before its count is said.
TEST_F(LostThumbnailsTest, TheRestoreIsWrittenAsItGoesAndAStopEndsItBetweenTwoItems) {
  for (const char16_t* path : {u"\\a.txt", u"\\b.txt", u"\\c.txt", u"\\d.txt", u"\\e.txt"}) AddBare(path);
  ASSERT_TRUE(fs_.Flush());
  questions_.messageResult = kAnswerYes;
  int items = 0;
  // The stop is asked for after each item and answers true at the third call, so exactly three are
  // rebuilt. With an interval of 0 ms a checkpoint is due each time, so those three are already
  // written when the stop comes.
  RestoreControl control{[&] { return ++items >= 3; }, ImportCheckpointRule{std::chrono::milliseconds(0)}};
  const RestoreResult stopped = RestoreLostThumbnails(fs_, records_, questions_, Counting(), control);
  EXPECT_EQ(stopped.end, RestoreEnd::kStopped);
  EXPECT_EQ(stopped.rebuilt, 3u);
  ASSERT_EQ(questions_.messages.size(), 1u);  // the offer alone
  fs_.Abandon();
  ASSERT_TRUE(fs_.Open(Utf8ToUtf16(archiveFile_)));
  int kept = 0;
  // Counts the icons found after reopening and not the result of the run, as only the former
  // proves what reached the disk.
  for (const char16_t* path : {u"\\a.txt", u"\\b.txt", u"\\c.txt", u"\\d.txt", u"\\e.txt"})
    if (fs_.GetItemDetail(path)->IconLength() != 0) ++kept;
  EXPECT_EQ(kept, 3);

  // The rest, with checkpoints that are never due: the end is one.
  questions_.messages.clear();
  // The empty stop function never ends the run, and an hour will not pass during it, so only the
  // write at the end can bring these items to the disk.
  const RestoreResult whole = RestoreLostThumbnails(fs_, records_, questions_, Counting(),
                                                    {{}, ImportCheckpointRule{std::chrono::hours(1)}});
  EXPECT_EQ(whole.end, RestoreEnd::kDone);
  // Five entries less the three kept from the stopped run.
  EXPECT_EQ(whole.rebuilt, 2u);
  ASSERT_EQ(questions_.messages.size(), 2u);
  EXPECT_EQ(questions_.messages[1].id, kIdsDetailsRestored);
  fs_.Abandon();
  ASSERT_TRUE(fs_.Open(Utf8ToUtf16(archiveFile_)));
  questions_.messages.clear();
  // Nothing is left to offer after the reopen, so the results of both runs were stored.
  EXPECT_EQ(RestoreLostThumbnails(fs_, records_, questions_, Counting()).end, RestoreEnd::kNothingLost);
  EXPECT_TRUE(questions_.messages.empty());
}

// What the archive keeps for itself (tags, categories) carries no details, and an empty folder has lost none:
// neither is offered, so a fresh archive asks nothing; a real loss beside them is offered and counted alone.
TEST_F(LostThumbnailsTest, TheArchivesOwnDepositsAndEmptyFoldersLackNothing) {
  // Marked as modified though nothing was added, so that the saves write both deposits and the
  // search has them to pass over.
  g_tagStore.modified = true;
  g_categoryModified = true;
  ASSERT_TRUE(SaveTagDeposit(fs_));
  ASSERT_TRUE(SaveCategoryDeposit(fs_));
  ASSERT_TRUE(fs_.CreateFolder(u"\\Holiday\\"));
  ASSERT_TRUE(records_.CreateFolderEntry(fs_, u"\\Holiday\\"));
  ASSERT_TRUE(fs_.Flush());
  Reopen();
  EXPECT_EQ(RestoreLostThumbnails(fs_, records_, questions_, Counting()).rebuilt, 0u);
  EXPECT_TRUE(questions_.messages.empty());
  // Neither the archive's own deposits nor the empty folder counted as an item.
  EXPECT_EQ(total_, 0u);
  EXPECT_EQ(finished_, 1);

  AddBare(u"\\Holiday\\bare.txt");
  questions_.messageResult = kAnswerYes;
  EXPECT_EQ(RestoreLostThumbnails(fs_, records_, questions_, Counting()).rebuilt, 1u);
  // Only bare.txt counts; the folder that now holds it adds nothing to the total.
  EXPECT_EQ(total_, 1u);
  ASSERT_EQ(questions_.messages.size(), 2u);
  EXPECT_EQ(questions_.messages[0].id, kIdsLostThumbsFound);
  EXPECT_EQ(questions_.messages[1].args.at(0), u"1");
  EXPECT_NE(fs_.GetItemDetail(u"\\Holiday\\bare.txt")->ThumbnailLength(), 0u);
  // The tag and category deposits are as they were written.
  std::vector<uint8_t> tags;
  EXPECT_GT(fs_.ReadDeposit(std::u16string(u"\\") + kTagDepositName, tags), 0u);
}

}  // namespace
