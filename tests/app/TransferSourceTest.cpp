#include "app/transfer/TransferBundle.h"
#include "app/transfer/ItemDescriptorBlock.h"
#include "app/transfer/TransferHost.h"
#include "app/transfer/TransferSource.h"

#include "TransferArchiveFixture.h"

#include <sys/stat.h>

#include <fstream>

namespace {

class TransferSourceTest : public TransferArchiveTest {
 protected:
  std::shared_ptr<TransferSource> Source(uint32_t preferred, std::vector<std::u16string> paths) {
    auto transfer = std::make_shared<Transfer>(TransferItemKind::kDeposits, kSourceDepositList, u"a", u"\\Photos",
                                               std::move(paths), preferred);
    transfer->SetCompletion([this](const Transfer&) { ++completions; });
    auto source = std::make_shared<TransferSource>(
        transfer,
        [this](const Transfer&, const std::function<void(ArchiveFileSystem&)>& run) {
          ++accesses;
          if (!reachable) return false;
          run(*source_);
          return true;
        },
        dir_);
    EXPECT_TRUE(source->OfferDeposits(*source_));
    return source;
  }

  int completions = 0;
  int accesses = 0;
  bool reachable = true;
};

}  // namespace

// Only the blocks exist at the start; contents and staged files are made when a target asks.
TEST_F(TransferSourceTest, RendersLazilyAndStagesPrivately) {
  auto source = Source(kDropEffectCopy, {u"\\Photos\\a.jpg", u"\\Photos\\Trip"});
  EXPECT_EQ(accesses, 0);
  EXPECT_FALSE(source->Offers(kFormatPasteSucceeded));  // a copy never completes
  std::vector<uint8_t> out;
  ASSERT_TRUE(source->Render(kFormatPreferredDropEffect, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 0, 0, 0}));
  ASSERT_TRUE(source->Render(kFormatTransferIdentity, out));
  EXPECT_EQ(DecodeTransferIdentity(out), source->GetTransfer()->Nonce());
  EXPECT_EQ(accesses, 0);

  ASSERT_TRUE(source->Render(kFormatUriList, out));
  const std::vector<std::string> paths = ParseUriList(std::string(out.begin(), out.end()));
  ASSERT_EQ(paths.size(), 2u);
  const std::string folder = paths[0].substr(0, paths[0].rfind('/'));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder + "/Trip/Deep/y.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream file(folder + "/a.jpg", std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}), Bytes(1000, 1));
  ASSERT_TRUE(source->Render(kFormatGnomeCopiedFiles, out));
  EXPECT_EQ(std::string(out.begin(), out.begin() + 5), "copy\n");
  EXPECT_EQ(accesses, 1);  // staged once

  // The next transfer ends the staging of this one.
  CTransferHost host;
  host.Begin(source);
  EXPECT_EQ(host.LiveTransferNonce(), source->GetTransfer()->NonceText());
  host.Begin(Source(kDropEffectCopy, {u"\\Photos\\a.jpg"}));
  EXPECT_FALSE(std::filesystem::exists(folder));
  host.OnArchiveClosed();
  EXPECT_EQ(host.LiveTransferNonce(), u"");

  reachable = false;
  EXPECT_FALSE(source->Render(kFormatDepositContents, out));
  EXPECT_FALSE(source->Render(kFormatUriList, out));
  EXPECT_FALSE(source->Render("text/plain", out));
}

// A cut completes only through the target's own report after its paste: the effects set on the data object
// by a target of this process, or the report on the transfer's channel after every deposit was read whole.
// Producing a format never completes anything, whoever asks for it.
TEST_F(TransferSourceTest, CutCompletesOnlyOnTheTargetsReport) {
  auto cut = Source(kDropEffectMove, {u"\\Photos\\a.jpg", u"\\Photos\\Trip"});
  std::vector<uint8_t> out;
  // A clipboard manager fetches everything offered, and asks for the completion's name too.
  for (const std::string& format : cut->Formats()) cut->Render(format, out);
  EXPECT_FALSE(cut->Offers(kFormatPasteSucceeded));
  EXPECT_FALSE(cut->Render(kFormatPasteSucceeded, out));
  cut->SetData(kFormatPerformedDropEffect, std::vector<uint8_t>{2, 0, 0, 0});
  EXPECT_EQ(completions, 0);
  cut->SetData(kFormatPasteSucceeded, std::vector<uint8_t>{2, 0, 0, 0});
  EXPECT_EQ(completions, 1);
  cut->SetData(kFormatPasteSucceeded, std::vector<uint8_t>{2, 0, 0, 0});
  EXPECT_EQ(completions, 1);

  // Over the channel: a report before every deposit went out whole is refused.
  auto other = Source(kDropEffectMove, {u"\\Photos\\a.jpg", u"\\Photos\\Trip"});
  const std::vector<std::u16string> items = other->GetTransfer()->ItemPaths();
  ASSERT_EQ(items.size(), 5u);  // a.jpg, then Trip and everything below it
  for (size_t i = 0; i < items.size(); ++i) ASSERT_EQ(other->RenderItemDetails(i, out), ChannelStatus::kOk) << i;
  ASSERT_EQ(other->ReadItem(0, 0, 999, out), ChannelStatus::kOk);  // a.jpg, one byte short
  EXPECT_FALSE(other->OnChannelReport(kDropEffectMove));
  EXPECT_EQ(completions, 1);
  ASSERT_EQ(other->ReadItem(0, 999, 10, out), ChannelStatus::kOk);
  EXPECT_EQ(out, std::vector<uint8_t>(1, Bytes(1000, 1)[999]));
  const size_t png = std::find(items.begin(), items.end(), u"\\Photos\\Trip\\x.png") - items.begin();
  ASSERT_EQ(other->ReadItem(png, 0, 1 << 20, out), ChannelStatus::kOk);
  EXPECT_EQ(out, Bytes(3000, 2));
  EXPECT_EQ(other->ReadItem(items.size(), 0, 1, out), ChannelStatus::kRefused);
  EXPECT_TRUE(other->OnChannelReport(kDropEffectMove));
  EXPECT_EQ(completions, 2);
  EXPECT_FALSE(other->OnChannelReport(kDropEffectMove));

  // A copy never completes, whatever a target reports.
  auto copy = Source(kDropEffectCopy, {u"\\Photos\\a.jpg"});
  ASSERT_EQ(copy->RenderItemDetails(0, out), ChannelStatus::kOk);
  ASSERT_EQ(copy->ReadItem(0, 0, 1000, out), ChannelStatus::kOk);
  EXPECT_FALSE(copy->OnChannelReport(kDropEffectMove));
  reachable = false;
  EXPECT_EQ(copy->ReadItem(0, 0, 1000, out), ChannelStatus::kBusy);
  EXPECT_EQ(completions, 2);
}

// A drop gets one format: the bundle carries the transfer's descriptors and identity, never the deposits'
// bytes, which a paste then copies deposit to deposit.
TEST_F(TransferSourceTest, BundleCarriesDescriptorsNotBytes) {
  Put(*source_, u"\\Photos\\big.bin", Bytes(9 << 20, 4), 0, 0);
  auto source = Source(kDropEffectCopy, {u"\\Photos\\a.jpg", u"\\Photos\\Trip", u"\\Photos\\big.bin"});
  for (const char* format : {kFormatDepositContents, kFormatShellContents}) EXPECT_FALSE(source->Offers(format));
  std::vector<uint8_t> bundle;
  ASSERT_TRUE(source->Render(kFormatTransferBundle, bundle));
  EXPECT_LT(bundle.size(), 16u << 10);
  EXPECT_EQ(accesses, 0);
  DropPayload payload;
  ASSERT_TRUE(DecodeTransferBundle(bundle, payload.formats));
  EXPECT_EQ(FindPayloadFormat(payload, kFormatDepositContents), nullptr);
  ASSERT_NE(FindPayloadFormat(payload, kFormatTransferIdentity), nullptr);
  ArchiveContentSource contents(*source_, source->GetTransfer()->ItemPaths());
  EXPECT_TRUE(
      PasteDepositsFromPayload(*other_, {.target = u"\\", .payload = payload, .contents = &contents}).EverythingWritten());
  EXPECT_EQ(Read(*other_, u"\\Trip\\x.png"), Bytes(3000, 2));
  EXPECT_EQ(Read(*other_, u"\\big.bin"), Bytes(9 << 20, 4));
  const auto record = other_->GetItemDetail(u"\\a.jpg");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->thumbnail, std::vector<uint8_t>(50, 0x11));
  EXPECT_EQ(record->TypeName(), u"Some type");
  // Without a source of the bytes the block alone writes nothing.
  EXPECT_FALSE(PasteDepositsFromPayload(*other_, {.target = u"\\Else", .payload = payload}).ok);
  EXPECT_FALSE(other_->FolderExists(u"\\Else"));

  // Every cut of a valid bundle is refused without reading past it.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  for (size_t size = 0; size < std::min<size_t>(bundle.size(), 400); ++size) {
    EXPECT_FALSE(DecodeTransferBundle(std::span(bundle).first(size), out));
    EXPECT_TRUE(out.empty());
  }
  EXPECT_TRUE(DecodeTransferBundle(std::vector<uint8_t>{0, 0, 0, 0}, out));
}

// A copy or a drag also offers the deposits directly in its folder as tag and category items, under the
// transfer's nonce; folders, what lies below them, and a cut's deposits are not offered that way.
TEST_F(TransferSourceTest, CopiesOfferTheirDepositsAsItems) {
  for (uint32_t effect : {uint32_t{kDropEffectCopy}, uint32_t{0}}) {
    auto source = Source(effect, {u"\\Photos\\Trip", u"\\Photos\\a.jpg"});
    for (const char* format : {kFormatTagDescriptor, kFormatCategoryDescriptor}) {
      std::vector<uint8_t> out;
      ASSERT_TRUE(source->Render(format, out)) << format;
      ItemDescriptorBlock block;
      ASSERT_EQ(DecodeItemDescriptorBlock(out, block), TransferError::kNone);
      EXPECT_EQ(block.selectionId, source->GetTransfer()->NonceText());
      ASSERT_EQ(block.items.size(), 1u);
      EXPECT_EQ(block.items[0].name, u"\\Photos\\a.jpg");
      EXPECT_EQ(block.items[0].attributes, 0x20);
    }
  }
  EXPECT_FALSE(Source(kDropEffectMove, {u"\\Photos\\a.jpg"})->Offers(kFormatTagDescriptor));
  EXPECT_FALSE(Source(kDropEffectCopy, {u"\\Photos\\Trip"})->Offers(kFormatCategoryDescriptor));
}
