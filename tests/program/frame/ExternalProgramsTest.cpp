// The program's side of other programs: copies of ended runs swept at start, changes brought home when the
// user returns to the program, and the options sheet behind its command.
#include "AppTestEnvironment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>

#include "app/external/ExternalEdits.h"
#include "app/worker/WorkerHost.h"
#include "app/options/wx/OptionsSheet.h"
#include "browsers/output/wx/OutputWnd.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "platform/wx/ModalLoops.h"
#include "resources/resource.h"

namespace {

struct AgreeingPrompts : ExternalPrompts {
    int* asked;
    explicit AgreeingPrompts(int* count) : asked(count) {}
    void ShowFailure(uint32_t id, uint32_t, const std::u16string&, const std::u16string&) override
    {
        ADD_FAILURE() << "failure " << id;
    }
    WriteBackAnswer AskWriteBack(const std::u16string&) override
    {
        ++*asked;
        return WriteBackAnswer::Write;
    }
    InUseAnswer AskInUse(const std::u16string&, const std::u16string&) override { return InUseAnswer::Abort; }
    bool AskOpenRunnable(const std::u16string&) override { return false; }
};

class ExternalProgramsFixture : public AppFixture {
protected:
    std::vector<std::string> m_opened;
    int m_asked = 0;
    void StartWithFakes()
    {
        UseExternalTools(std::make_unique<RecordingLauncher>(&m_opened), std::make_unique<AgreeingPrompts>(&m_asked));
        ASSERT_TRUE(Start());
    }
};

std::string ReadDeposit(ArchiveFileSystem& archive, const std::u16string& path)
{
    std::vector<uint8_t> out;
    archive.ReadDeposit(path, out);
    return {out.begin(), out.end()};
}

// A new archive at `file` holding \\note.txt with `text`, left open.
void ArchiveWithNote(ArchiveFileSystem& archive, const std::filesystem::path& file, const std::string& text)
{
    ASSERT_TRUE(archive.Create(Utf8ToUtf16(file.string()), kDefaultArchiveSize));
    DepositInfo info;
    info.path = u"note.txt";
    info.data = reinterpret_cast<const uint8_t*>(text.data());
    info.size = text.size();
    info.attributes = 0x20;
    ASSERT_TRUE(archive.AddFile(info, std::u16string_view(u"\\")));
}

// What another program does to the copy: new content, and a time `later` seconds ahead, so it shows as changed.
void EditCopy(const std::string& copy, const std::string& text, int later)
{
    { std::ofstream(copy, std::ios::trunc) << text; }
    struct timespec times[2] = {{0, UTIME_NOW}, {std::time(nullptr) + later, 0}};
    utimensat(AT_FDCWD, copy.c_str(), times, 0);
}

}  // namespace

TEST_F(ExternalProgramsFixture, CopiesOfEndedRunsAreTheUsersToKeepOrDelete)
{
    const std::filesystem::path kept = ExternalBase().parent_path() / "kept here";
    const struct {
        int answer;          // to the question about the copies
        bool folderAnswered; // Yes: the folder is named
        const char* where;   // "stale", "kept" or "" (deleted)
    } cases[] = {{IDCANCEL, false, "stale"}, {IDYES, false, "stale"}, {IDNO, false, ""}, {IDYES, true, "kept"}};
    for (const auto& c : cases) {
        std::filesystem::path stale = ExternalBase() / "kotmp-ended1";
        std::filesystem::create_directories(stale);
        const std::filesystem::path copy = stale / "kotmp1.tmp.txt";
        std::ofstream(copy) << "plain text of an earlier run";
        std::ofstream(stale / ".lock");
        m_beforeStart = [&](CScriptedUserPrompt& prompt) {
            prompt.messageResult = c.answer;
            if (c.answer != IDYES) return;
            ScriptedAnswer folder;
            folder.result = c.folderAnswered ? IDOK : IDCANCEL;
            folder.text = wxString::FromUTF8(kept.string());
            prompt.answers.push_back(folder);
        };
        StartWithFakes();
        const std::vector<wxString> messages = m_prompt->Messages();
        ASSERT_FALSE(messages.empty()) << c.answer;
        EXPECT_NE(messages[0].Find(wxString::FromUTF8(copy.string())), wxNOT_FOUND) << messages[0];
        EXPECT_NE(messages[0].Find("unencrypted"), wxNOT_FOUND) << messages[0];
        EXPECT_EQ(std::filesystem::exists(copy), std::string(c.where) == "stale") << c.answer;
        EXPECT_EQ(std::filesystem::exists(kept / "kotmp1.tmp.txt"), std::string(c.where) == "kept") << c.answer;
        if (*c.where != 's') { EXPECT_FALSE(std::filesystem::exists(stale)) << c.answer; }
        Stop();
        std::filesystem::remove_all(stale);
    }
    m_beforeStart = nullptr;
    // With nothing left behind nothing is asked.
    StartWithFakes();
    EXPECT_TRUE(m_prompt->Messages().empty());
    Stop();
}

TEST_F(ExternalProgramsFixture, ReturningToTheProgramBringsAnEditedCopyHome)
{
    StartWithFakes();
    ArchiveFileSystem& archive = App().GetArchive();
    ASSERT_NO_FATAL_FAILURE(ArchiveWithNote(archive, ExternalBase() / "a.cxa", "first text"));

    App().ExternalEdits().OpenDepositExternally(archive, archive.archivePath, u"\\note.txt");
    WaitForWorker();
    ASSERT_EQ(m_opened.size(), 1u);
    // Leaving the program or coming back unchanged asks nothing.
    App().OnActivateProgram(false);
    App().OnActivateProgram(true);
    EXPECT_EQ(m_asked, 0);

    EditCopy(m_opened[0], "edited elsewhere", 5);
    App().OnActivateProgram(true);
    EXPECT_EQ(m_asked, 1);
    EXPECT_EQ(ReadDeposit(archive, u"\\note.txt"), "edited elsewhere");

    Stop();
}

// A copy whose changes came home and reached the disk holds nothing the archive lacks: however the run ends (an
// exit, or a signal as a session manager sends at logout), the next start does not offer it as left behind. A
// copy changed again since does stay for that offer.
TEST_F(ExternalProgramsFixture, ACopyBroughtHomeIsNotOfferedAgainAtTheNextStart)
{
    // An exit writes a copy changed again back at the close; a signal's end leaves it as it is.
    const struct {
        bool bySignal, changedAgain;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const auto [bySignal, changedAgain] : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << bySignal << ", changed again " << changedAgain);
        m_opened.clear();
        StartWithFakes();
        ArchiveFileSystem& archive = App().GetArchive();
        const std::string name = "home" + std::to_string(bySignal) + std::to_string(changedAgain) + ".cxa";
        ASSERT_NO_FATAL_FAILURE(ArchiveWithNote(archive, ExternalBase().parent_path() / name, "first text"));
        App().ExternalEdits().OpenDepositExternally(archive, archive.archivePath, u"\\note.txt");
        WaitForWorker();
        ASSERT_EQ(m_opened.size(), 1u);
        EditCopy(m_opened[0], "edited elsewhere", 5);
        App().OnActivateProgram(true);
        ASSERT_EQ(ReadDeposit(archive, u"\\note.txt"), "edited elsewhere");
        if (changedAgain) EditCopy(m_opened[0], "edited again", 10);
        if (bySignal) {
            // The signal comes to the program's own loop, which its close ends.
            wxTheApp->CallAfter([] { std::raise(SIGTERM); });
            wxTimer guard;
            guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->ExitMainLoop(); });
            guard.StartOnce(int(std::chrono::duration_cast<std::chrono::milliseconds>(WaitLimit()).count()));
            wxTheApp->MainLoop();
            Pump();  // the closed frame goes at the next idle time
            EXPECT_EQ(App().GetMainFrame(), nullptr) << "the signal did not end the run";
            ResumeModalLoops();
        }
        Stop();

        StartWithFakes();
        const std::vector<wxString> messages = m_prompt->Messages();
        if (changedAgain) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].Find(wxString::FromUTF8(m_opened[0])), wxNOT_FOUND) << messages[0];
        } else {
            EXPECT_TRUE(messages.empty()) << (messages.empty() ? wxString() : messages[0]);
        }
        Stop();
        std::filesystem::remove_all(ExternalBase());
        std::filesystem::create_directories(ExternalBase());
    }
}

TEST_F(ExternalProgramsFixture, OptionsCommandRunsTheSheet)
{
    StartWithFakes();
    bool shown = false;
    CommandWithModal(ID_OPTIONS, [&] {
        if (auto* sheet = FindModalDialog<COptionsSheet>()) {
            shown = true;
            sheet->EndModal(wxID_CANCEL);
        }
    });
    EXPECT_TRUE(shown);
    Stop();
}

TEST_F(ExternalProgramsFixture, AHitOfTheOutputPaneOpensAsTheDepositListWould)
{
    StartWithFakes();
    ArchiveFileSystem& archive = App().GetArchive();
    ASSERT_TRUE(archive.Create(Utf8ToUtf16((ExternalBase() / "hits.cxa").string()), kDefaultArchiveSize));
    std::string text = "found";
    DepositInfo info;
    info.path = u"hit.txt";
    info.data = reinterpret_cast<const uint8_t*>(text.data());
    info.size = text.size();
    info.attributes = 0x20;
    ASSERT_TRUE(archive.AddFile(info, std::u16string_view(u"\\")));

    COutputWnd* output = Frame().GetOutputWnd();
    ASSERT_NE(output, nullptr);
    COutputList* list = output->GetList(COutputWnd::kFindDepositTab);
    output->AddFindDepositResult(u"", u"", u"Deposit not found !");
    output->AddFindDepositResult(u"\\", u"hit.txt", u"\\hit.txt");
    list->SetSelection(0);
    list->SetSelection(1);
    list->OnOpenDeposit();
    WaitForWorker();
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].substr(m_opened[0].size() - 4), ".txt");
    output->ClearAllLists();
    Stop();
}

// A big deposit goes out on the worker in pieces, byte for byte; the window is not held while it does.
TEST_F(ExternalProgramsFixture, BigDepositsCopyOutOnTheWorker)
{
    StartWithFakes();
    ArchiveFileSystem& archive = App().GetArchive();
    ASSERT_TRUE(archive.Create(Utf8ToUtf16((ExternalBase() / "big.cxa").string()), kDefaultArchiveSize));
    std::vector<uint8_t> bytes((9 << 20) + 7);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + (i >> 12));
    DepositInfo info;
    info.path = u"movie.bin";
    info.data = bytes.data();
    info.size = bytes.size();
    info.attributes = 0x20;
    ASSERT_TRUE(archive.AddFile(info, std::u16string_view(u"\\")));
    App().ExternalEdits().OpenDepositExternally(archive, archive.archivePath, u"\\movie.bin");
    EXPECT_TRUE(m_opened.empty());  // returned before the copy: it runs on the worker
    WaitForWorker();
    ASSERT_EQ(m_opened.size(), 1u);
    std::ifstream copy(m_opened[0], std::ios::binary);
    EXPECT_TRUE(std::vector<uint8_t>(std::istreambuf_iterator<char>(copy), {}) == bytes);
    ASSERT_EQ(App().ExternalEdits().Records().size(), 1u);
    EXPECT_EQ(App().ExternalEdits().Records()[0].written.size, bytes.size());
    Stop();
}
