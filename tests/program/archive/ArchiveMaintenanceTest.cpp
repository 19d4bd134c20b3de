// The archive-wide commands in the running program: archive space, the fragmentation report and
// defragmentation, and the password change, each with its questions scripted and the worker run to its end.
#include "ArchiveAppFixture.h"

#include <sys/resource.h>

#include <csignal>
#include <set>

#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "program/archive/ArchiveLifecycle.h"
#include "app/archiveinfo/wx/ArchiveDialogs.h"
#include "app/worker/WorkerHost.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/maintenance/Fragmentation.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/ArchiveVolume.h"
#include "platform/wx/PromptDlg.h"
#include "resources/resource.h"

namespace {

class MaintenanceFixture : public ArchiveAppFixture {
protected:
    // Deposits written a piece at a time in turns, so that their chains interleave; returns what each holds.
    std::map<std::u16string, std::vector<uint8_t>> WriteInTurns(const std::vector<std::u16string>& names, int turns,
                                                                size_t pieceSize)
    {
        std::map<std::u16string, std::vector<uint8_t>> written;
        for (const std::u16string& name : names) {
            DepositInfo info;
            info.name = FileNamePart(name);
            EXPECT_NE(Fs().CreateDepositEntry(name, info, 1), 0u);
        }
        for (int turn = 0; turn < turns; ++turn)
            for (size_t k = 0; k < names.size(); ++k) {
                std::vector<uint8_t> piece(pieceSize, uint8_t(turn * 16 + k));
                std::vector<uint8_t>& all = written[names[k]];
                EXPECT_EQ(Fs().WriteDeposit(names[k], piece.data(), piece.size(), all.size(), false), piece.size());
                all.insert(all.end(), piece.begin(), piece.end());
            }
        EXPECT_TRUE(Fs().Flush());
        return written;
    }
    // Sends the command and lets the worker it starts run to its end, its messages included.
    void RunCommand(int id)
    {
        ASSERT_TRUE(Command(id));
        WaitForWorker();
    }
    // Handles events until the worker has ended, its messages included.
    void WaitForWorker()
    {
        for (const auto until = WaitDeadline(); App().Worker().IsBusy() && InTime(until);) {
            Pump();
            wxMilliSleep(5);
        }
        EXPECT_FALSE(App().Worker().IsBusy());
        Pump();
    }
    std::vector<wxString> TakeMessages()
    {
        std::vector<wxString> messages = m_prompt->Messages();
        m_prompt->asked.clear();
        return messages;
    }
};

std::vector<wxString> Texts(const std::vector<uint32_t>& ids)
{
    std::vector<wxString> out;
    for (uint32_t id : ids) out.push_back(LoadResString(id));
    return out;
}

}  // namespace

TEST_F(MaintenanceFixture, ArchiveSpaceInWholeGibibytesWithinTheArchivesLimits)
{
    CreateArchiveAt("space.cxa", "");
    ASSERT_EQ(Fs().volume->ClusterCount(), 262081u);
    // Types `typed` into the space dialog and presses OK (Cancel when `typed` is null); a refused size keeps
    // the dialog open with its reason shown, and the test then cancels it.
    const auto askSpace = [&](const char* typed) {
        bool shown = false;
        bool keptOpen = false;
        CommandWithModal(ID_ARCHIVE_SPACE, [&] {
            CArchiveSpaceDlg* dialog = FindModalDialog<CArchiveSpaceDlg>();
            ASSERT_NE(dialog, nullptr);
            shown = true;
            // Asked on the UI thread, before any worker holds the archive.
            EXPECT_TRUE(wxThread::IsMain());
            EXPECT_FALSE(App().Worker().IsBusy());
            auto* combo = dynamic_cast<wxComboBox*>(dialog->GetDlgItem(IDC_SPACE_SIZE));
            ASSERT_NE(combo, nullptr);
            if (typed) {
                combo->SetValue(typed);
                Click(*dialog, IDOK);
            }
            keptOpen = dialog->IsModal();
            if (keptOpen) Click(*dialog, IDCANCEL);
        });
        WaitForWorker();
        EXPECT_TRUE(shown);
        return keptOpen;
    };
    struct Case {
        const char* typed;
        const char* refusal;  // part of the reason the dialog gives; null when it accepts
        std::vector<uint32_t> messages;
        uint32_t clusters;
    } cases[] = {
        // The default archive is 15,612 bytes short of 4 GiB: "4 GB" still resizes, keeping its 262,081 entries.
        {"4 GB", nullptr, {IDS_CHANGE_SPACE_DONE}, 262081},
        {"0", "must be at least 4 GB", {}, 262081},
        {"letters", "\"letters\" is not a size.", {}, 262081},
        {"3 GB", "must be at least 4 GB", {}, 262081},  // below what the table can describe
        {"100 TB", "at most 64 TB", {}, 262081},
        {nullptr, nullptr, {}, 262081},  // cancelled
        {"7.2 GB", nullptr, {IDS_CHANGE_SPACE_DONE}, CapacityFromSize(8ull << 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "cancel");
        const bool keptOpen = askSpace(c.typed);
        std::vector<wxString> messages = TakeMessages();
        if (c.refusal) {
            EXPECT_TRUE(keptOpen);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(c.refusal), wxString::npos) << messages[0];
        } else {
            EXPECT_FALSE(keptOpen && c.typed);
            EXPECT_EQ(messages, Texts(c.messages));
        }
        EXPECT_EQ(Fs().volume->ClusterCount(), c.clusters);
    }
    // A cluster in use beyond what 4 GiB holds: the shrink is refused before any worker runs.
    const uint32_t far = 270000;
    Fs().volume->fat[far] = kFatEndOfChain;
    Fs().volume->fatDirty = true;
    Fs().volume->SetHighWaterCluster(far);
    EXPECT_TRUE(askSpace("4 GB"));
    std::vector<wxString> messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("must be at least 5 GB"), wxString::npos) << messages[0];
    EXPECT_EQ(Fs().volume->ClusterCount(), CapacityFromSize(8ull << 30));
    Fs().volume->fat[far] = kFatFree;
}

TEST_F(MaintenanceFixture, DefragmentationPacksTheArchiveAndReportsIt)
{
    CreateArchiveAt("frag.cxa", "pw");
    const auto expected = WriteInTurns({u"\\a.bin", u"\\b.bin", u"\\c.bin"}, 4, 40 * 1024);
    FragmentationStats before;
    ASSERT_TRUE(Fs().ComputeFragmentation(before));
    ASSERT_GT(before.fragmentCount, 0u);

    RunCommand(ID_CHECK_FRAG);
    std::vector<wxString> report = TakeMessages();
    ASSERT_EQ(report.size(), 1u);
    EXPECT_TRUE(report[0].StartsWith(wxString::Format("Frag numbers:\t%u blocks", before.fragmentCount)));

    m_prompt->messageResult = IDNO;
    RunCommand(ID_DEFRAG);
    EXPECT_EQ(TakeMessages(), Texts({IDS_CONFIRM_DEFRAG}));
    m_prompt->messageResult = IDYES;
    RunCommand(ID_DEFRAG);
    EXPECT_EQ(TakeMessages(), Texts({IDS_CONFIRM_DEFRAG, IDS_DEFRAG_FINISHED}));
    FragmentationStats after;
    ASSERT_TRUE(Fs().ComputeFragmentation(after));
    EXPECT_EQ(after.fragmentCount, 0u);
    EXPECT_FALSE(Fs().busy.load());
    for (const auto& [name, data] : expected) {
        std::vector<uint8_t> out;
        Fs().ReadDeposit(name, out);
        EXPECT_TRUE(out == data) << Utf16ToUtf8(name);
    }
}

TEST_F(MaintenanceFixture, DefragmentationWithoutRoomBehindTheUsedClustersIsRefused)
{
    CreateArchiveAt("full.cxa", "");
    WriteInTurns({u"\\a.bin", u"\\b.bin"}, 2, kClusterSize);
    // The last cluster of the table in use (by nothing): no free cluster is left behind it.
    ArchiveVolume& volume = *Fs().volume;
    const uint32_t last = volume.ClusterCount() - 1;
    volume.fat[last] = kFatEndOfChain;
    volume.SetHighWaterCluster(last);
    m_prompt->messageResult = IDYES;
    RunCommand(ID_DEFRAG);
    // Two chains of two clusters each must move.
    EXPECT_EQ(TakeMessages(),
              std::vector<wxString>{FormatResString(IDS_DEFRAG_NO_SPACE, {FormatByteSize(4 * kClusterSize, 2)})});
    volume.fat[last] = kFatFree;
}

TEST_F(MaintenanceFixture, PasswordChangeAsksTheOldPasswordAndKeepsItOnFailure)
{
    CreateArchiveAt("pw.cxa", "old");
    // A wrong old password starts nothing.
    Answer(IDOK, "wrong");
    RunCommand(ID_CHANGE_PASSWORD);
    EXPECT_EQ(TakeMessages(), Texts({IDS_PASSWORD_NOT_CORRENT}));

    // A failed re-encryption: the file may not grow past the table, so the new file cannot be written.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Answer(IDOK, "old");
    Answer(IDOK, "new");
    RunCommand(ID_CHANGE_PASSWORD);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // Said as what it is, a disk without the room, not as a defragmentation's shortage.
    EXPECT_EQ(TakeMessages(), std::vector<wxString>{FormatResString(IDS_PASSWORD_NOT_CHANGED, {}) + "\n" +
                                                     FormatResString(IDS_DISK_FULL, {})});
    ASSERT_TRUE(App().Archives().CloseArchive());
    Answer(IDOK, "old");
    ASSERT_TRUE(OpenArchive(PathOf("pw.cxa")));

    Answer(IDOK, "old");
    Answer(IDOK, "a much longer new password of forty-one!");
    RunCommand(ID_CHANGE_PASSWORD);
    EXPECT_EQ(TakeMessages(), Texts({IDS_PASSWORD_CHANGED}));
    ASSERT_TRUE(App().Archives().CloseArchive());
    Answer(IDOK, "old");
    EXPECT_FALSE(OpenArchive(PathOf("pw.cxa")));
    TakeMessages();
    Answer(IDOK, "a much longer new password of forty-one!");
    ASSERT_TRUE(OpenArchive(PathOf("pw.cxa")));

    // Changing to no password asks for the old one and the new one, and the archive then opens unasked.
    Answer(IDOK, "a much longer new password of forty-one!");
    Answer(IDOK, "");
    RunCommand(ID_CHANGE_PASSWORD);
    EXPECT_EQ(TakeMessages(), Texts({IDS_PASSWORD_CHANGED}));
    EXPECT_TRUE(Fs().volume->headerCipher->key.empty());
    ASSERT_TRUE(App().Archives().CloseArchive());
    ASSERT_TRUE(OpenArchive(PathOf("pw.cxa")));
    EXPECT_TRUE(m_prompt->answers.empty());

    // Without a password only the new one is asked.
    m_prompt->asked.clear();
    Answer(IDOK, "again");
    RunCommand(ID_CHANGE_PASSWORD);
    ASSERT_EQ(m_prompt->asked.size(), 2u);
    EXPECT_EQ(m_prompt->asked[0].kind, "new password");
    EXPECT_EQ(m_prompt->asked[1].text, LoadResString(IDS_PASSWORD_CHANGED));
    EXPECT_TRUE(Frame().GetTitle().EndsWith("[encrypted]"));
}

TEST_F(MaintenanceFixture, ArchiveSpaceMovesTheDataUnderAPleaseWaitBoxWithItsProgressOnTheCounters)
{
    CreateArchiveAt("grow.cxa", "");
    // Data that takes several portions of the move behind the larger table.
    const auto expected = WriteInTurns({u"\\a.bin", u"\\b.bin"}, 3, 6 << 20);
    // Every please-wait box that handles an event while the command runs, by its text.
    struct BoxWatch : wxEventFilter {
        std::set<wxString> texts;
        int FilterEvent(wxEvent& event) override
        {
            auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
            if (auto* box = dynamic_cast<CPromptDlg*>(window ? wxGetTopLevelParent(window) : nullptr))
                texts.insert(box->m_strPrompt);
            return Event_Skip;
        }
    } boxes;
    wxEvtHandler::AddFilter(&boxes);
    CommandWithModal(ID_ARCHIVE_SPACE, [&] {
        CArchiveSpaceDlg* dialog = FindModalDialog<CArchiveSpaceDlg>();
        ASSERT_NE(dialog, nullptr);
        auto* combo = dynamic_cast<wxComboBox*>(dialog->GetDlgItem(IDC_SPACE_SIZE));
        ASSERT_NE(combo, nullptr);
        combo->SetValue("5 GB");
        Click(*dialog, IDOK);
    });
    WaitForWorker();
    wxEvtHandler::RemoveFilter(&boxes);
    EXPECT_EQ(boxes.texts, std::set<wxString>{LoadResString(IDS_CHANGING_SPACE)});
    EXPECT_EQ(TakeMessages(), Texts({IDS_CHANGE_SPACE_DONE}));
    EXPECT_EQ(Fs().volume->ClusterCount(), CapacityFromSize(5ull << 30));
    // The move advanced the counters the status bar shows, portion by portion, up to all of them.
    EXPECT_GT(Fs().progressTotal.load(), 1u);
    EXPECT_EQ(Fs().progressDone.load(), Fs().progressTotal.load());
    EXPECT_EQ(Fs().progressPercent.load(), 100);
    for (const auto& [name, data] : expected) {
        std::vector<uint8_t> out;
        Fs().ReadDeposit(name, out);
        EXPECT_TRUE(out == data) << Utf16ToUtf8(name);
    }
}
