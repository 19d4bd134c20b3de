// The program's import, extract and delete as the window runs them: on the worker, with the questions and
// messages on the UI thread.
#include "AppTestEnvironment.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "app/worker/WorkerHost.h"
#include "browsers/panes/BrowserPanes.h"
#include "browsers/views/DepositView.h"
#include "engine/ArchiveFileSystem.h"
#include "engine/ArchiveLayout.h"
#include "engine/WideString.h"
#include "resources/resource.h"

namespace {

// Each test builds a disk tree and an empty archive, queues the prompt's answers, starts a command
// and waits for the worker before it looks at the archive or the output folder. Answers must be
// queued before the command that asks for them.
class DepositCommandsFixture : public AppFixture {
protected:
    std::filesystem::path m_disk;

    // ASSERT macros return from the function they stand in, so this helper has to stay void, and a
    // failure here does not end the calling test.
    void StartWithArchive()
    {
        ASSERT_TRUE(Start());
        m_disk = m_configHome.parent_path() / "disk";
        std::filesystem::create_directories(m_disk / "album" / "inner");
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before an import can read it.
        std::ofstream(m_disk / "album" / "inner" / "b.txt") << "bee";
        std::ofstream(m_disk / "a.txt") << "ay";
        ASSERT_TRUE(App().GetArchive().Create(Utf8ToUtf16((m_configHome.parent_path() / "a.cxa").string()),
                                              kDefaultArchiveSize));
    }
    // Lets the worker's run and its calls onto the UI thread go through until it has ended.
    void WaitForWorker()
    {
        // The deadline keeps a worker that hangs from blocking the whole test run; a steady clock
        // is not moved by changes of the system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (App().Worker().IsBusy() && std::chrono::steady_clock::now() < end) {
            // Without the pump, a call the worker places on the UI thread would not run here, and
            // the loop would last until its deadline.
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(App().Worker().IsBusy());
    }
    // Add File of one file of the disk folder, run to its end.
    void AddDiskFile(const char* name)
    {
        ScriptedAnswer files;
        files.paths = {wxString::FromUTF8((m_disk / name).string())};
        // The answer is queued first because the command asks for its files while it runs.
        m_prompt->answers.push_back(files);
        ASSERT_TRUE(Command(ID_ADD_FILE));
        WaitForWorker();
    }
    std::string Deposit(const std::u16string& path)
    {
        std::vector<uint8_t> out;
        App().GetArchive().ReadDeposit(path, out);
        return {out.begin(), out.end()};
    }
};

TEST_F(DepositCommandsFixture, AddFilesAndAddFolderImportWhatWasChosen)
{
    StartWithArchive();
    AddDiskFile("a.txt");
    EXPECT_EQ(Deposit(u"\\a.txt"), "ay");

    // A folder answer carries its path in text, whereas a file answer carries a list in paths.
    ScriptedAnswer folder;
    folder.text = wxString::FromUTF8((m_disk / "album").string());
    m_prompt->answers.push_back(folder);
    ASSERT_TRUE(Command(ID_ADD_FOLDER));
    WaitForWorker();
    EXPECT_EQ(Deposit(u"\\album\\inner\\b.txt"), "bee");
    // Exactly two questions means that neither import asked about replacing anything, since both
    // went into an archive without those deposits.
    ASSERT_EQ(m_prompt->asked.size(), 2u);
    EXPECT_EQ(m_prompt->asked[0].kind, "files");
    EXPECT_EQ(m_prompt->asked[1].kind, "folder");
    EXPECT_TRUE(m_prompt->Messages().empty());

    // An existing deposit asks before it is replaced; the answer comes from the UI thread.
    std::ofstream(m_disk / "a.txt") << "changed";
    ScriptedAnswer again;
    again.paths = {wxString::FromUTF8((m_disk / "a.txt").string())};
    ScriptedAnswer keep;
    keep.result = IDNO;
    // Assigning replaces the whole queue, so the order is fixed: first the file to add, then No to
    // the replace question.
    m_prompt->answers = {again, keep};
    ASSERT_TRUE(Command(ID_ADD_FILE));
    WaitForWorker();
    EXPECT_EQ(m_prompt->asked.back().kind, "deposit replace");
    // The disk file now holds "changed", so reading "ay" shows that the refusal kept the old
    // deposit.
    EXPECT_EQ(Deposit(u"\\a.txt"), "ay");
    Stop();
}

TEST_F(DepositCommandsFixture, ExtractWritesTheSelectionAndSaysSo)
{
    StartWithArchive();
    ScriptedAnswer folder;
    folder.text = wxString::FromUTF8((m_disk / "album").string());
    m_prompt->answers.push_back(folder);
    ASSERT_TRUE(Command(ID_ADD_FOLDER));
    WaitForWorker();

    const std::filesystem::path out = m_configHome.parent_path() / "out";
    std::filesystem::create_directories(out);
    ScriptedAnswer target;
    target.text = wxString::FromUTF8(out.string());
    m_prompt->answers.push_back(target);
    // The selection is set on the worker directly, so this test does not depend on the list view.
    App().Worker().Selection().SetSelectedDeposits({u"\\album"});
    ASSERT_TRUE(App().Worker().Start(kOpExtract));
    WaitForWorker();
    // The selected folder itself is recreated under the target: \album gives
    // out/album/inner/b.txt, not out/inner/b.txt.
    std::ifstream in(out / "album" / "inner" / "b.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bee");
    // The count covers the import as well, so the single message also shows that adding the folder
    // reported nothing.
    ASSERT_EQ(m_prompt->Messages().size(), 1u);
    EXPECT_EQ(m_prompt->Messages()[0], LoadResString(IDS_EXTRACT_FINISHED));

    // The selection is set again before the delete, so the test does not rely on it outlasting the
    // extract.
    App().Worker().Selection().SetSelectedDeposits({u"\\album"});
    ASSERT_TRUE(App().Worker().Start(kOpDeleteSelection));
    WaitForWorker();
    EXPECT_FALSE(App().GetArchive().FolderExists(u"\\album\\"));
    Stop();
}

// The ribbon's Extract takes what the deposit list selects.
TEST_F(DepositCommandsFixture, ExtractCommandTakesTheListSelection)
{
    StartWithArchive();
    AddDiskFile("a.txt");
    // The list has to learn of the new deposit before SelectAll, so the change is broadcast and
    // pending events are run first.
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    Pump();
    CDepositView* list = GetDepositView(App());
    ASSERT_NE(list, nullptr);
    list->SelectAll();
    // Checking the selection here separates a list that was not refreshed from a fault in the
    // extract command below.
    ASSERT_EQ(list->SelectedPaths(), (std::vector<std::u16string>{u"\\a.txt"}));

    const std::filesystem::path out = m_configHome.parent_path() / "out";
    std::filesystem::create_directories(out);
    ScriptedAnswer target;
    target.text = wxString::FromUTF8(out.string());
    m_prompt->answers.push_back(target);
    ASSERT_TRUE(Command(ID_EXTRACT_DEPOSIT));
    WaitForWorker();
    std::ifstream in(out / "a.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ay");
    Stop();
}

}  // namespace
