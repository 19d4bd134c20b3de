// Category edits and pastes: renames never take a reference's key, a category never goes into itself, a
// copied category arrives whole, and refusals change nothing.
#include <gtest/gtest.h>

#include "app/tags/CategoryEdits.h"
#include "app/tags/CategoryItemPaste.h"
#include "app/tags/ItemPasteFromPayload.h"
#include "app/tags/ItemTransferBlocks.h"
#include "app/transfer/TransferFormats.h"
#include "engine/labels/CategoryTree.h"

namespace {

// The nonce that copies are stamped with and that pastes are given as the live one. A paste goes
// ahead only while the two agree, so the tests about names and targets use this one value on both
// sides.
const std::u16string kNonce = u"0123456789abcdef0123456789abcdef";

CategoryDeposit Reference(std::u16string folder, std::u16string name) {
  CategoryDeposit reference;
  reference.folderPath = std::move(folder);
  reference.name = std::move(name);
  return reference;
}

// The category tree and its modified flag are global, so each test builds the same tree anew: K
// holds the references x.jpg, y.txt and p.jpg and the sub-categories S1 (with Deep and q.jpg) and
// S2, while L starts empty as a paste target.
class CategoryPaste : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCategories();
    // This one call must also create \K and \K\S1, because the deposits below are added straight
    // into both.
    ASSERT_TRUE(AddCategory(u"\\K\\S1\\Deep\\"));
    ASSERT_TRUE(AddCategory(u"\\K\\S2\\"));
    ASSERT_TRUE(AddCategoryDeposit(u"\\K\\", u"x.jpg", Reference(u"\\", u"x.jpg")));
    ASSERT_TRUE(AddCategoryDeposit(u"\\K\\", u"y.txt", Reference(u"\\", u"y.txt")));
    ASSERT_TRUE(AddCategoryDeposit(u"\\K\\", u"p.jpg", Reference(u"\\b\\", u"p.jpg")));
    ASSERT_TRUE(AddCategoryDeposit(u"\\K\\S1\\", u"q.jpg", Reference(u"\\b\\", u"q.jpg")));
    ASSERT_TRUE(AddCategory(u"\\L\\"));
    // Cleared after building, so that whatever the setup did to the flag cannot pass for the
    // effect of a test's own edit.
    g_categoryModified = false;
  }
  // Leaves no categories behind in the global tree for other tests of the same program.
  void TearDown() override { ClearCategories(); }

  // Pastes with the matching nonce and gives the same answer to each merge question. Where `asked`
  // is passed, it is counted up once per question and not reset here, so the caller starts it at
  // zero.
  static ItemPasteResult Paste(std::u16string_view target, const ItemDescriptorBlock& block,
                               MergeAnswer answer = MergeAnswer::kMerge, int* asked = nullptr) {
    return PasteCategoryItems({target, block, kNonce}, [&](const std::u16string&) {
      if (asked != nullptr) ++*asked;
      return answer;
    });
  }
};

}  // namespace

TEST_F(CategoryPaste, RenameNeverTakesAnotherKey) {
  // The reference would lose its key to the category: refused like a category clash.
  ASSERT_TRUE(AddCategory(u"\\K\\S3\\"));
  EXPECT_EQ(RenameCategoryChecked(u"\\K\\S3", u"x.jpg"), ItemRenameResult::kNameTaken);
  EXPECT_TRUE(CategoryDepositExists(u"\\K\\x.jpg"));
  // The path may end in a backslash or not; both forms name the same category.
  EXPECT_EQ(RenameCategoryChecked(u"\\K\\S3\\", u"S2"), ItemRenameResult::kNameTaken);
  // Category names are compared without case, so even a change of case alone finds its own name
  // taken. Tags differ here: they may be renamed from Holiday to holiday.
  EXPECT_EQ(RenameCategoryChecked(u"\\K\\S3", u"s3"), ItemRenameResult::kNameTaken);
  // The next three are refused outright instead of reported as a clash: the root cannot be
  // renamed, x.jpg is a reference and not a category, and a backslash in the new name would split
  // the path.
  EXPECT_EQ(RenameCategoryChecked(u"\\", u"R"), ItemRenameResult::kRefused);
  EXPECT_EQ(RenameCategoryChecked(u"\\K\\x.jpg", u"z.jpg"), ItemRenameResult::kRefused);
  EXPECT_EQ(RenameCategoryChecked(u"\\K\\S3", u"a\\b"), ItemRenameResult::kRefused);

  // Renaming S1 has to carry its whole subtree along: Deep and q.jpg are then found under the new
  // path and nothing is left under the old one.
  EXPECT_EQ(RenameCategoryChecked(u"\\K\\S1", u"Renamed"), ItemRenameResult::kRenamed);
  EXPECT_TRUE(CategoryExists(u"\\K\\Renamed\\Deep"));
  EXPECT_TRUE(CategoryDepositExists(u"\\K\\Renamed\\q.jpg"));
  EXPECT_FALSE(CategoryPathExists(u"\\K\\S1"));
  EXPECT_TRUE(g_categoryModified);
}

TEST_F(CategoryPaste, RootStaysAndNewNamesAreUnique) {
  EXPECT_FALSE(DeleteCategoryChecked(u"\\"));
  // The root in the list is passed over without stopping the rest, so only y.txt counts.
  EXPECT_EQ(RemoveCategoryItems({u"\\", u"\\K\\y.txt"}), 1u);
  // The returned path is the full one with a closing backslash, whichever way the parent was
  // written. The second call finds the name taken and appends (1).
  EXPECT_EQ(AddNewCategory(u"\\L", u"New Category"), u"\\L\\New Category\\");
  EXPECT_EQ(AddNewCategory(u"\\L\\", u"New Category"), u"\\L\\New Category (1)\\");
  // A category leaves with its subtree; its neighbours stay.
  ASSERT_TRUE(AddCategory(u"\\L\\New Category (1)\\Deep"));
  EXPECT_EQ(RemoveCategoryItems({u"\\L\\New Category (1)\\"}), 1u);
  EXPECT_FALSE(CategoryPathExists(u"\\L\\New Category (1)\\Deep"));
  EXPECT_TRUE(CategoryPathExists(u"\\L\\New Category"));
  EXPECT_TRUE(DeleteCategoryChecked(u"\\L\\New Category"));
  EXPECT_FALSE(CategoryPathExists(u"\\L\\New Category"));
}

TEST_F(CategoryPaste, CopiedCategoryArrivesWhole) {
  // The selection mixes a category with a reference. The category block carries both.
  const ItemTransferBlocks blocks = CategoryItemTransferBlocks({u"\\K\\S1", u"\\K\\x.jpg"}, kNonce);
  ASSERT_EQ(blocks.categoryBlock.items.size(), 2u);
  ASSERT_EQ(blocks.tagBlock.items.size(), 1u);  // tags take only the references
  EXPECT_EQ(blocks.tagBlock.items[0].name, u"\\x.jpg");
  EXPECT_EQ(blocks.tagBlock.selectionId, blocks.categoryBlock.selectionId);

  const ItemPasteResult result = Paste(u"\\L", blocks.categoryBlock);
  EXPECT_EQ(result.status, ItemPasteStatus::kPasted);
  EXPECT_TRUE(result.EveryItemArrived());
  EXPECT_TRUE(CategoryExists(u"\\L\\S1\\Deep"));
  CategoryDeposit q, x;
  ASSERT_TRUE(GetCategoryDeposit(u"\\L\\S1\\q.jpg", q));
  // The copy in \L\S1 still points to the deposit in \b\; only the category around it is new.
  EXPECT_EQ(q.folderPath, u"\\b\\");
  ASSERT_TRUE(GetCategoryDeposit(u"\\L\\x.jpg", x));
  EXPECT_EQ(x.folderPath, u"\\");
  EXPECT_TRUE(CategoryExists(u"\\K\\S1\\Deep"));  // a copy leaves the source
}

TEST_F(CategoryPaste, NeverIntoItself) {
  // S1 is pasted into itself, into its present parent, into its own child and into the root. Only
  // the root gives it a new place, and it comes last, so the refused pastes run before anything is
  // added.
  for (const char16_t* target : {u"\\K\\S1", u"\\K", u"\\K\\S1\\Deep\\", u"\\"}) {
    const ItemTransferBlocks blocks = CategoryItemTransferBlocks({u"\\K\\S1", u"\\K\\x.jpg"}, kNonce);
    const ItemPasteResult result = Paste(target, blocks.categoryBlock);
    // The refusal covers the whole block: x.jpg travels along with S1, and the status is still
    // kRefused.
    EXPECT_EQ(result.status, target == std::u16string_view(u"\\") ? ItemPasteStatus::kPasted : ItemPasteStatus::kRefused);
  }
  EXPECT_FALSE(CategoryPathExists(u"\\K\\S1\\S1"));
  // The check has to stop at a path separator: \Ka merely begins with the same letters as \K and
  // is allowed, while \k\s2 lies inside \K once case is ignored. The root contains every category,
  // so it can go nowhere.
  EXPECT_TRUE(CategoryPasteAllowed(u"\\K", u"\\Ka\\"));
  EXPECT_FALSE(CategoryPasteAllowed(u"\\K", u"\\k\\s2"));
  EXPECT_FALSE(CategoryPasteAllowed(u"\\", u"\\L"));
  // The root travels (so that the paste can say why it refuses it), and every paste refuses it.
  const ItemTransferBlocks root = CategoryItemTransferBlocks({u"\\"}, kNonce);
  EXPECT_TRUE(root.tagBlock.items.empty());
  EXPECT_EQ(Paste(u"\\L", root.categoryBlock).status, ItemPasteStatus::kRefused);
  EXPECT_FALSE(CategoryPathExists(u"\\L\\K"));
}

TEST_F(CategoryPaste, MergeQuestionDecides) {
  // S1 now exists in L but S2 does not, so pasting both raises exactly one merge question.
  ASSERT_TRUE(AddCategory(u"\\L\\S1\\"));
  const ItemTransferBlocks blocks = CategoryItemTransferBlocks({u"\\K\\S1", u"\\K\\S2"}, kNonce);
  int asked = 0;
  ItemPasteResult skipped = Paste(u"\\L", blocks.categoryBlock, MergeAnswer::kSkip, &asked);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(skipped.notArrived, 1u);  // a move must keep S1
  EXPECT_FALSE(skipped.EveryItemArrived());
  EXPECT_FALSE(CategoryPathExists(u"\\L\\S1\\Deep"));
  EXPECT_TRUE(CategoryExists(u"\\L\\S2"));

  // S1 still clashes, and the cancel must leave the existing \L\S1 without Deep.
  ItemPasteResult cancelled = Paste(u"\\L", blocks.categoryBlock, MergeAnswer::kCancel);
  EXPECT_EQ(cancelled.status, ItemPasteStatus::kCancelled);
  EXPECT_FALSE(CategoryPathExists(u"\\L\\S1\\Deep"));

  // By now L also holds S2 from the first paste, so both categories clash and kMergeAll has to
  // cover them together.
  ItemPasteResult merged = Paste(u"\\L", blocks.categoryBlock, MergeAnswer::kMergeAll);
  EXPECT_TRUE(merged.EveryItemArrived());
  EXPECT_TRUE(CategoryDepositExists(u"\\L\\S1\\q.jpg"));
}

TEST_F(CategoryPaste, ReferencesSkipTakenKeys) {
  // L holds a sub-category named like a pasted reference, and a reference to another p.jpg.
  ASSERT_TRUE(AddCategory(u"\\L\\x.jpg\\"));
  ASSERT_TRUE(AddCategoryDeposit(u"\\L\\", u"p.jpg", Reference(u"\\elsewhere\\", u"p.jpg")));
  const ItemTransferBlocks blocks = CategoryItemTransferBlocks({u"\\K\\x.jpg", u"\\K\\p.jpg", u"\\K\\y.txt"}, kNonce);
  // Pastes the references through the tag block. x.jpg meets a category and p.jpg meets another
  // reference, so both are left out, and the paste goes on to add y.txt: one added, two not
  // arrived.
  const ItemPasteResult result = PasteTagItemsIntoCategory({u"\\L", blocks.tagBlock, kNonce});
  EXPECT_EQ(result.added, 1u);
  EXPECT_EQ(result.notArrived, 2u);
  EXPECT_TRUE(CategoryExists(u"\\L\\x.jpg"));
  CategoryDeposit p;
  ASSERT_TRUE(GetCategoryDeposit(u"\\L\\p.jpg", p));
  EXPECT_EQ(p.folderPath, u"\\elsewhere\\");
  EXPECT_TRUE(CategoryDepositExists(u"\\L\\y.txt"));
}

TEST_F(CategoryPaste, TagBlockWithoutCategoryBlockAndForeignBlocks) {
  TagStore tags;
  const ItemTransferBlocks fromTag = TagItemTransferBlocks({{u"\\b\\", u"p.jpg"}}, kNonce);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(EncodeItemDescriptorBlock(fromTag.tagBlock, bytes), TransferError::kNone);
  DropPayload payload;
  // Only the tag format is put into the payload, so the category paste has to make do with the tag
  // block.
  payload.formats.emplace_back(kFormatTagDescriptor, bytes);
  // Answers with a cancel, so an unexpected merge question would keep the paste from completing
  // and fail the test.
  const auto never = [](const std::u16string&) { return MergeAnswer::kCancel; };
  PayloadPasteOutcome outcome = PasteCategoriesFromPayload(u"\\L", payload, kNonce, nullptr, never);
  EXPECT_TRUE(outcome.result.EveryItemArrived());
  EXPECT_TRUE(CategoryDepositExists(u"\\L\\p.jpg"));

  // Cleared after the paste that succeeded, so the checks below speak only of the two refused
  // ones.
  g_categoryModified = false;
  // The block still carries kNonce, so with another live nonce it counts as foreign and yields a
  // message number.
  outcome = PasteCategoriesFromPayload(u"\\K", payload, u"another transfer", nullptr, never);
  EXPECT_EQ(outcome.messageId, 119u);
  EXPECT_FALSE(g_categoryModified);
  // The nonce matches again, which leaves the missing target as the only reason to refuse.
  outcome = PasteCategoriesFromPayload(u"\\Nowhere", payload, kNonce, nullptr, never);
  EXPECT_EQ(outcome.result.status, ItemPasteStatus::kNoTarget);
  EXPECT_FALSE(g_categoryModified);
}
