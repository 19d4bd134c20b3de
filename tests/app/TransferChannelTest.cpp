// The transfer's channel with both of its ends: a source serving its transfer, a paste reading it.
#include "app/helpers/SidecarName.h"
#include "app/transfer/ChannelContents.h"
#include "app/transfer/TransferBundle.h"
#include "app/transfer/TransferChannel.h"
#include "app/transfer/TransferSidecars.h"
#include "app/transfer/TransferSource.h"

#include "TransferArchiveFixture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>

namespace {

class TransferChannelTest : public TransferArchiveTest {
 protected:
  void SetUp() override {
    TransferArchiveTest::SetUp();
    Put(*source_, u"\\Photos\\big.bin", Bytes((9 << 20) + 123, 5), 10, 10);
    server_ = std::make_unique<CTransferChannelServer>(
        dir_, [this](const TransferNonce& nonce) { return live_ && live_->GetTransfer()->Nonce() == nonce ? live_ : nullptr; },
        [](const std::function<void()>& f) {
          f();
          return true;
        });
    server_->SetUnreported([this](const std::shared_ptr<TransferSource>&) { ++unreported; });
    ASSERT_TRUE(server_->Start());
  }

  void Give(uint32_t effect, std::vector<std::u16string> paths) {
    auto transfer = std::make_shared<Transfer>(TransferItemKind::kDeposits, kSourceDepositList, u"a", u"\\Photos",
                                               std::move(paths), effect);
    transfer->SetCompletion([this](const Transfer&) { ++completions; });
    live_ = std::make_shared<TransferSource>(
        transfer,
        [this](const Transfer&, const std::function<void(ArchiveFileSystem&)>& run) {
          if (busyAnswers > 0) return --busyAnswers, false;
          run(*source_);
          return true;
        },
        dir_);
    ASSERT_TRUE(live_->OfferDeposits(*source_, MakeSidecarName));
    const std::string& address = server_->Address();
    live_->OfferBlock(kFormatTransferChannel, std::vector<uint8_t>(address.begin(), address.end()));
  }

  // What a paste in another program gets from the clipboard.
  DropPayload Payload() {
    std::vector<uint8_t> bundle;
    EXPECT_TRUE(live_->Render(kFormatTransferBundle, bundle));
    DropPayload payload;
    EXPECT_TRUE(DecodeTransferBundle(bundle, payload.formats));
    return payload;
  }

  std::string Address(const DropPayload& payload) {
    const std::vector<uint8_t>* address = FindPayloadFormat(payload, kFormatTransferChannel);
    return address ? std::string(address->begin(), address->end()) : std::string();
  }

  std::unique_ptr<CTransferChannelServer> server_;
  std::shared_ptr<TransferSource> live_;
  int completions = 0;
  int busyAnswers = 0;
  std::atomic<int> unreported{0};
};

}  // namespace

// A run that was killed leaves its channel's folder and socket behind: the next start removes them, and never a
// folder whose socket a running program serves.
TEST_F(TransferChannelTest, TheNextStartRemovesTheFoldersOfKilledRuns) {
  const std::string stale = dir_ + "/" + std::string(kChannelFolderPrefix) + "killed";
  ASSERT_EQ(::mkdir(stale.c_str(), 0700), 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = stale + "/s";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);  // as a kill leaves it: the socket's file stays, no one listens

  CTransferChannelServer next(dir_, [](const TransferNonce&) { return nullptr; }, [](const std::function<void()>& f) {
    f();
    return true;
  });
  ASSERT_TRUE(next.Start());
  struct stat info {};
  EXPECT_NE(::lstat(stale.c_str(), &info), 0) << "the killed run's folder stayed";
  EXPECT_EQ(::lstat(server_->Address().c_str(), &info), 0) << "the running program's socket went";
  EXPECT_EQ(::lstat(next.Address().c_str(), &info), 0);
}

// A cut pasted by another program: the bytes come in pieces, and the sources go only on the paste's report.
TEST_F(TransferChannelTest, PasteReadsInPiecesAndReportsTheMove) {
  Give(kDropEffectMove, {u"\\Photos\\a.jpg", u"\\Photos\\Trip", u"\\Photos\\big.bin"});
  const DropPayload payload = Payload();
  CTransferChannelClient client;
  ASSERT_TRUE(client.Connect(Address(payload), live_->GetTransfer()->Nonce()));
  int pauses = 0;
  busyAnswers = 3;  // the source's worker holds its archive for a while
  ChannelContentSource contents(client, nullptr, [&] { ++pauses; });
  const DepositPasteOutcome outcome =
      PasteDepositsFromPayload(*other_, {.target = u"\\In", .payload = payload, .move = true, .contents = &contents});
  EXPECT_TRUE(outcome.EverythingWritten());
  EXPECT_EQ(pauses, 3);
  EXPECT_EQ(Read(*other_, u"\\In\\big.bin"), Bytes((9 << 20) + 123, 5));
  EXPECT_EQ(Read(*other_, u"\\In\\Trip\\x.png"), Bytes(3000, 2));
  EXPECT_EQ(other_->GetItemDetail(u"\\In\\a.jpg")->thumbnail, std::vector<uint8_t>(50, 0x11));
  EXPECT_EQ(completions, 0);  // reading everything is not a completion
  EXPECT_EQ(client.Report(kDropEffectMove), ChannelStatus::kOk);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(client.Report(kDropEffectMove), ChannelStatus::kRefused);
  EXPECT_EQ(completions, 1);
}

// A reader that takes a part, a report on a copy, a wrong nonce and an oversized piece complete nothing.
TEST_F(TransferChannelTest, NothingButAWholePasteCompletes) {
  Give(kDropEffectMove, {u"\\Photos\\big.bin"});
  CTransferChannelClient client;
  ASSERT_TRUE(client.Connect(server_->Address(), live_->GetTransfer()->Nonce()));
  std::vector<uint8_t> out;
  ASSERT_EQ(client.Details(0, out), ChannelStatus::kOk);
  ASSERT_EQ(client.Read(0, 0, kChannelPieceLimit, out), ChannelStatus::kOk);
  EXPECT_EQ(out.size(), kChannelPieceLimit);
  EXPECT_EQ(client.Read(0, 0, kChannelPieceLimit + 1, out), ChannelStatus::kRefused);
  EXPECT_EQ(client.Read(1, 0, 1, out), ChannelStatus::kRefused);
  EXPECT_EQ(client.Read(0, (9 << 20) + 100, 100, out), ChannelStatus::kRefused);  // past the end
  EXPECT_EQ(client.Report(kDropEffectMove), ChannelStatus::kRefused);
  EXPECT_TRUE(Read(*source_, u"\\Photos\\big.bin").size() > 0);

  TransferNonce wrong = live_->GetTransfer()->Nonce();
  wrong[0] ^= 1;
  CTransferChannelClient stranger;
  ASSERT_TRUE(stranger.Connect(server_->Address(), wrong));
  EXPECT_EQ(stranger.Details(0, out), ChannelStatus::kRefused);
  EXPECT_EQ(stranger.Report(kDropEffectMove), ChannelStatus::kRefused);

  Give(kDropEffectCopy, {u"\\Photos\\a.jpg"});
  CTransferChannelClient copy;
  ASSERT_TRUE(copy.Connect(server_->Address(), live_->GetTransfer()->Nonce()));
  ASSERT_EQ(copy.Details(0, out), ChannelStatus::kOk);
  ASSERT_EQ(copy.Read(0, 0, 1000, out), ChannelStatus::kOk);
  EXPECT_EQ(copy.Report(kDropEffectMove), ChannelStatus::kRefused);
  EXPECT_EQ(completions, 0);
}

// A paste that read a whole cut and ended without its report (its program died before its flush) completes
// nothing, and the source hears that its items were kept; a part read, a report or a copy says nothing.
TEST_F(TransferChannelTest, ACutReadWholeWithoutItsReportKeepsTheItemsAndSaysSo) {
  struct Case {
    uint32_t effect;
    bool readAll;
    bool report;
    int unreportedAfter;
  };
  const Case cases[] = {
      {kDropEffectMove, true, false, 1},
      {kDropEffectMove, false, false, 0},
      {kDropEffectMove, true, true, 0},
      {kDropEffectCopy, true, false, 0},
  };
  int expected = 0;
  std::u16string target = u"\\In0";
  for (const Case& c : cases) {
    ++target.back();  // a folder of its own for each paste
    Give(c.effect, {u"\\Photos\\a.jpg", u"\\Photos\\big.bin"});
    const DropPayload payload = Payload();
    {
      CTransferChannelClient client;
      ASSERT_TRUE(client.Connect(Address(payload), live_->GetTransfer()->Nonce()));
      if (c.readAll) {
        ChannelContentSource contents(client, nullptr, [] {});
        ASSERT_TRUE(PasteDepositsFromPayload(*other_, {.target = target, .payload = payload, .move = true,
                                                       .contents = &contents})
                        .EverythingWritten());
      } else {
        std::vector<uint8_t> out;
        ASSERT_EQ(client.Details(1, out), ChannelStatus::kOk);
      }
      if (c.report) { EXPECT_EQ(client.Report(kDropEffectMove), ChannelStatus::kOk); }
    }  // the paste's program ends: its connection closes
    expected += c.unreportedAfter;
    // The source's side notices the close on its own thread.
    for (int i = 0; i < 3000 && unreported.load() < expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(unreported.load(), expected) << c.effect << c.readAll << c.report;
    EXPECT_EQ(completions, c.report ? 1 : 0);
    completions = 0;
    EXPECT_EQ(Read(*source_, u"\\Photos\\big.bin"), Bytes((9 << 20) + 123, 5));  // the channel removes nothing
  }
  // The last case said nothing: no late call may come for it either.
  server_.reset();
  EXPECT_EQ(unreported.load(), expected);
}

// The address comes from the clipboard: only a socket of this user in a folder closed to everyone else is
// connected to.
TEST_F(TransferChannelTest, OnlyPrivateSocketsAreConnected) {
  Give(kDropEffectCopy, {u"\\Photos\\a.jpg"});
  const TransferNonce nonce = live_->GetTransfer()->Nonce();
  const std::string open = dir_ + "/open";
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = open + "/s";
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  const std::string link = dir_ + "/link";
  ASSERT_EQ(::symlink(server_->Address().c_str(), link.c_str()), 0);
  for (const std::string& bad : {path, link, dir_ + "/a.cxa", std::string("relative/s"), std::string(200, '/'),
                                 std::string()}) {
    CTransferChannelClient client;
    EXPECT_FALSE(client.Connect(bad, nonce)) << bad;
  }
  ::close(fd);
  CTransferChannelClient client;
  EXPECT_TRUE(client.Connect(server_->Address(), nonce));
  // A server that went away breaks the paste instead of hanging it.
  server_.reset();
  std::vector<uint8_t> out;
  EXPECT_EQ(client.Details(0, out), ChannelStatus::kBroken);
}

// A cut's sidecars come with it: the source names each deposit that brings one not given itself, gives it when
// asked, and lets the move take it only when the target said it placed it and it is still as it was given.
TEST_F(TransferChannelTest, SidecarsTravelAndGoWithTheMoveOnlyWhenPlaced) {
  Put(*source_, u"\\Photos\\a.xmp", Bytes(700, 9), 0, 4);
  Put(*source_, u"\\Photos\\Trip\\x.xmp", Bytes(10, 3), 0, 0);  // inside the given folder
  Put(*source_, u"\\Photos\\c.jpg", Bytes(10, 4), 0, 0);
  Put(*source_, u"\\Photos\\c.xmp", Bytes(10, 5), 0, 0);  // given itself
  struct Case {
    const char* name;
    bool placed;
    bool changedHere;  // the sidecar was edited here after it was given
    std::vector<std::u16string> carried;
  };
  const std::vector<Case> cases = {
      {"placed", true, false, {u"\\Photos\\a.xmp"}},
      {"placed, then changed here", true, true, {}},
      {"not placed (an older target)", false, false, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::u16string target = u"\\In" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    Put(*source_, u"\\Photos\\a.xmp", Bytes(700, 9), 0, 4);
    completions = 0;
    Give(kDropEffectMove, {u"\\Photos\\a.jpg", u"\\Photos\\Trip", u"\\Photos\\c.jpg", u"\\Photos\\c.xmp"});
    const DropPayload payload = Payload();
    const std::vector<uint8_t>* block = FindPayloadFormat(payload, kFormatTransferSidecars);
    ASSERT_NE(block, nullptr);
    std::vector<uint32_t> items;
    ASSERT_EQ(DecodeSidecarItems(*block, 100, items), TransferError::kNone);
    EXPECT_EQ(items, std::vector<uint32_t>{0});  // a.jpg only
    CTransferChannelClient client;
    ASSERT_TRUE(client.Connect(Address(payload), live_->GetTransfer()->Nonce()));
    std::vector<uint8_t> out;
    EXPECT_EQ(client.SidecarPlaced(0), ChannelStatus::kRefused);  // never given
    EXPECT_EQ(client.Sidecar(1, out), ChannelStatus::kRefused);   // the folder
    ChannelContentSource contents(client, nullptr, [] {});
    ASSERT_TRUE(
        PasteDepositsFromPayload(*other_, {.target = target, .payload = payload, .move = true, .contents = &contents})
            .EverythingWritten());
    ASSERT_EQ(client.Sidecar(0, out), ChannelStatus::kOk);
    TransferSidecar sidecar;
    ASSERT_EQ(DecodeTransferSidecar(out, sidecar), TransferError::kNone);
    EXPECT_EQ(std::vector<uint8_t>(sidecar.contents.data.begin(), sidecar.contents.data.end()), Bytes(700, 9));
    EXPECT_EQ(sidecar.contents.icon.size(), 4u);
    if (c.placed) { EXPECT_EQ(client.SidecarPlaced(0), ChannelStatus::kOk); }
    if (c.changedHere) Put(*source_, u"\\Photos\\a.xmp", Bytes(700, 8), 0, 4);
    EXPECT_EQ(client.Report(kDropEffectMove), ChannelStatus::kOk);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(live_->GetTransfer()->CarriedSidecars(), c.carried);
  }
}

// A request of a kind the source does not know (a newer program's) is refused at once: "busy" would make the
// asker wait for ever.
TEST_F(TransferChannelTest, UnknownRequestsAreRefused) {
  Give(kDropEffectCopy, {u"\\Photos\\a.jpg"});
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& path = server_->Address();
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const TransferNonce nonce = live_->GetTransfer()->Nonce();
  for (uint8_t kind : {0, 6, 255}) {
    uint8_t request[40] = {kind};
    std::copy(nonce.begin(), nonce.end(), request + 4);
    ASSERT_EQ(::send(fd, request, sizeof request, MSG_NOSIGNAL), ssize_t(sizeof request));
    uint8_t reply[12] = {};
    ASSERT_EQ(::recv(fd, reply, sizeof reply, MSG_WAITALL), ssize_t(sizeof reply));
    EXPECT_EQ(reply[0], static_cast<uint8_t>(ChannelStatus::kRefused)) << int(kind);
  }
  ::close(fd);
}
