// A deposit opened from the UI thread while the worker imports files: the open goes through the engine guard,
// is refused for the whole run, and works again once the run has ended. Under ThreadSanitizer an engine call
// of the UI thread beside the worker is a reported race.
#include "ImportBesideFixture.h"
#include "app/external/ExternalEdits.h"
#include "app/worker/UiEngineGuard.h"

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
  WriteBackAnswer AskWriteBack(const std::u16string&) override { return WriteBackAnswer::Write; }
  InUseAnswer AskInUse(const std::u16string&, const std::u16string&) override { return InUseAnswer::Abort; }
  bool AskOpenRunnable(const std::u16string&) override { return true; }
};

class OpenDuringImportTest : public ImportBesideFixture {};

TEST_F(OpenDuringImportTest, AnOpenWhileTheWorkerImportsIsRefusedAndNeverRunsBesideIt) {
  // Many small files: the folder's detail map and the volume's cluster cache grow and rehash all the time.
  MakeImportFiles(400, 5000);
  WriteFile(disk_ + "/note.txt", "read me");
  CDiskImport first(fs_, records_, questions_);
  ASSERT_TRUE(first.ImportPaths({disk_ + "/note.txt"}, u"\\"));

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

  ASSERT_NO_FATAL_FAILURE(ImportBeside(std::nullopt, open));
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
