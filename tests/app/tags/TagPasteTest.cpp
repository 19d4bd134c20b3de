// Tag edits and pastes of tag items: names compare exactly, a foreign block is refused, and a paste that stops
// early never lets a move remove what did not arrive.
#include <gtest/gtest.h>

#include "app/tags/ItemPasteFromPayload.h"
#include "app/tags/ItemTransferBlocks.h"
#include "app/tags/TagEdits.h"
#include "app/tags/TagItemPaste.h"
#include "app/transfer/TransferFormats.h"

namespace {

const std::u16string kNonce = u"0123456789abcdef0123456789abcdef";

// Wraps a block as it would travel, encoded under the given format name. A failed encoding is
// recorded as a test failure, but the payload is still returned.
DropPayload PayloadOf(const char* format, const ItemDescriptorBlock& block) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(EncodeItemDescriptorBlock(block, bytes), TransferError::kNone);
  DropPayload payload;
  payload.formats.emplace_back(format, std::move(bytes));
  return payload;
}

// Returns a new store by value, so each test edits its own. The contents are chosen for clashes:
// b.jpg is in Trip and Best from different folders, and Holiday holds two p.jpg. The order matters
// too, since a test reads Holiday as tags[2].
TagStore Fixture() {
  TagStore store;
  store.tags.push_back({u"Trip", {{u"\\a\\", u"a.jpg"}, {u"\\a\\", u"b.jpg"}}});
  store.tags.push_back({u"Best", {{u"\\other\\", u"b.jpg"}}});
  store.tags.push_back({u"Holiday", {{u"\\", u"p.jpg"}, {u"\\b\\", u"p.jpg"}}});
  return store;
}

}  // namespace

TEST(TagEdits, NamesCompareExactly) {
  TagStore store = Fixture();
  // A tag's own present name counts as taken, while the next line shows that a change of case
  // alone is a real rename.
  EXPECT_EQ(RenameTagChecked(store, u"\\Holiday", u"Holiday"), ItemRenameResult::kNameTaken);
  EXPECT_EQ(RenameTagChecked(store, u"\\Holiday\\", u"holiday"), ItemRenameResult::kRenamed);
  EXPECT_EQ(store.tags[2].name, u"holiday");
  // The rename to holiday freed the name Holiday, so the new tag gets it unchanged and both tags
  // stand side by side. Only the following call meets an exact match and gets (1).
  EXPECT_EQ(AddNewTag(store, u"Holiday"), u"Holiday");
  EXPECT_NE(store.FindTag(u"\\Holiday"), store.FindTag(u"\\holiday"));
  EXPECT_EQ(AddNewTag(store, u"Holiday"), u"Holiday (1)");
  // An empty name and names with either kind of slash are refused, whether or not the name is
  // free.
  for (const char16_t* bad : {u"\\", u"", u"a\\b", u"a/b"})
    EXPECT_EQ(RenameTagChecked(store, u"\\Trip", bad), ItemRenameResult::kRefused);
  EXPECT_EQ(RenameTagChecked(store, u"\\", u"x"), ItemRenameResult::kRefused);
}

TEST(TagEdits, RemoveTakesExactlyTheChosenPairs) {
  TagStore store = Fixture();
  // Both items of Holiday share the name p.jpg: the pair decides which goes.
  EXPECT_EQ(RemoveTagItems(store, u"\\Holiday", {{u"\\b\\", u"p.jpg"}}), 1u);
  ASSERT_EQ(store.FindTag(u"\\Holiday")->items.size(), 1u);
  EXPECT_EQ(store.FindTag(u"\\Holiday")->items[0].folderPath, u"\\");
  // The pair is gone, so nothing is removed, although an item named p.jpg from the root folder is
  // still there.
  EXPECT_EQ(RemoveTagItems(store, u"\\Holiday", {{u"\\b\\", u"p.jpg"}}), 0u);
}

TEST(TagItemPaste, StopsAtATakenNameAndTheMoveDoesNotComplete) {
  TagStore store = Fixture();
  // Trip holds a.jpg and b.jpg, both of \a\, while Best already has a b.jpg of \other\.
  const ItemTransferBlocks blocks = TagItemTransferBlocks(store.FindTag(u"\\Trip")->items, kNonce);
  const ItemPasteResult result = PasteTagItems(store, {u"\\Best", blocks.tagBlock, kNonce});
  // The items are taken in order: a.jpg is added, then b.jpg meets the taken name and ends the
  // paste. What was added before the stop stays, which is why the store counts as modified below.
  EXPECT_EQ(result.status, ItemPasteStatus::kStopped);
  EXPECT_EQ(result.added, 1u);
  ASSERT_EQ(store.FindTag(u"\\Best")->items.size(), 2u);
  EXPECT_EQ(store.FindTag(u"\\Best")->items[1].depositName, u"a.jpg");
  // b.jpg of \a\ never reached Best: a cut of Trip's items must keep them.
  EXPECT_FALSE(result.EveryItemArrived());
  EXPECT_TRUE(store.modified);
}

TEST(TagItemPaste, SecondPasteAddsNothingButEverythingIsThere) {
  TagStore store = Fixture();
  store.tags.push_back({u"Empty", {}});
  const ItemTransferBlocks blocks = TagItemTransferBlocks(store.FindTag(u"\\Trip")->items, kNonce);
  const ItemPasteResult first = PasteTagItems(store, {u"\\Empty\\", blocks.tagBlock, kNonce});
  EXPECT_EQ(first.status, ItemPasteStatus::kPasted);
  EXPECT_EQ(first.added, 2u);
  EXPECT_TRUE(first.EveryItemArrived());
  const ItemPasteResult second = PasteTagItems(store, {u"\\Empty", blocks.tagBlock, kNonce});
  // The same pairs of folder and name are already in the tag, so none is added, yet each counts as
  // arrived and a move could complete. A taken name from another folder would have stopped the
  // paste instead.
  EXPECT_EQ(second.added, 0u);
  EXPECT_TRUE(second.EveryItemArrived());
  EXPECT_EQ(store.FindTag(u"\\Empty")->items.size(), 2u);
}

TEST(TagItemPaste, RefusedBlocksChangeNothing) {
  struct Case {
    const char* what;
    // blockNonce is stamped on the copy and liveNonce is what the paste compares it with; they
    // must be equal before the target is of interest.
    std::u16string blockNonce, liveNonce, target;
    ItemPasteStatus status;
    uint32_t message;
  };
  const Case cases[] = {
      {"stale nonce", u"ffffffffffffffffffffffffffffffff", kNonce, u"\\Best", ItemPasteStatus::kForeign, 118},
      {"archive closed since the copy", kNonce, u"", u"\\Best", ItemPasteStatus::kForeign, 118},
      {"no such tag", kNonce, kNonce, u"\\Nowhere", ItemPasteStatus::kNoTarget, 0},
  };
  for (const Case& c : cases) {
    // A new store for each case, so the modified flag checked below can only come from that case's
    // paste.
    TagStore store = Fixture();
    ItemTransferBlocks blocks = TagItemTransferBlocks({{u"\\z\\", u"z.jpg"}}, c.blockNonce);
    const PayloadPasteOutcome outcome =
        PasteTagsFromPayload(store, c.target, PayloadOf(kFormatTagDescriptor, blocks.tagBlock), c.liveNonce, nullptr);
    // An offered block is one that the payload contains, even if the paste then refuses it; a
    // payload without any formats gives false.
    EXPECT_TRUE(outcome.offered) << c.what;
    EXPECT_EQ(outcome.result.status, c.status) << c.what;
    EXPECT_EQ(outcome.messageId, c.message) << c.what;
    EXPECT_FALSE(outcome.result.EveryItemArrived()) << c.what;
    EXPECT_FALSE(store.modified) << c.what;
  }
}

TEST(TagItemPaste, DamagedOrMissingBlock) {
  TagStore store = Fixture();
  DropPayload damaged;
  // The format name is right but the bytes are no valid block, and the outcome carries the same
  // message number as a foreign block.
  damaged.formats.emplace_back(kFormatTagDescriptor, std::vector<uint8_t>(100, 0xFF));
  const PayloadPasteOutcome bad = PasteTagsFromPayload(store, u"\\Best", damaged, kNonce, nullptr);
  EXPECT_EQ(bad.messageId, 118u);
  DropPayload none;
  EXPECT_FALSE(PasteTagsFromPayload(store, u"\\Best", none, kNonce, nullptr).offered);
  EXPECT_FALSE(store.modified);
}

TEST(TagItemPaste, StopFlagEndsThePaste) {
  TagStore store = Fixture();
  store.tags.push_back({u"Empty", {}});
  // Set before the paste begins, so it must end before the first item: both items of Trip count as
  // not arrived and the tag stays empty.
  std::atomic<bool> stop{true};
  const ItemTransferBlocks blocks = TagItemTransferBlocks(store.FindTag(u"\\Trip")->items, kNonce);
  // The paste gets only a pointer to the flag, so the flag has to live until the call returns.
  const ItemPasteResult result = PasteTagItems(store, {u"\\Empty", blocks.tagBlock, kNonce, &stop});
  EXPECT_EQ(result.status, ItemPasteStatus::kCancelled);
  EXPECT_EQ(result.notArrived, 2u);
  EXPECT_TRUE(store.FindTag(u"\\Empty")->items.empty());
}
