// The program's import, extract and delete as the window runs them: on the worker, with the questions and
// messages on the UI thread.
#include "AppTestEnvironment.h"

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

#include "program/archive/ArchiveLifecycle.h"
#include "app/deposits/wx/ImportWaitBox.h"
#include "app/worker/WorkerHost.h"
#include "program/panes/BrowserPanes.h"
#include "browsers/views/DepositView.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include <algorithm>

#include "pictures/properties/XmpProperties.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "resources/resource.h"

namespace {

// The import's please-wait box when one is shown.
CImportWaitBox* ShownWaitBox()
{
    // A box that is hidden but still listed, as one awaiting deferred deletion is, does not count
    // as shown.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<CImportWaitBox*>(window); box && box->IsShown()) return box;
    return nullptr;
}

// Gives the tests a running program, a small disk tree to import from and helpers that run one
// command to its end. Answers go into the prompt's queue before the command that asks for them,
// because the command asks while it runs.
class DepositCommandsFixture : public AppFixture {
protected:
    // The import source, set and filled by StartWithoutArchive. It holds a.txt ("ay") and
    // album/inner/b.txt ("bee"), and lies beside the archive file rather than around it.
    std::filesystem::path m_disk;

    void StartWithArchive()
    {
        StartWithoutArchive();
        ASSERT_TRUE(App().GetArchive().Create(Utf8ToUtf16((m_configHome.parent_path() / "a.cxa").string()),
                                              kDefaultArchiveSize));
    }
    void StartWithoutArchive()
    {
        ASSERT_TRUE(Start());
        m_disk = m_configHome.parent_path() / "disk";
        std::filesystem::create_directories(m_disk / "album" / "inner");
        // Each stream is a temporary that closes at the end of its statement, so the bytes are on
        // disk before an import reads them.
        std::ofstream(m_disk / "album" / "inner" / "b.txt") << "bee";
        std::ofstream(m_disk / "a.txt") << "ay";
    }
    // Lets the worker's run and its calls onto the UI thread go through until it has ended.
    void WaitForWorker()
    {
        // Inside the fixture this name hides the free WaitForWorker() of the test environment. The
        // deadline turns a worker that hangs into a failed expectation instead of an endless loop.
        const auto end = WaitDeadline();
        while (App().Worker().IsBusy() && std::chrono::steady_clock::now() < end) {
            // The worker's questions are answered on this thread, so sleeping without pumping
            // would leave a worker that waits for an answer stuck until the deadline.
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(App().Worker().IsBusy());
    }
    // The ribbon's Extract into a new disk folder of this name, chosen in the folder question, run to its end.
    std::filesystem::path ExtractCommandInto(const char* name)
    {
        const std::filesystem::path out = m_configHome.parent_path() / name;
        std::filesystem::create_directories(out);
        ScriptedAnswer target;
        target.text = wxString::FromUTF8(out.string());
        m_prompt->answers.push_back(target);
        // EXPECT rather than ASSERT, since a fatal gtest assertion needs a function returning void
        // and this one returns the folder.
        EXPECT_TRUE(Command(ID_EXTRACT_DEPOSIT));
        WaitForWorker();
        return out;
    }
    // Add File of one file of the disk folder, run to its end.
    void AddDiskFile(const char* name)
    {
        ScriptedAnswer files;
        files.paths = {wxString::FromUTF8((m_disk / name).string())};
        // Appended behind whatever is queued already, so a caller can put the answers to earlier
        // questions in front.
        m_prompt->answers.push_back(files);
        ASSERT_TRUE(Command(ID_ADD_FILE));
        WaitForWorker();
    }
    std::string Deposit(const std::u16string& path)
    {
        // The bytes are taken over as they are. If the read leaves the buffer empty the result is
        // "", which the callers' comparisons then report.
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

    ScriptedAnswer folder;
    folder.text = wxString::FromUTF8((m_disk / "album").string());
    m_prompt->answers.push_back(folder);
    ASSERT_TRUE(Command(ID_ADD_FOLDER));
    WaitForWorker();
    EXPECT_EQ(Deposit(u"\\album\\inner\\b.txt"), "bee");
    // One question for each command and no message: an import that succeeds is silent.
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
    // Assigning drops what was left in the queue. The answers stand in the order of the questions:
    // first the file to add, then No to replacing it.
    m_prompt->answers = {again, keep};
    ASSERT_TRUE(Command(ID_ADD_FILE));
    WaitForWorker();
    EXPECT_EQ(m_prompt->asked.back().kind, "deposit replace");
    // The disk file now says "changed", so "ay" shows that No kept the stored content.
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
    // The selection is handed straight to the worker and the operation started by its number,
    // without the ribbon command or the deposit list.
    App().Worker().Selection().SetSelectedDeposits({u"\\album"});
    ASSERT_TRUE(App().Worker().Start(kOpExtract));
    WaitForWorker();
    // The selected folder itself is recreated below the target, so \album\inner\b.txt lands in
    // out/album/inner/b.txt.
    std::ifstream in(out / "album" / "inner" / "b.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bee");
    // The import before it added no message, so the single one here belongs to the extract.
    ASSERT_EQ(m_prompt->Messages().size(), 1u);
    EXPECT_EQ(m_prompt->Messages()[0], LoadResString(IDS_EXTRACT_FINISHED));

    // Set afresh for the delete, so that it does not depend on what the extract left selected.
    App().Worker().Selection().SetSelectedDeposits({u"\\album"});
    ASSERT_TRUE(App().Worker().Start(kOpDeleteSelection));
    WaitForWorker();
    EXPECT_FALSE(App().GetArchive().FolderExists(u"\\album\\"));
    Stop();
}

// With no archive open, Add File makes one first; a cancelled creation adds nothing and starts nothing.
TEST_F(DepositCommandsFixture, AddFileWithNoArchiveCreatesOneFirst)
{
    StartWithoutArchive();
    ScriptedAnswer cancelled;
    cancelled.result = IDCANCEL;
    m_prompt->answers.push_back(cancelled);
    // True means that a handler took the command, not that something was added; the cancelled
    // creation still counts as handled.
    ASSERT_TRUE(Command(ID_ADD_FILE));
    EXPECT_FALSE(App().Worker().IsBusy());
    EXPECT_FALSE(App().GetArchive().IsOpen());
    ASSERT_EQ(m_prompt->asked.size(), 1u);
    EXPECT_EQ(m_prompt->asked[0].kind, "files");

    const std::filesystem::path archive = m_configHome.parent_path() / "new.cxa";
    ScriptedAnswer where;
    where.paths = {wxString::FromUTF8(archive.string())};
    ScriptedAnswer password;
    // AddDiskFile appends the file choice, so the queue reads archive path, password, file to add.
    m_prompt->answers = {where, password};
    AddDiskFile("a.txt");
    EXPECT_TRUE(App().GetArchive().IsOpen());
    EXPECT_EQ(App().GetArchive().archivePath, Utf8ToUtf16(archive.string()));
    EXPECT_EQ(Deposit(u"\\a.txt"), "ay");
    // The archive made on the way is named in the title and kept among the recent archives.
    EXPECT_TRUE(Frame().GetTitle().EndsWith(" - new.cxa")) << Frame().GetTitle();
    // Must hold before front() is called, which is undefined on an empty vector.
    ASSERT_FALSE(App().Archives().Recent().Paths().empty());
    EXPECT_EQ(App().Archives().Recent().Paths().front(), Utf8ToUtf16(archive.string()));
    // The list still holds the cancelled question from above: 1 + 3 (archive path, password,
    // files) = 4. The archive path and the files to add are both asked as kind "files".
    ASSERT_EQ(m_prompt->asked.size(), 4u);
    EXPECT_EQ(m_prompt->asked[2].kind, "new password");
    EXPECT_EQ(m_prompt->asked[3].kind, "files");
    EXPECT_TRUE(m_prompt->Messages().empty());
    EXPECT_EQ(ShownWaitBox(), nullptr);
    Stop();
}

// The please-wait box stands over the frame while the import runs; its Cancel stops the import, and the
// summary comes after the box is gone.
TEST_F(DepositCommandsFixture, TheWaitBoxStopsTheImportAndLeavesBeforeTheSummary)
{
    StartWithArchive();
    AddDiskFile("a.txt");
    std::ofstream(m_disk / "a.txt") << "changed";
    // Both start at the opposite of what is expected below, so a question or summary that never
    // comes fails the test too.
    bool boxDuringQuestion = false, boxDuringSummary = true;
    m_prompt->onAsk = [&](const CScriptedUserPrompt::Question& q) {
        CImportWaitBox* box = ShownWaitBox();
        if (q.kind == "deposit replace") {
            boxDuringQuestion = box && box->GetParent() == App().GetMainFrame();
            // Cancel is clicked while the replace question is being asked. The queued Yes must
            // then not replace the deposit, which is why "ay" is expected at the end.
            if (box) Click(*box, IDCANCEL);
        }
        if (q.kind == "message") boxDuringSummary = box != nullptr;
    };
    ScriptedAnswer files, yes;
    files.paths = {wxString::FromUTF8((m_disk / "a.txt").string())};
    yes.result = IDYES;
    m_prompt->answers = {files, yes};
    ASSERT_TRUE(Command(ID_ADD_FILE));
    WaitForWorker();
    // The handler refers to locals of this test, so it is taken off before they go out of scope.
    m_prompt->onAsk = nullptr;
    EXPECT_TRUE(boxDuringQuestion);
    EXPECT_FALSE(boxDuringSummary);
    EXPECT_EQ(Deposit(u"\\a.txt"), "ay");
    ASSERT_EQ(m_prompt->Messages().size(), 1u);
    EXPECT_NE(m_prompt->Messages()[0].Find("The archive holds none of this import.\n"
                                           "The import was stopped before the rest."),
              wxNOT_FOUND)
        << m_prompt->Messages()[0];
    // Lets deferred deletions and late events run, to show that no box comes back after the
    // summary.
    Pump();
    EXPECT_EQ(ShownWaitBox(), nullptr);
    Stop();
}

// What escapes a worker operation is reported by its kind through the library's texts, never as the
// exception's own name.
TEST_F(DepositCommandsFixture, ExceptionsEscapingAWorkerOperationAreReportedByKind)
{
    StartWithArchive();
    // Pairs what is thrown with the text the user must see. The last case throws an int, which a
    // handler for std::exception alone would miss.
    struct Case {
        const char* name;
        std::function<void()> raise;
        uint32_t message;
    } cases[] = {{"memory", [] { throw std::bad_alloc(); }, AFX_IDS_MEMORY_EXCEPTION},
                 {"argument", [] { throw std::invalid_argument("bad size"); }, IDS_INVALID_PARAMETER},
                 {"other", [] { throw std::runtime_error("engine state"); }, IDS_INVALID_PARAMETER},
                 {"no exception class", [] { throw 7; }, IDS_INVALID_PARAMETER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages are counted per case, so those of the case before must go.
        m_prompt->asked.clear();
        // Replaces the program's own extract with one that throws on the worker. The captured
        // reference is to an element of `cases`, which outlives the run.
        App().Worker().SetOperation(kOpExtract, [&c](WorkerContext&) -> bool {
            c.raise();
            return true;
        });
        ASSERT_TRUE(App().Worker().Start(kOpExtract));
        WaitForWorker();
        // Without this, a missing text could match an equally empty message and the comparison
        // below would prove nothing.
        ASSERT_FALSE(LoadResString(c.message).empty());
        EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{LoadResString(c.message)});
        ASSERT_EQ(m_prompt->asked.size(), 1u);
        // Masked, because the style may carry other bits such as the buttons.
        EXPECT_EQ(m_prompt->asked[0].style & mb::kIconExclamation, mb::kIconExclamation);
    }
    Stop();
}

// The ribbon's Extract takes what the deposit list selects.
TEST_F(DepositCommandsFixture, ExtractCommandTakesTheListSelection)
{
    StartWithArchive();
    AddDiskFile("a.txt");
    // Tells the views that the archive changed; the pump lets the list refill, so that SelectAll
    // has a row to select.
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    Pump();
    CDepositView* list = GetDepositView(App());
    ASSERT_NE(list, nullptr);
    list->SelectAll();
    ASSERT_EQ(list->SelectedPaths(), (std::vector<std::u16string>{u"\\a.txt"}));

    const std::filesystem::path out = ExtractCommandInto("out");
    std::ifstream in(out / "a.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ay");
    Stop();
}

// Extract takes the deposit's sidecar along, with the XMP edit still pending in the properties pane written first.
TEST_F(DepositCommandsFixture, ExtractWritesThePendingXmpEditIntoTheSidecarItTakes)
{
    StartWithArchive();
    AddDiskFile("a.txt");
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    Pump();
    CPropertiesPane& pane = *Frame().GetPropertiesPane();
    App().ShowInPropertiesPane(u"\\a.txt");
    // The XMP rows load in the background. The loop gives up after 2000 rounds of 5 ms, at least
    // 10 seconds of waiting.
    for (int i = 0; i < 2000 && pane.Model().XmpLoading(); ++i) {
        Pump();
        wxMilliSleep(5);
    }
    const PropertyRows& rows = pane.Model().Rows(PropertyTab::kXmp);
    // Rows without an XMP property have a negative index, so the sign is tested before the index
    // is used on the table.
    const auto row = std::find_if(rows.begin(), rows.end(), [](const PropertyRow& r) {
        return r.xmpProperty >= 0 && std::string(kXmpProperties[r.xmpProperty].name) == "title";
    });
    ASSERT_NE(row, rows.end());
    // The model takes a row number, which is the iterator's distance from the start. The edit is
    // not saved here; the extract has to write it out.
    ASSERT_TRUE(pane.Model().EditXmp(size_t(row - rows.begin()), u"pending title"));
    CDepositView* list = GetDepositView(App());
    ASSERT_NE(list, nullptr);
    list->SelectAll();

    const std::filesystem::path out = ExtractCommandInto("out");
    // The sidecar replaces the extension instead of adding one: a.txt goes with a.xmp. Just a.txt
    // was selected, so the extract brought the sidecar by itself.
    std::ifstream in(out / "a.xmp");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(in), {}).find("pending title"), std::string::npos);
    Stop();
}

}  // namespace
