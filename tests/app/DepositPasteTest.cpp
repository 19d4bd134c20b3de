/*
 * Runs the paste path from one archive to another and back into the same one. Offer builds a
 * payload from paths selected in source_, PasteDepositsFromPayload plans and writes it, and the
 * tests read the target archive back to compare bytes, folders and details. Payloads are trimmed
 * with Drop or damaged by hand to force a particular route: the program's own blocks, the shell's
 * blocks, or contents streamed from an ArchiveContentSource. The outcome keeps separate facts
 * apart: whether a payload was offered, whether it could be read, how many entries were written or
 * failed, and whether the plan was refused or the paste stopped.
 */
#include "TransferArchiveFixture.h"

#include <functional>

using DepositPasteTest = TransferArchiveTest;

// Each pass removes one descriptor from the payload, so the paste has to take the other route:
// without the shell descriptor it uses the program's block, without the program's it uses the
// shell's. Both must give the same tree and bytes.
TEST_F(DepositPasteTest, CopyBetweenArchivesKeepsBytesAndDetails) {
  const std::vector<std::u16string> selection = {u"\\Photos\\a.jpg", u"\\Photos\\Trip"};
  for (const char* without : {kFormatShellDescriptor, kFormatDepositDescriptor}) {
    SCOPED_TRACE(without);
    DropPayload payload = Offer(selection, u"\\Photos");
    Drop(payload, without);
    // Comparing addresses is enough here, because the loop variable holds a copy of the constant's
    // own pointer. One target ends in a backslash and the other does not, so both spellings are
    // pasted to; PasteTargetFolder below brings them to one form.
    const std::u16string target = without == kFormatShellDescriptor ? u"\\In\\" : u"\\Shell";
    ASSERT_TRUE(other_->CreateFolder(target + u"\\"));
    const DepositPasteOutcome outcome = PasteDepositsFromPayload(*other_, {.target = target, .payload = payload});
    ASSERT_TRUE(outcome.offered);
    EXPECT_TRUE(outcome.EverythingWritten());
    EXPECT_EQ(outcome.written, 5u);  // a.jpg, Trip, x.png, Deep, y.txt
    const std::u16string in = PasteTargetFolder(target);
    EXPECT_EQ(Read(*other_, in + u"a.jpg"), Bytes(1000, 1));
    EXPECT_EQ(Read(*other_, in + u"Trip\\x.png"), Bytes(3000, 2));
    EXPECT_TRUE(Read(*other_, in + u"Trip\\Deep\\y.txt").empty());
    EXPECT_TRUE(other_->FolderExists(in + u"Trip\\Deep"));
    auto record = other_->GetItemDetail(in + u"a.jpg");
    ASSERT_NE(record, nullptr);
    // The creation time has to survive both routes. Type name, thumbnail and icon are checked for
    // the program's block alone.
    EXPECT_EQ(record->CreationTime(), 1700000000u);
    if (without == kFormatShellDescriptor) {  // the program's block carries the details along
      EXPECT_EQ(record->TypeName(), u"Some type");
      EXPECT_EQ(record->thumbnail, std::vector<uint8_t>(50, 0x11));
      EXPECT_EQ(record->icon, std::vector<uint8_t>(20, 0x22));
    }
  }
}

// Pastes one payload three times into the archive it came from. The order matters: the first paste
// leaves Copy Trip behind, and the second check depends on it.
TEST_F(DepositPasteTest, CopyIntoItsOwnFolderAndMoveOntoItsOwnPlace) {
  DropPayload payload = Offer({u"\\Photos\\a.jpg", u"\\Photos\\Trip"}, u"\\Photos");
  // Copying into the source folder finds the names taken, so the top entries get "Copy " in front.
  // Entries below Trip keep their names and follow the renamed folder: Trip\x.png becomes Copy
  // Trip\x.png.
  DepositPasteOutcome outcome =
      PasteDepositsFromPayload(*source_, {.target = u"\\Photos", .payload = payload, .sourceFolder = u"\\Photos"});
  EXPECT_TRUE(outcome.EverythingWritten());
  EXPECT_EQ(Read(*source_, u"\\Photos\\Copy a.jpg"), Bytes(1000, 1));
  EXPECT_EQ(Read(*source_, u"\\Photos\\Copy Trip\\x.png"), Bytes(3000, 2));
  EXPECT_TRUE(source_->FolderExists(u"\\Photos\\Copy Trip\\Deep"));

  // A move onto its own place does nothing, yet it is no error: ok is true while written is 0 and
  // EverythingWritten() is false. Code that acts on a finished move must therefore not take ok for
  // "all entries arrived".
  outcome = PasteDepositsFromPayload(
      *source_, {.target = u"\\Photos\\", .payload = payload, .sourceFolder = u"\\Photos", .move = true});
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.written, 0u);
  EXPECT_FALSE(outcome.EverythingWritten());
  EXPECT_EQ(Read(*source_, u"\\Photos\\a.jpg"), Bytes(1000, 1));
  // Copy Trip exists by now, so a move wrongly handled as another copy would have had to choose
  // this name.
  EXPECT_FALSE(source_->FolderExists(u"\\Photos\\Copy Copy Trip"));

  // Deep lies inside Trip, which is among the moved entries, so carrying this out would put a
  // folder inside itself. The whole plan is refused, a.jpg included.
  outcome = PasteDepositsFromPayload(
      *source_, {.target = u"\\Photos\\Trip\\Deep", .payload = payload, .sourceFolder = u"\\Photos", .move = true});
  EXPECT_TRUE(outcome.plan.refused);
  EXPECT_FALSE(source_->FolderExists(u"\\Photos\\Trip\\Deep\\Trip"));
}

// A failed engine write is counted, the paste goes on, and a move would not be reported.
TEST_F(DepositPasteTest, FailedWritesAreNotEverythingWritten) {
  DropPayload payload = Offer({u"\\Photos\\a.jpg", u"\\Photos\\Trip"}, u"\\Photos");
  // A deposit now occupies the name that the paste needs as its target folder, which makes the
  // engine turn down the writes below it.
  Put(*other_, u"\\blocker", Bytes(10, 3), 0, 0);
  const DepositPasteOutcome outcome =
      PasteDepositsFromPayload(*other_, {.target = u"\\blocker\\", .payload = payload, .move = true});
  EXPECT_TRUE(outcome.ok);
  // The count covers folders as well as deposits: a.jpg, Trip, x.png, Deep and y.txt. ok stays
  // true because the payload itself could be read; failed writes show only in failed and
  // EverythingWritten().
  EXPECT_EQ(outcome.failed, 5u);
  EXPECT_FALSE(outcome.EverythingWritten());
}

// Damages a good payload in one place per case and expects the paste to recognise it as offered
// but unreadable, with nothing written. A partial result would be the worst outcome, so even
// a.jpg, the first entry, must be absent.
TEST_F(DepositPasteTest, DamagedPayloadsWriteNothing) {
  const DropPayload good = Offer({u"\\Photos\\a.jpg", u"\\Photos\\Trip"}, u"\\Photos");
  struct Case {
    const char* what;
    std::function<void(DropPayload&)> damage;
  };
  // The indexes rely on the order of formats in the payload: the program's descriptor and contents
  // first, then the shell's pair. In the first four cases the shell's pair is still intact, and
  // the paste must fail all the same and not fall back to it.
  const std::vector<Case> cases = {
      {"contents cut short", [](DropPayload& p) { p.formats[1].second.resize(p.formats[1].second.size() - 1); }},
      {"contents missing", [](DropPayload& p) { p.formats.erase(p.formats.begin() + 1); }},
      {"bad marker", [](DropPayload& p) { p.formats[1].second[0] ^= 1; }},
      {"descriptor count too large", [](DropPayload& p) { p.formats[0].second[0] = 9; }},
      {"shell contents cut short", [](DropPayload& p) {
         // With the program's pair erased, index 1 is the shell's contents, so this case tests the
         // shell route's own length check.
         p.formats.erase(p.formats.begin(), p.formats.begin() + 2);
         p.formats[1].second.pop_back();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropPayload payload = good;
    c.damage(payload);
    const DepositPasteOutcome outcome = PasteDepositsFromPayload(*other_, {.target = u"\\", .payload = payload});
    EXPECT_TRUE(outcome.offered);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(other_->Exists(u"\\a.jpg", CDepositPath::kModeAbsolute));
    EXPECT_FALSE(other_->FolderExists(u"\\Trip"));
  }
  // A payload that holds neither a program nor a shell descriptor is not offered at all, which is
  // a different answer from an offered but damaged one.
  DropPayload none;
  none.formats = {{kFormatTagDescriptor, {1, 2, 3}}};
  EXPECT_FALSE(PasteDepositsFromPayload(*other_, {.target = u"\\", .payload = none}).offered);
}

// Shell contents are one run of bytes that is split by the sizes in the descriptor. Here 7 bytes
// arrive: one.bin takes its 3, and two.bin, which states no size, gets the remaining 4.
TEST_F(DepositPasteTest, ASizelessLastShellItemTakesTheRest) {
  std::vector<FileDescriptor> items(2);
  items[0].name = u"one.bin";
  items[0].flags = 0x7C;
  items[0].size = 3;
  items[1].name = u"two.bin";
  // This differs from 0x7C by the bit 0x40, which says that the size field is valid.
  items[1].flags = 0x3C;  // no size
  std::vector<uint8_t> block;
  ASSERT_EQ(EncodeFileGroupDescriptor(items, block), TransferError::kNone);
  DropPayload payload;
  payload.formats = {{kFormatShellDescriptor, block}, {kFormatShellContents, {1, 2, 3, 4, 5, 6, 7}}};
  DepositPasteOutcome outcome = PasteDepositsFromPayload(*other_, {.target = u"\\", .payload = payload});
  EXPECT_TRUE(outcome.EverythingWritten());
  EXPECT_EQ(Read(*other_, u"\\one.bin"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Read(*other_, u"\\two.bin"), (std::vector<uint8_t>{4, 5, 6, 7}));

  // Only the last one may: otherwise the split is unknown and nothing is written.
  std::swap(items[0], items[1]);
  // The block has to be encoded again, since the swap changed only the item list. Now the item
  // without a size comes first, so where one.bin starts cannot be told.
  ASSERT_EQ(EncodeFileGroupDescriptor(items, block), TransferError::kNone);
  payload.formats[0].second = block;
  outcome = PasteDepositsFromPayload(*other_, {.target = u"\\Else", .payload = payload});
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(other_->FolderExists(u"\\Else"));
}

// The root and a path that does not exist drop out of both the items and the selection. A selected
// folder is expanded with parents ahead of their contents, an order the paste can create from
// directly.
TEST_F(DepositPasteTest, TransferListAndVanishedSources) {
  const DepositTransferList list = CollectDepositTransfer(*source_, {u"\\", u"\\Photos\\Trip", u"\\nothing"});
  std::vector<std::u16string> paths;
  for (const auto& item : list.items) paths.push_back(item.path);
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"\\Photos\\Trip", u"\\Photos\\Trip\\Deep", u"\\Photos\\Trip\\Deep\\y.txt",
                                                u"\\Photos\\Trip\\x.png"}));
  EXPECT_EQ(list.selected, (std::vector<std::u16string>{u"\\Photos\\Trip"}));
  EXPECT_TRUE(list.items[1].isFolder);
  // 0x10 is the directory attribute, so the folder's record agrees with isFolder.
  EXPECT_EQ(list.items[1].record.Attributes() & 0x10, 0x10);

  // The list was collected before this deletion, but the bytes are read only when the contents are
  // rendered. Both renderers must report the missing deposit and not return a block that no longer
  // matches its descriptor.
  ASSERT_TRUE(source_->DeleteDeposit(u"\\Photos\\Trip\\x.png"));
  std::vector<uint8_t> out;
  EXPECT_FALSE(RenderDepositContents(*source_, list, out));
  EXPECT_FALSE(RenderShellContents(*source_, list, out));
}

// The target path has 301 units with its leading backslash, longer than the classic Windows limit
// of 260, so a fixed path buffer of that size would cut it.
TEST_F(DepositPasteTest, ATargetOfThreeHundredUnitsWorks) {
  const std::u16string deep = u"\\" + std::u16string(300, u'd');
  ASSERT_TRUE(other_->CreateFolder(deep + u"\\"));
  const DropPayload payload = Offer({u"\\Photos\\a.jpg", u"\\Photos\\Trip"}, u"\\Photos");
  const DepositPasteOutcome outcome = PasteDepositsFromPayload(*other_, {.target = deep, .payload = payload});
  EXPECT_TRUE(outcome.EverythingWritten());
  EXPECT_EQ(Read(*other_, deep + u"\\a.jpg"), Bytes(1000, 1));
  EXPECT_EQ(Read(*other_, deep + u"\\Trip\\x.png"), Bytes(3000, 2));
}

// A streamed paste copies in pieces and stops between them: a deposit stopped half way is not kept, and the
// one it was to replace stays as it was.
TEST_F(DepositPasteTest, StreamedPasteStopsBetweenPiecesAndKeepsWhatWasThere) {
  Put(*source_, u"\\Photos\\big.bin", Bytes((12 << 20) + 5, 6), 0, 0);
  Put(*other_, u"\\big.bin", Bytes(100, 7), 0, 0);
  const DepositTransferList list = CollectDepositTransfer(*source_, {u"\\Photos\\big.bin"});
  DepositDescriptorBlocks blocks;
  ASSERT_EQ(MakeDepositDescriptorBlocks(list, u"\\Photos", blocks), TransferError::kNone);
  DropPayload payload;
  // Only the descriptor travels in the payload. The bytes have to come from the contents source
  // given in the request.
  payload.formats = {{kFormatDepositDescriptor, blocks.program}};
  struct Counting : ArchiveContentSource {
    using ArchiveContentSource::ArchiveContentSource;
    // Counts the pieces and raises the stop flag during the second, which is still read in full.
    // The paste should notice the flag before it asks for a third, hence the count of 2 below. The
    // stop pointer must be set before the paste starts, as it is used without a test.
    bool Read(size_t index, uint64_t offset, uint8_t* out, uint64_t length) override {
      EXPECT_LE(length, uint64_t{4 << 20});
      ++pieces;
      if (pieces == 2) stop->store(true);
      return ArchiveContentSource::Read(index, offset, out, length);
    }
    int pieces = 0;
    std::atomic<bool>* stop = nullptr;
  };
  std::atomic<bool> stop{false};
  Counting contents(*source_, {u"\\Photos\\big.bin"});
  contents.stop = &stop;
  // Agrees to each replacement, so the existing big.bin really is about to be replaced when the
  // stop comes.
  struct Yes : IPasteAnswers {
    ReplaceAnswer ConfirmFolderReplace(std::u16string_view) override { return ReplaceAnswer::kYes; }
    ReplaceAnswer ConfirmDepositReplace(std::u16string_view, const FileDescriptor&) override { return ReplaceAnswer::kYes; }
  } yes;
  DepositPasteOutcome outcome = PasteDepositsFromPayload(
      *other_, {.target = u"\\", .payload = payload, .answers = &yes, .stop = &stop, .contents = &contents});
  EXPECT_TRUE(outcome.stopped);
  EXPECT_FALSE(outcome.EverythingWritten());
  EXPECT_EQ(contents.pieces, 2);
  EXPECT_EQ(Read(*other_, u"\\big.bin"), Bytes(100, 7));

  stop = false;
  // Starting at 10 keeps the counter from passing 2, so the flag is not raised again. Three full
  // pieces and one of 5 bytes then bring it to 14.
  contents.pieces = 10;
  outcome = PasteDepositsFromPayload(*other_, {.target = u"\\", .payload = payload, .answers = &yes, .contents = &contents});
  EXPECT_TRUE(outcome.EverythingWritten());
  EXPECT_EQ(contents.pieces, 14);  // 12 MiB and 5 bytes in 4 MiB pieces
  EXPECT_EQ(Read(*other_, u"\\big.bin"), Bytes((12 << 20) + 5, 6));
  ASSERT_NE(other_->GetItemDetail(u"\\big.bin"), nullptr);
  EXPECT_EQ(other_->GetItemDetail(u"\\big.bin")->Size(), (12u << 20) + 5);
}

// A replace question names the incoming deposit's own size, though the program's descriptor counts its whole
// stream (header, thumbnail and icon too), whether the bytes come with the block or in pieces.
TEST_F(DepositPasteTest, ReplaceQuestionsNameTheIncomingDepositsOwnSize) {
  Put(*other_, u"\\a.jpg", Bytes(10, 9), 0, 0);
  struct Recording : IPasteAnswers {
    ReplaceAnswer ConfirmFolderReplace(std::u16string_view) override { return ReplaceAnswer::kNo; }
    // Answering no leaves the target alone, and the recorded sizes show both what was named and
    // that the question came exactly once.
    ReplaceAnswer ConfirmDepositReplace(std::u16string_view, const FileDescriptor& item) override {
      sizes.push_back(item.size);
      return ReplaceAnswer::kNo;
    }
    std::vector<uint64_t> sizes;
  };
  struct Case {
    const char* name;
    bool streamed;
  } cases[] = {{"contents in the payload", false}, {"streamed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropPayload payload = Offer({u"\\Photos\\a.jpg"}, u"\\Photos");
    Drop(payload, kFormatShellDescriptor);
    // Without the contents block the paste has to read through the contents source; in the other
    // case the block is kept and no source is passed.
    if (c.streamed) Drop(payload, kFormatDepositContents);
    ArchiveContentSource contents(*source_, {u"\\Photos\\a.jpg"});
    Recording answers;
    const DepositPasteOutcome outcome = PasteDepositsFromPayload(
        *other_, {.target = u"\\", .payload = payload, .answers = &answers, .contents = c.streamed ? &contents : nullptr});
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(answers.sizes, std::vector<uint64_t>{1000});
    EXPECT_EQ(Read(*other_, u"\\a.jpg"), Bytes(10, 9));
  }
}

// A copy of the root gives what it holds, never the archive's own deposits. Pasted into a folder below the root
// (inside one of the copied folders) it writes each entry once, as it was at the copy; a move there is refused.
TEST_F(DepositPasteTest, ACopyOfTheRootGivesItsEntriesOnce) {
  Put(*source_, u"\\top.txt", Bytes(10, 3), 0, 0);  // the root now holds its item-detail deposit too
  const std::vector<std::u16string> entries = RootEntryPaths(*source_);
  ASSERT_EQ(entries, (std::vector<std::u16string>{u"\\Photos", u"\\top.txt"}));
  DropPayload payload = Offer(entries, u"");

  DepositPasteOutcome outcome = PasteDepositsFromPayload(*other_, {.target = u"\\", .payload = payload});
  EXPECT_TRUE(outcome.EverythingWritten());
  EXPECT_EQ(Read(*other_, u"\\top.txt"), Bytes(10, 3));
  EXPECT_EQ(Read(*other_, u"\\Photos\\Trip\\x.png"), Bytes(3000, 2));

  // The target lies inside Photos, one of the copied folders, so the tree being written grows
  // within the tree that was copied.
  outcome = PasteDepositsFromPayload(*source_, {.target = u"\\Photos\\Trip", .payload = payload, .sourceFolder = u""});
  EXPECT_TRUE(outcome.EverythingWritten());
  EXPECT_EQ(outcome.written, 7u);  // Photos with the five entries below it, and top.txt
  EXPECT_EQ(Read(*source_, u"\\Photos\\Trip\\Photos\\Trip\\x.png"), Bytes(3000, 2));
  EXPECT_EQ(Read(*source_, u"\\Photos\\Trip\\top.txt"), Bytes(10, 3));
  // This path would appear if the paste had picked up its own output: Photos would then be found
  // again below the Trip it had just written.
  EXPECT_FALSE(source_->FolderExists(u"\\Photos\\Trip\\Photos\\Trip\\Photos"));

  outcome = PasteDepositsFromPayload(
      *source_, {.target = u"\\Photos\\Trip\\Deep", .payload = payload, .sourceFolder = u"", .move = true});
  EXPECT_TRUE(outcome.plan.refused);
  EXPECT_FALSE(source_->FolderExists(u"\\Photos\\Trip\\Deep\\Photos"));
}
