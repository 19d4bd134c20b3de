/*
 * Runs PlaceTransferSidecars after a real paste from one archive into another. One TransferSource
 * offers two deposits with their sidecars and renders a single bundle; each case decodes it into a
 * payload, may swap the sidecar block, pastes into its own folder and then hands over a function
 * that fetches sidecars by item index. The result is the list of indexes whose sidecar was placed.
 */
#include "app/editing/model/TransferSidecarPlacing.h"

#include "../TransferArchiveFixture.h"
#include "app/helpers/SidecarName.h"
#include "app/transfer/TransferBundle.h"
#include "app/transfer/TransferSidecars.h"
#include "app/transfer/TransferSource.h"

namespace {

using TransferSidecarPlacingTest = TransferArchiveTest;

// The sidecars of another program's copy land beside their deposits; whatever that program sends that does
// not decode, and a paste that failed or stopped, places nothing of its own.
TEST_F(TransferSidecarPlacingTest, OnlyWholeSidecarsOfAWrittenPasteArePlaced) {
  Put(*source_, u"\\Photos\\a.xmp", Bytes(500, 9), 0, 4);
  Put(*source_, u"\\Photos\\b.jpg", Bytes(300, 3), 0, 0);
  Put(*source_, u"\\Photos\\b.xmp", Bytes(200, 4), 0, 0);
  auto transfer = std::make_shared<Transfer>(TransferItemKind::kDeposits, kSourceDepositList, u"a", u"\\Photos",
                                             std::vector<std::u16string>{u"\\Photos\\a.jpg", u"\\Photos\\b.jpg"},
                                             kDropEffectCopy);
  TransferSource source(
      transfer,
      [this](const Transfer&, const std::function<void(ArchiveFileSystem&)>& run) {
        run(*source_);
        return true;
      },
      dir_);
  ASSERT_TRUE(source.OfferDeposits(*source_, MakeSidecarName));
  std::vector<uint8_t> bundle;
  ASSERT_TRUE(source.Render(kFormatTransferBundle, bundle));
  const SidecarFetch honest = [&](size_t index, std::vector<uint8_t>& out) {
    return source.RenderItemSidecar(index, out) == ChannelStatus::kOk;
  };
  // Flips one bit in the first byte after the descriptor, for item 0 only, so the case also shows
  // that one bad sidecar does not hold back the next.
  const SidecarFetch brokenFirst = [&](size_t index, std::vector<uint8_t>& out) {
    if (!honest(index, out)) return false;
    if (index == 0) out[kFileDescriptorSize] ^= 1;  // its stream's marker
    return true;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> block;  // empty: the source's own
    SidecarFetch fetch;
    bool failedWrite, stopped;
    std::vector<size_t> placed;
  };
  // With two items the valid indexes are 0 and 1, so the block {0, 2} is refused whole: even item
  // 0 gets no sidecar.
  const std::vector<Case> cases = {
      {"as given", {}, honest, false, false, {0, 1}},
      {"a garbled block", {1, 2, 3}, honest, false, false, {}},
      {"an index beyond the items", EncodeSidecarItems({0, 2}), honest, false, false, {}},
      {"a garbled sidecar", {}, brokenFirst, false, false, {1}},
      {"none given", {}, [](size_t, std::vector<uint8_t>&) { return false; }, false, false, {}},
      {"a failed write", {}, honest, true, false, {}},
      {"stopped", {}, honest, false, true, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    DropPayload payload;
    ASSERT_TRUE(DecodeTransferBundle(bundle, payload.formats));
    for (auto& [name, bytes] : payload.formats) {
      if (name == kFormatTransferSidecars && !c.block.empty()) bytes = c.block;
    }
    ArchiveContentSource contents(*source_, transfer->ItemPaths());
    // A single digit names the folder, which holds for at most ten cases.
    const std::u16string target = u"\\In" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    DepositPasteOutcome paste =
        PasteDepositsFromPayload(*other_, {.target = target, .payload = payload, .contents = &contents});
    ASSERT_TRUE(paste.EverythingWritten());
    // The deposits were all written; only the reported outcome is changed, so it alone must keep
    // the sidecars out.
    if (c.failedWrite) paste.failed = 1;
    const std::atomic<bool> stop{c.stopped};
    EXPECT_EQ(PlaceTransferSidecars(*other_, payload, paste, c.fetch, stop), c.placed);
    // Index 0 is a.jpg, so a.xmp must exist exactly when 0 was placed; for the garbled sidecar,
    // with only 1 placed, it must be absent.
    const bool first = std::find(c.placed.begin(), c.placed.end(), 0) != c.placed.end();
    EXPECT_EQ(other_->Exists(target + u"\\a.xmp", CDepositPath::kModeAbsolute), first);
    if (first) {
      EXPECT_EQ(Read(*other_, target + u"\\a.xmp"), Bytes(500, 9));
      EXPECT_EQ(other_->GetItemDetail(target + u"\\a.xmp")->icon.size(), 4u);
    }
  }
}

}  // namespace
