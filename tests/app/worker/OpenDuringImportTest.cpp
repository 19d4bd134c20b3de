// A deposit opened from the UI thread while the worker imports files: the open goes through the engine guard,
// is refused for the whole run, and works again once the run has ended. Under ThreadSanitizer an engine call
// of the UI thread beside the worker is a reported race.
#include "FakeUi.h"
#include "app/deposits/DiskImport.h"
#include "app/external/ExternalEdits.h"
#include "app/worker/UiEngineGuard.h"
#include "tests/app/deposits/DepositFixture.h"

#include <gtest/gtest.h>

namespace {

struct CountingLauncher : Launcher {
  std::vector<std::string> opened;
  LaunchResult OpenWithDefault(const std::string& path, std::string&) override {
    opened.push_back(path);
    return LaunchResult::Started;
  }
  LaunchResult OpenWithChosen(const std::string&, std::string&) override { return LaunchResult::Cancelled; }
  bool WouldRun(const std::string&) override { return false; }
};

struct SilentPrompts : ExternalPrompts {
  std::vector<uint32_t> failures;
  void ShowFailure(uint32_t id, uint32_t, const std::u16string&, const std::u16string&) override {
    failures.push_back(id);
  }
  bool AskWriteBack(const std::u16string&) override { return true; }
  InUseAnswer AskInUse(const std::u16string&, const std::u16string&) override { return InUseAnswer::Abort; }
  bool AskOpenRunnable(const std::u16string&) override { return true; }
};

class OpenDuringImportTest : public DepositFixture {};

TEST_F(OpenDuringImportTest, AnOpenWhileTheWorkerImportsIsRefusedAndNeverRunsBesideIt) {
  MakeFolders({"t"});
  // Many small files: the folder's detail map and the volume's cluster cache grow and rehash all the time.
  for (int i = 0; i < 400; ++i) WriteFile(disk_ + "/t/f" + std::to_string(1000 + i), std::string(5000 + i, 'x'));
  WriteFile(disk_ + "/note.txt", "read me");
  CDiskImport first(fs_, records_, questions_);
  ASSERT_TRUE(first.ImportPaths({disk_ + "/note.txt"}, u"\\"));

  WorkerRig rig;
  Latch started;
  rig.host.SetOperation(kOpAddFiles, [&](WorkerContext& ctx) {
    CDiskImport import(fs_, records_, questions_);
    import.stopRequested = [&] { return ctx.StopRequested(); };
    started.Open();
    return import.ImportPaths({disk_ + "/t"}, u"\\");
  });
  CountingLauncher launcher;
  SilentPrompts prompts;
  CPrivateTempFolder folder(dir_);
  CExternalEdits edits(launcher, prompts, folder);
  int refused = 0, tried = 0;
  // What the UI thread does for a double-click, Enter, Previous/Next or the output pane.
  auto open = [&] {
    ++tried;
    CUiEngineGuard engine(rig.host);
    if (!engine) {
      ++refused;
      return;
    }
    edits.OpenDepositExternally(fs_, Utf8ToUtf16(archiveFile_), u"\\note.txt");
  };

  ASSERT_TRUE(rig.host.Start(kOpAddFiles));
  ASSERT_TRUE(started.Wait());
  while (rig.host.IsBusy()) {
    open();
    rig.ui.Pump();
  }
  ASSERT_TRUE(rig.WaitIdle());
  EXPECT_GT(tried, 0);
  EXPECT_EQ(refused, tried) << "opened beside the running import";
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_EQ(first.Report().filesStored, 1u);

  open();
  EXPECT_EQ(refused, tried - 1);
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_TRUE(prompts.failures.empty());
  EXPECT_TRUE(HasEntry(u"\\t\\f1399"));
}

}  // namespace
