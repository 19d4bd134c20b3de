/*
 * Checks when a transfer completes, how its identity travels as bytes, and how live transfers are
 * looked up. One helper builds the transfers, and its callback raises a counter owned by the test,
 * so a completion shows both in the result of OnPasteSucceeded and in that counter. A performed
 * effect has to be set before success is reported, or the report is refused.
 */
#include "app/transfer/Transfer.h"
#include "app/transfer/TransferFormats.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

std::shared_ptr<Transfer> Make(uint32_t preferred, int* completions) {
  auto t = std::make_shared<Transfer>(TransferItemKind::kDeposits, kSourceDepositList, u"/tmp/a.cxa", u"\\Photos",
                                      std::vector<std::u16string>{u"\\Photos\\a.jpg"}, preferred);
  t->SetCompletion([completions](const Transfer& done) {
    EXPECT_EQ(done.Paths().front(), u"\\Photos\\a.jpg");
    ++*completions;
  });
  return t;
}

}  // namespace

TEST(Transfer, NoncesAreRandomAndTravel) {
  std::set<TransferNonce> seen;
  for (int i = 0; i < 64; ++i) seen.insert(MakeTransferNonce());
  EXPECT_EQ(seen.size(), 64u);
  const TransferNonce n = *seen.begin();
  EXPECT_EQ(TransferNonceText(n).size(), 32u);
  EXPECT_EQ(DecodeTransferIdentity(EncodeTransferIdentity(n)), n);
  // Lengths 15 and 17 lie on either side of 16 bytes, which matches the 32-character text at two
  // characters per byte.
  EXPECT_FALSE(DecodeTransferIdentity(std::vector<uint8_t>(15, 0)));
  EXPECT_FALSE(DecodeTransferIdentity(std::vector<uint8_t>(17, 0)));
}

// Only a move that a target reported as written removes the sources, and only once.
TEST(Transfer, CompletesOnlyAfterAReportedMove) {
  int completions = 0;
  auto cut = Make(kDropEffectMove, &completions);
  EXPECT_FALSE(cut->OnPasteSucceeded());  // no performed effect yet
  cut->SetPerformedEffect(kDropEffectCopy);
  EXPECT_FALSE(cut->OnPasteSucceeded());
  cut->SetPerformedEffect(kDropEffectMove);
  EXPECT_TRUE(cut->OnPasteSucceeded());
  // The performed effect is still a move, so this refusal comes from the earlier completion and
  // the counter stays at 1.
  EXPECT_FALSE(cut->OnPasteSucceeded());
  EXPECT_EQ(completions, 1);

  auto copy = Make(kDropEffectCopy, &completions);
  copy->SetPerformedEffect(kDropEffectMove);
  EXPECT_FALSE(copy->OnPasteSucceeded());

  // With a preferred effect of 0, completion depends on the performed effect alone.
  auto drag = Make(0, &completions);
  EXPECT_FALSE(drag->OnPasteSucceeded());
  drag->SetPerformedEffect(kDropEffectCopy);
  EXPECT_FALSE(drag->OnPasteSucceeded());
  drag->SetPerformedEffect(kDropEffectMove);
  EXPECT_TRUE(drag->OnPasteSucceeded());
  EXPECT_EQ(completions, 2);
}

TEST(Transfer, RegistryFindsOnlyLiveTransfers) {
  TransferRegistry registry;
  int completions = 0;
  auto t = Make(kDropEffectCopy, &completions);
  registry.Add(t);
  EXPECT_EQ(registry.Find(t->Nonce()), t);
  EXPECT_EQ(registry.FindByText(t->NonceText()), t);
  const TransferNonce gone = t->Nonce();
  const std::u16string goneText = t->NonceText();
  // The test holds the only owning pointer, so the nonce and its text are copied before it goes.
  t.reset();
  EXPECT_EQ(registry.Find(gone), nullptr);
  EXPECT_EQ(registry.FindByText(goneText), nullptr);
}
