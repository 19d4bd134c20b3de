// Opening, closing and creating archives in the running program, with the user's answers scripted and the
// engine looking at the files afterwards.
#include "ArchiveAppFixture.h"
#include "../../engine/BenchCommand.h"
#include "../../engine/HeldWrites.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include <wx/stdpaths.h>

#include "program/archive/ArchiveLifecycle.h"
#include "app/settings/AppSettings.h"
#include "app/shell/WindowTitle.h"
#include "app/shell/UpdateHint.h"
#include "app/worker/WorkerHost.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/ArchiveVolume.h"
#include "browsers/views/FolderView.h"
#include "program/panes/BrowserPanes.h"
#include "app/editing/DepositEditing.h"
#include "engine/base/WideString.h"
#include "engine/labels/TagStore.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/volume/FileChanges.h"
#include "engine/volume/VolumeJournal.h"
#include "app/transfer/DepositPaste.h"
#include "app/transfer/Transfer.h"
#include "engine/base/DepositPath.h"
#include "resources/resource.h"

namespace {

class ArchiveFixture : public ArchiveAppFixture {
protected:
    // New Archive from the ribbon: the save dialog gives `name`, the create-password dialog `password`.
    void NewArchive(const char* name, const wxString& password)
    {
        ScriptedAnswer file;
        file.paths = {PathOf(name)};
        m_prompt->answers.push_back(file);
        Answer(IDOK, password);
        ASSERT_TRUE(Command(ID_ARCHIVE_NEW));
    }
    size_t Asked(const std::string& kind) const
    {
        size_t n = 0;
        for (const auto& q : m_prompt->asked) n += q.kind == kind;
        return n;
    }
    std::u16string ExpectedTitle(const char* name, bool encrypted) const
    {
        const std::u16string program = ProgramNameFromPath(FromWx(wxStandardPaths::Get().GetExecutablePath()));
        return MakeWindowTitle(program, name ? Utf8ToUtf16(name) : u"", encrypted);
    }
    void ExpectOnlyMessage(uint32_t id, const std::vector<MessageArg>& args = {})
    {
        ASSERT_EQ(m_prompt->asked.size(), 1u);
        EXPECT_EQ(m_prompt->asked[0].kind, "message");
        EXPECT_EQ(m_prompt->asked[0].text, FormatResString(id, args));
    }
};

// While it lives, every archive opens read only, as from read-only media.
struct NothingWritable {
    bool (*probe)(const std::string&) = ArchiveVolume::canWrite;
    NothingWritable() { ArchiveVolume::canWrite = [](const std::string&) { return false; }; }
    ~NothingWritable() { ArchiveVolume::canWrite = probe; }
};

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_F(ArchiveFixture, PasswordsOfAnyLengthCreateCloseAndReopen)
{
    const wxString forty = "0123456789abcdefghijKLMNOPQRSTuvwxyz!#%&";
    ASSERT_EQ(forty.length(), 40u);
    const std::vector<wxString> passwords = {"", "secret", forty, wxString::FromUTF8("Grüße aus Köln, ﬁne")};
    int round = 0;
    for (const wxString& password : passwords) {
        SCOPED_TRACE(password.utf8_string());
        const std::string name = "a" + std::to_string(round++) + ".cxa";
        m_prompt->asked.clear();
        NewArchive(name.c_str(), password);
        ASSERT_TRUE(App().IsArchiveOpen());
        const bool protectedArchive = !password.empty();
        EXPECT_EQ(FromWx(Frame().GetTitle()), ExpectedTitle(name.c_str(), protectedArchive));
        // A new archive leads the recent list as an opened one does.
        ASSERT_FALSE(Archives().Recent().Paths().empty());
        EXPECT_EQ(Archives().Recent().Paths().front(), Path16(name.c_str()));
        ASSERT_TRUE(Archives().CloseArchive());
        EXPECT_FALSE(App().IsArchiveOpen());

        m_prompt->asked.clear();
        if (protectedArchive) {
            Answer(IDOK, password + "x");
            EXPECT_FALSE(OpenArchive(PathOf(name.c_str())));
            EXPECT_FALSE(App().IsArchiveOpen());
            EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{LoadResString(IDS_AUTHENTICATE_FAILED)});
            Answer(IDOK, password);
        }
        ASSERT_TRUE(OpenArchive(PathOf(name.c_str())));
        EXPECT_EQ(Asked("password"), protectedArchive ? 2u : 0u);
        EXPECT_EQ(FromWx(Frame().GetTitle()), ExpectedTitle(name.c_str(), protectedArchive));
        ASSERT_TRUE(Archives().CloseArchive());
    }
    // The key of the long password is the whole password: its first eight characters do not open it.
    m_prompt->asked.clear();
    Answer(IDOK, forty.Left(8));
    EXPECT_FALSE(OpenArchive(PathOf("a2.cxa")));
}

TEST_F(ArchiveFixture, HeaderRefusalsComeBeforeAnyQuestion)
{
    struct Case {
        const char* what;
        uint8_t type, mode;
        bool magic;
        uint32_t message;
    } cases[] = {
        {"offline type, unknown header cipher", 1, 7, true, IDS_UNKNOWN_ARCHIVE_VERSION},
        {"no type, AES header cipher", 0, 1, true, IDS_UNKNOWN_ARCHIVE_VERSION},
        {"another file", 1, 2, false, IDS_NOT_ARCHIVE_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(4096, 0);
        if (c.magic) std::copy(kArchiveMagic, kArchiveMagic + sizeof kArchiveMagic - 1, bytes.begin());
        bytes[54] = c.type;
        bytes[55] = c.mode;
        std::ofstream(m_folder / "odd.cxa", std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), 4096);
        m_prompt->asked.clear();
        EXPECT_FALSE(OpenArchive(PathOf("odd.cxa")));
        ExpectOnlyMessage(c.message);
        EXPECT_FALSE(App().IsArchiveOpen());
    }
}

TEST_F(ArchiveFixture, OpeningAnotherFileClosesTheFirstEvenWhenItIsNoArchive)
{
    NewArchive("first.cxa", "");
    ASSERT_TRUE(App().IsArchiveOpen());
    std::ofstream(m_folder / "notes.txt") << "not an archive";
    m_prompt->asked.clear();
    EXPECT_FALSE(OpenArchive(PathOf("notes.txt")));
    EXPECT_FALSE(App().IsArchiveOpen());
    ExpectOnlyMessage(IDS_NOT_ARCHIVE_FORMAT);
    EXPECT_EQ(FromWx(Frame().GetTitle()), ExpectedTitle(nullptr, false));
}

TEST_F(ArchiveFixture, AnEmptyFileBecomesANewArchiveAfterYes)
{
    std::ofstream(m_folder / "empty.cxa").close();
    m_prompt->messageResult = IDNO;
    EXPECT_FALSE(OpenArchive(PathOf("empty.cxa")));
    EXPECT_EQ(std::filesystem::file_size(m_folder / "empty.cxa"), 0u);
    m_prompt->messageResult = IDYES;
    Answer(IDOK, "pw");
    EXPECT_TRUE(OpenArchive(PathOf("empty.cxa")));
    EXPECT_TRUE(App().IsArchiveOpen());
    EXPECT_EQ(FromWx(Frame().GetTitle()), ExpectedTitle("empty.cxa", true));
}

TEST_F(ArchiveFixture, ADamagedTagDepositIsKeptThroughOpenAndClose)
{
    NewArchive("tags.cxa", "");
    ASSERT_TRUE(Archives().CloseArchive());
    const std::vector<uint8_t> damaged = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03};
    {
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Open(Path16("tags.cxa"), std::string()));
        DepositInfo info;
        info.name = kTagDepositName;
        info.path = u"\\" + std::u16string(kTagDepositName);
        info.attributes = 8;
        info.data = damaged.data();
        info.size = damaged.size();
        ASSERT_TRUE(fs.ReplaceDeposit(info.path, info));
        ASSERT_TRUE(fs.Close());
    }
    ASSERT_TRUE(OpenArchive(PathOf("tags.cxa")));
    EXPECT_TRUE(g_tagStore.tags.empty());
    ASSERT_TRUE(Archives().CloseArchive());
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Path16("tags.cxa"), std::string()));
    std::vector<uint8_t> stored;
    fs.ReadDeposit(u"\\" + std::u16string(kTagDepositName), stored);
    EXPECT_EQ(stored, damaged);
    fs.Close();
}

TEST_F(ArchiveFixture, ASecondProgramIsToldTheArchiveIsInUseAndTheFirstGoesOn)
{
    NewArchive("shared.cxa", "");
    ASSERT_TRUE(Archives().CloseArchive());
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::u16string path = Path16("shared.cxa");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first program: the engine alone, no window.
        ArchiveFileSystem fs;
        char c = fs.Open(path, std::string()) ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        DepositInfo info;
        info.name = u"later.txt";
        const uint8_t data[] = {'s', 't', 'i', 'l', 'l'};
        const bool ok = fs.CreateDepositEntry(u"\\later.txt", info, 1) != 0 &&
                        fs.WriteDeposit(u"\\later.txt", data, 5, 0, false) == 5 && fs.Close();
        _exit(ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    m_prompt->asked.clear();
    EXPECT_FALSE(OpenArchive(PathOf("shared.cxa")));
    EXPECT_FALSE(App().IsArchiveOpen());
    ExpectOnlyMessage(IDS_ARCHIVE_IN_USE, {WxArg(PathOf("shared.cxa"))});
    (void)!write(release[1], &c, 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);

    ASSERT_TRUE(OpenArchive(PathOf("shared.cxa")));
    std::vector<uint8_t> out;
    EXPECT_EQ(Fs().ReadDeposit(u"\\later.txt", out), 5u);
}

TEST_F(ArchiveFixture, CrossLinkedArchiveIsRepairedOrLeftUntouched)
{
    NewArchive("linked.cxa", "pw");
    ASSERT_TRUE(Archives().CloseArchive());
    {
        // b.bin's chain is made to run into a.bin's second cluster.
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Open(Path16("linked.cxa"), "pw"));
        std::vector<uint8_t> data(3 * kClusterSize, 0x5A);
        for (const char16_t* name : {u"a.bin", u"b.bin"}) {
            DepositInfo info;
            info.name = name;
            info.path = u"\\" + std::u16string(name);
            info.data = data.data();
            info.size = data.size();
            ASSERT_TRUE(fs.AddFileAt(info.path, info));
        }
        ASSERT_TRUE(fs.Flush());
        DirectoryEntrySet a, b;
        ASSERT_TRUE(GetEntryByPath(fs.root.get(), u"\\a.bin", a));
        ASSERT_TRUE(GetEntryByPath(fs.root.get(), u"\\b.bin", b));
        fs.volume->fat[b.FirstCluster()] = fs.volume->fat[a.FirstCluster()];
        fs.volume->fatDirty = true;
        ASSERT_TRUE(fs.Flush());
        fs.Close();
    }
    const std::vector<uint8_t> before = FileBytes(m_folder / "linked.cxa");
    // The question comes from the checks on the worker, with the progress taken, before the archive shows.
    int asked = 0;
    m_prompt->onAsk = [&](const CScriptedUserPrompt::Question& question) {
        if (question.text != LoadResString(IDS_CROSS_LINK_FOUND)) return;
        ++asked;
        EXPECT_TRUE(App().Worker().IsBusy());
        EXPECT_TRUE(Fs().busy.load());
        EXPECT_EQ(Frame().GetTitle().Find("linked"), wxNOT_FOUND) << Frame().GetTitle();
    };
    m_prompt->messageResult = IDNO;
    Answer(IDOK, "pw");
    EXPECT_FALSE(OpenArchive(PathOf("linked.cxa")));
    EXPECT_FALSE(App().IsArchiveOpen());
    EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{LoadResString(IDS_CROSS_LINK_FOUND)});
    EXPECT_TRUE(FileBytes(m_folder / "linked.cxa") == before);
    EXPECT_EQ(asked, 1);

    // After the repair the deposits the engine alone wrote are offered their lost thumbnails.
    m_prompt->asked.clear();
    m_prompt->messageResult = IDYES;
    Answer(IDOK, "pw");
    ASSERT_TRUE(OpenArchive(PathOf("linked.cxa")));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(m_prompt->Messages(),
              (std::vector<wxString>{LoadResString(IDS_CROSS_LINK_FOUND), LoadResString(IDS_LOST_THUMBS_FOUND),
                                     FormatResString(IDS_DETAILS_RESTORED, {WxArg(wxString("2"))})}));
    EXPECT_NE(Frame().GetTitle().Find("linked"), wxNOT_FOUND);
    m_prompt->onAsk = nullptr;
    ASSERT_TRUE(Archives().CloseArchive());
    ArchiveFileSystem fs;
    ASSERT_TRUE(fs.Open(Path16("linked.cxa"), "pw"));
    std::vector<CrossLinkRecord> links;
    ASSERT_TRUE(fs.CheckCrossLinks(links));
    EXPECT_TRUE(links.empty());
    std::vector<uint8_t> a;
    EXPECT_EQ(fs.ReadDeposit(u"\\a.bin", a), 3u * kClusterSize);
    EXPECT_EQ(a, std::vector<uint8_t>(3 * kClusterSize, 0x5A));
    fs.Close();
}

TEST_F(ArchiveFixture, LostClustersAreOfferedOnlyWhenAskedForAndFreedOnYes)
{
    NewArchive("lost.cxa", "");
    ASSERT_TRUE(Archives().CloseArchive());
    const uint32_t lost = 1000;
    {
        // A cluster in the table that no entry owns.
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Open(Path16("lost.cxa"), std::string()));
        fs.volume->fat[lost] = kFatEndOfChain;
        fs.volume->fatDirty = true;
        ASSERT_TRUE(fs.Flush());
        fs.Close();
    }
    struct Case {
        int32_t checkSetting;
        int answer;
        bool asked, freed;
    } cases[] = {
        {0, IDYES, false, false},  // the search is off
        {1, IDNO, true, false},    // No keeps them and the archive still opens
        {1, IDYES, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkSetting * 10 + c.answer);
        App().Settings().m_bCheckLostCluster = c.checkSetting;
        m_prompt->messageResult = c.answer;
        m_prompt->asked.clear();
        ASSERT_TRUE(OpenArchive(PathOf("lost.cxa")));
        EXPECT_EQ(m_prompt->Messages(),
                  c.asked ? std::vector<wxString>{LoadResString(IDS_LOST_CLUSTERS_FOUND)} : std::vector<wxString>{});
        ASSERT_TRUE(Archives().CloseArchive());
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Open(Path16("lost.cxa"), std::string()));
        std::vector<uint32_t> found;
        ASSERT_TRUE(fs.FindLostClusters(found));
        EXPECT_EQ(found.empty(), c.freed);
        fs.Close();
    }
}

// An archive that cannot be written opens read only: the title says so and the commands that would change it
// are disabled, whichever handler would enable them; browsing and extracting stay.
TEST_F(ArchiveFixture, AReadOnlyArchiveSaysSoAndDisablesWhatWouldChangeIt)
{
    NewArchive("ro.cxa", "");
    const auto enabled = [&](int id) {
        wxUpdateUIEvent event(id);
        event.SetEventObject(&Frame());
        Frame().ProcessWindowEvent(event);
        return !event.GetSetEnabled() || event.GetEnabled();
    };
    const int changing[] = {ID_DEFRAG, ID_CHANGE_PASSWORD, ID_ADD_FILE, ID_NEW_FOLDER, ID_EDIT_PASTE, ID_RENAME};
    EXPECT_TRUE(enabled(ID_DEFRAG));
    ASSERT_TRUE(Archives().CloseArchive());

    const NothingWritable readOnly;
    m_prompt->asked.clear();
    ASSERT_TRUE(OpenArchive(PathOf("ro.cxa")));
    EXPECT_TRUE(Fs().volume->readOnly);
    EXPECT_EQ(FromWx(Frame().GetTitle()), ExpectedTitle("ro.cxa", false) + u"[read only]");
    for (int id : changing) EXPECT_FALSE(enabled(id)) << id;
    for (int id : {ID_CHECK_FRAG, ID_ARCHIVE_CLOSE}) EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(m_prompt->Messages().empty());  // no offer to repair or to make thumbnails
    ASSERT_TRUE(Archives().CloseArchive());
    EXPECT_EQ(FromWx(Frame().GetTitle()), ExpectedTitle(nullptr, false));
}

TEST_F(ArchiveFixture, AJournalTheOpenKeptAsideIsReported)
{
    NewArchive("j.cxa", "");
    ASSERT_TRUE(Archives().CloseArchive());
    // A journal of another version of the format: not this program's to apply, so the open keeps it aside.
    const std::string journal = (PathOf("j.cxa") + kJournalSuffix).utf8_string();
    {
        std::vector<char> head(104, 0);
        std::memcpy(head.data(), "cofrix-journal", 14);
        head[16] = 1;  // version
        head[20] = 1;  // a commit
        std::ofstream(journal, std::ios::binary).write(head.data(), static_cast<std::streamsize>(head.size()));
    }
    m_prompt->asked.clear();
    ASSERT_TRUE(OpenArchive(PathOf("j.cxa")));
    ExpectOnlyMessage(IDS_JOURNAL_STALE);
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_TRUE(std::filesystem::exists(journal + kStaleJournalSuffix));
    ASSERT_TRUE(Archives().CloseArchive());
}

// A crash's journal that did not come along with its archive (moved without it): the open names the journal
// file it looked for and the archive stays read only.
TEST_F(ArchiveFixture, AnArchiveWithoutTheJournalOfItsCrashOpensReadOnlyAndSaysWhere)
{
    const std::u16string path = Path16("crashed.cxa");
    {
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Create(path, kDefaultArchiveSize));
        ASSERT_TRUE(fs.SetPassword(u""));
        ASSERT_TRUE(fs.Close());
        ASSERT_TRUE(fs.Open(path, std::string()));
        ASSERT_TRUE(fs.CreateFolder(u"\\made\\") && fs.Flush());
        file_changes::StopAfter(0);  // killed: the journal stays
    }
    file_changes::StopAfter(-1);
    const std::string journal = (PathOf("crashed.cxa") + kJournalSuffix).utf8_string();
    ASSERT_TRUE(std::filesystem::exists(journal));
    std::filesystem::rename(journal, (m_folder / "elsewhere").string());
    m_prompt->asked.clear();
    ASSERT_TRUE(OpenArchive(PathOf("crashed.cxa")));
    EXPECT_TRUE(Fs().volume->readOnly);
    EXPECT_EQ(m_prompt->Messages(),
              std::vector<wxString>{FormatResString(IDS_JOURNAL_MISSING, {WxArg(wxString::FromUTF8(journal))})});
    EXPECT_EQ(FromWx(Frame().GetTitle()), ExpectedTitle("crashed.cxa", false) + u"[read only]");
    ASSERT_TRUE(Archives().CloseArchive());
}

// The save dialog's own overwrite question is about the name as typed: when the extension is added after it, the
// file that will really be written is asked about, and No chooses again without touching it.
TEST_F(ArchiveFixture, NewArchiveAsksBeforeReplacingTheFileTheAddedExtensionNames)
{
    struct Case {
        const char* what;
        int answer;  // to the replace question
        bool replaced;
    } cases[] = {{"No keeps the archive", IDNO, false}, {"Yes replaces it", IDYES, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewArchive("kept.cxa", "");
        ASSERT_TRUE(Fs().CreateFolder(u"\\marker\\"));
        ASSERT_TRUE(Archives().CloseArchive());

        m_prompt->asked.clear();
        m_prompt->messageResult = c.answer;
        ScriptedAnswer typed;
        typed.paths = {PathOf("kept")};
        m_prompt->answers.push_back(typed);
        if (c.replaced) {
            Answer(IDOK, "");  // the new archive's password
        } else {
            Answer(IDCANCEL);  // the dialog shown again
        }
        ASSERT_TRUE(Command(ID_ARCHIVE_NEW));
        EXPECT_EQ(m_prompt->Messages(),
                  std::vector<wxString>{FormatResString(IDS_REPLACE_DEPOSIT_QUESTION, {WxArg(PathOf("kept.cxa"))})});
        EXPECT_EQ(Asked("files"), c.replaced ? 1u : 2u);
        EXPECT_EQ(App().IsArchiveOpen(), c.replaced);
        if (App().IsArchiveOpen()) { ASSERT_TRUE(Archives().CloseArchive()); }
        EXPECT_FALSE(std::filesystem::exists(m_folder / "kept"));

        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Open(Path16("kept.cxa"), std::string()));
        EXPECT_EQ(fs.FolderExists(u"\\marker\\"), !c.replaced);
        fs.Close();
        m_prompt->messageResult = IDOK;
    }
}

// An archive the command-line tool makes opens in the program like one New Archive made: with a password after
// asking for it, without one at once.
TEST_F(ArchiveFixture, ArchivesTheToolCreatesOpenWithAndWithoutPassword)
{
    for (const char* password : {"", "pw"}) {
        SCOPED_TRACE(password);
        const std::string name = std::string("tool") + password + ".cxa";
        std::string output;
        const std::string args = "create '" + PathOf(name.c_str()).utf8_string() + "'" +
                                 (*password ? std::string(" --password ") + password : std::string());
        ASSERT_EQ(RunArchiveBench(args, &output), 0) << output;
        m_prompt->asked.clear();
        if (*password) Answer(IDOK, password);
        EXPECT_TRUE(OpenArchive(PathOf(name.c_str())));
            EXPECT_EQ(Asked("password"), *password ? 1u : 0u);
        if (App().IsArchiveOpen()) { ASSERT_TRUE(Archives().CloseArchive()); }
    }
}

// Deleting in a read-only archive says so before the question, instead of failing after the user agreed.
TEST_F(ArchiveFixture, DeleteInAReadOnlyArchiveSaysReadOnlyBeforeAskingAnything)
{
    NewArchive("rodel.cxa", "");
    ASSERT_TRUE(Fs().CreateFolder(u"\\keep\\"));
    ASSERT_TRUE(Archives().CloseArchive());
    const NothingWritable readOnly;
    ASSERT_TRUE(OpenArchive(PathOf("rodel.cxa")));
    m_prompt->asked.clear();
    m_prompt->messageResult = IDYES;
    App().Editing().DeleteItems({u"\\keep\\"});
    Pump();
    ExpectOnlyMessage(IDS_ARCHIVE_READ_ONLY);
    EXPECT_TRUE(Fs().FolderExists(u"\\keep\\"));
    m_prompt->messageResult = IDOK;
    ASSERT_TRUE(Archives().CloseArchive());
}

// A close whose write fails on a full disk names the reason and closes: the archive takes nothing more until it
// is opened again, so staying open could save nothing. The next open, with room again, finishes the journal and
// keeps everything saved before the failure.
TEST_F(ArchiveFixture, AWriteFailedAtCloseSaysWhyAndTheArchiveReopens)
{
    NewArchive("full.cxa", "");
    ASSERT_TRUE(Fs().CreateFolder(u"\\saved\\"));
    ASSERT_TRUE(Fs().Flush());
    ASSERT_TRUE(Fs().CreateFolder(u"\\unsaved\\"));
    m_prompt->asked.clear();
    struct EndFailures {
        ~EndFailures() { file_changes::FailAt(-1, 0); }
    } end;
    file_changes::FailAt(0, ENOSPC, true);
    EXPECT_TRUE(Archives().CloseArchive());
    file_changes::FailAt(-1, 0);
    EXPECT_FALSE(App().IsArchiveOpen());
    const std::vector<MessageArg> args = {WxArg(PathOf("full.cxa")), WxArg(LoadResString(IDS_DISK_FULL))};
    EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{FormatResString(IDS_ARCHIVE_WRITE_FAILED_CLOSED, args)});
    EXPECT_NE(FormatResString(IDS_ARCHIVE_WRITE_FAILED_CLOSED, args).Find("The disk is full"), wxNOT_FOUND);

    m_prompt->asked.clear();
    ASSERT_TRUE(OpenArchive(PathOf("full.cxa")));
    EXPECT_TRUE(Fs().FolderExists(u"\\saved\\"));
    EXPECT_FALSE(Fs().volume->readOnly);
    ASSERT_TRUE(Fs().CreateFolder(u"\\after\\"));
    ASSERT_TRUE(Archives().CloseArchive());
}

// A write that fails inside a worker operation (here a paste) is said by the worker's box with the system's
// reason, which lives on the worker thread, with what was kept and what to do; the flushes it makes fail say
// nothing more. Opening again finishes the journal: what was saved before is there.
TEST_F(ArchiveFixture, AWriteFailedInAWorkerOperationSaysWhyAndWhatToDo)
{
    struct Case {
        int error;
        wxString reason;
    };
    const Case cases[] = {{ENOSPC, LoadResString(IDS_DISK_FULL)},
                          {EIO, FormatResString(IDS_WRITE_FAILED, {WxArg(wxString(std::strerror(EIO)))})}};
    struct EndFailures {
        ~EndFailures() { file_changes::FailAt(-1, 0); }
    } end;
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string name = "paste" + std::to_string(round++) + ".cxa";
        NewArchive(name.c_str(), "");
        ASSERT_TRUE(Fs().CreateFolder(u"\\src\\"));
        ASSERT_TRUE(Fs().CreateFolder(u"\\dst\\"));
        const std::vector<uint8_t> bytes(3u << 20, 0x5a);
        DepositInfo info;
        info.name = u"big.bin";
        info.data = bytes.data();
        info.size = bytes.size();
        info.attributes = 0x20;
        ASSERT_TRUE(WriteDeposit(Fs(), u"\\src\\big.bin", info));
        ASSERT_TRUE(Fs().SetItemDetail(u"\\src\\big.bin", info));
        ASSERT_TRUE(Fs().Flush());
        ASSERT_TRUE(App().Editing().CopyToClipboard(kSourceDepositList, u"\\src", {u"\\src\\big.bin"}, false));
        WaitForWorker();
        m_prompt->asked.clear();

        file_changes::FailAt(0, c.error, true);
        App().Editing().PasteFromClipboard(u"\\dst");
        WaitForWorker();
        // The flush the paste's change asks for runs on the change timer.
        for (const auto until = WaitDeadline(); App().ChangesPending() && InTime(until);) {
            wxTheApp->Yield(true);
            Pump();
            wxMilliSleep(5);
        }
        EXPECT_FALSE(App().ChangesPending());
        const wxString said = FormatResString(IDS_ARCHIVE_WRITE_FAILED_OPEN, {WxArg(PathOf(name.c_str())), WxArg(c.reason)});
        EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{said});
        EXPECT_NE(said.Find(c.reason), wxNOT_FOUND);

        m_prompt->asked.clear();
        EXPECT_TRUE(Archives().CloseArchive());
        file_changes::FailAt(-1, 0);
        m_prompt->asked.clear();
        ASSERT_TRUE(OpenArchive(PathOf(name.c_str())));
        EXPECT_TRUE(Fs().Exists(u"\\src\\big.bin", CDepositPath::kModeAbsolute));
        EXPECT_FALSE(Fs().volume->NeedsReplay());
        ASSERT_TRUE(Archives().CloseArchive());
    }
}

// The change flush leaves its writes and syncs to the archive's writer thread: the window makes none of them and
// goes on while they are held back, and once they are done the archive holds the change. A write that fails
// there is said once, with its reason, and the changes after it say nothing more.
TEST_F(ArchiveFixture, TheChangeFlushLeavesItsWritesToTheWriterAndAFailureIsSaidOnce)
{
    const auto pumpWhile = [this](const std::function<bool()>& busy) {
        for (const auto until = WaitDeadline(); busy() && InTime(until);) {
            wxTheApp->Yield(true);
            Pump();
            wxMilliSleep(5);
        }
    };
    struct EndHold {
        ~EndHold()
        {
            g_gate.Open();
            file_changes::BeforeEachCall(nullptr);
            file_changes::FailAt(-1, 0);
        }
    } end;
    NewArchive("background.cxa", "");
    ASSERT_TRUE(Fs().CreateFolder(u"\\before\\"));
    ASSERT_TRUE(Fs().Flush());
    m_prompt->asked.clear();
    file_changes::BeforeEachCall(HoldWritesOfOtherThreads);
    g_gate.Close();
    ASSERT_TRUE(Fs().CreateFolder(u"\\made\\"));
    App().NoteArchiveChange();
    pumpWhile([this] { return App().ChangesPending(); });
    EXPECT_FALSE(App().ChangesPending());
    EXPECT_EQ(g_gate.callerCalls, 0);
    EXPECT_TRUE(Fs().volume->Writing());
    g_gate.Open();
    pumpWhile([this] { return Fs().volume->Writing(); });
    Pump();
    EXPECT_GT(g_gate.otherCalls, 0);
    EXPECT_TRUE(m_prompt->asked.empty());
    ASSERT_TRUE(Archives().CloseArchive());
    ASSERT_TRUE(OpenArchive(PathOf("background.cxa")));
    EXPECT_TRUE(Fs().FolderExists(u"\\made\\"));

    m_prompt->asked.clear();
    file_changes::FailAt(0, ENOSPC, true);
    ASSERT_TRUE(Fs().CreateFolder(u"\\lost\\"));
    App().NoteArchiveChange();
    pumpWhile([this] { return m_prompt->asked.empty(); });
    const wxString said =
        FormatResString(IDS_ARCHIVE_WRITE_FAILED_OPEN, {WxArg(PathOf("background.cxa")), WxArg(LoadResString(IDS_DISK_FULL))});
    EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{said});
    ASSERT_TRUE(Fs().CreateFolder(u"\\later\\"));
    App().NoteArchiveChange();
    pumpWhile([this] { return App().ChangesPending(); });
    EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{said});
    file_changes::FailAt(-1, 0);
    m_prompt->asked.clear();
    Archives().CloseArchive();
    m_prompt->asked.clear();
    ASSERT_TRUE(OpenArchive(PathOf("background.cxa")));
    EXPECT_TRUE(Fs().FolderExists(u"\\made\\"));
    EXPECT_FALSE(Fs().volume->NeedsReplay());
    ASSERT_TRUE(Archives().CloseArchive());
}

namespace {

// The folder tree marks the root's subfolder `damaged` as one whose listing cannot be read and shows `sound` as
// it is.
void ExpectMarkedInTree(CFolderView& tree, const std::string& damaged, const std::string& sound)
{
    const wxTreeItemId marked = tree.ItemOf(u"\\" + Utf8ToUtf16(damaged) + u"\\");
    ASSERT_TRUE(marked.IsOk());
    EXPECT_EQ(tree.GetItemText(marked), FormatResString(IDS_FOLDER_LISTING_DAMAGED, {WxArg(wxString(damaged))}));
    const wxTreeItemId kept = tree.ItemOf(u"\\" + Utf8ToUtf16(sound) + u"\\");
    ASSERT_TRUE(kept.IsOk());
    EXPECT_EQ(tree.GetItemText(kept), wxString(sound));
}

}  // namespace

// A file cut off before the clusters its table uses opens read only with a message that names the damage; the
// folder whose listing lies past the end is marked in the tree, not shown empty, and nothing is written.
TEST_F(ArchiveFixture, ACutOffArchiveOpensReadOnlySaysWhyAndMarksTheLostFolder)
{
    const std::u16string path = Path16("cut.cxa");
    uint64_t cut = 0;
    {
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Create(path, kDefaultArchiveSize));
        ASSERT_TRUE(fs.SetPassword(u""));
        ASSERT_TRUE(fs.CreateFolder(u"\\kept\\"));
        ASSERT_TRUE(fs.Flush());
        ASSERT_TRUE(fs.CreateFolder(u"\\lost\\"));
        ASSERT_TRUE(fs.CreateFolder(u"\\lost\\inner\\"));
        ASSERT_TRUE(fs.Flush());
        const FolderItemNode* lost = FindNode(fs.root.get(), u"\\lost");
        ASSERT_NE(lost, nullptr);
        cut = ClusterOffset(fs.volume->ClusterCount(), lost->entries.FirstCluster());
        ASSERT_TRUE(fs.Close());
    }
    std::filesystem::resize_file(m_folder / "cut.cxa", cut);

    m_prompt->asked.clear();
    ASSERT_TRUE(OpenArchive(PathOf("cut.cxa")));
    ASSERT_TRUE(Fs().volume->readOnly);
    const wxString pastEnd = wxString::Format("%u", unsigned(Fs().volume->clustersPastEnd));
    EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{FormatResString(
                                        IDS_CUT_OFF_OPENED_READ_ONLY, {WxArg(PathOf("cut.cxa")), WxArg(pastEnd)})});
    EXPECT_EQ(FromWx(Frame().GetTitle()), ExpectedTitle("cut.cxa", false) + u"[read only]");
    ExpectMarkedInTree(*GetFolderView(App()), "lost", "kept");
    ASSERT_TRUE(Archives().CloseArchive());
    EXPECT_EQ(std::filesystem::file_size(m_folder / "cut.cxa"), cut);
}

TEST_F(ArchiveFixture, TheRecentListNamesAnArchiveOpenedByARelativeNameByItsFullPath)
{
    NewArchive("n1.cxa", "");
    ASSERT_TRUE(Archives().CloseArchive());
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_folder);
    const bool opened = OpenArchive("n1.cxa");
    std::filesystem::current_path(before);
    ASSERT_TRUE(opened);
    Stop();
    std::ifstream in(ConfigFile());
    std::vector<std::string> recent;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("File", 0) == 0 && line.find('=') != std::string::npos && line.back() != '=')
            recent.push_back(line);
    const std::string full = std::filesystem::weakly_canonical(m_folder / "n1.cxa").string();
    EXPECT_EQ(recent, std::vector<std::string>{"File1=" + full});
}

// A folder listing overwritten with zeros reads as an empty listing; its item details, which no listing reaches
// any more, still name its children, so the tree marks the folder as it marks a cut-off one.
TEST_F(ArchiveFixture, AFolderWhoseListingWasZeroedIsMarkedInTheTree)
{
    const std::u16string path = Path16("zeroed.cxa");
    uint64_t at = 0;
    {
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Create(path, kDefaultArchiveSize));
        ASSERT_TRUE(fs.SetPassword(u""));
        ASSERT_TRUE(fs.CreateFolder(u"\\kept\\") && fs.CreateFolder(u"\\dir\\") && fs.CreateFolder(u"\\dir\\inner\\"));
        std::vector<uint8_t> data(3000, 0x5A);
        for (const char16_t* name : {u"a.bin", u"b.bin", u"c.bin"}) {
            DepositInfo info;
            info.name = name;
            info.path = u"\\dir\\" + std::u16string(name);
            info.data = data.data();
            info.size = data.size();
            ASSERT_TRUE(fs.AddFileAt(info.path, info));
        }
        at = ClusterOffset(fs.volume->ClusterCount(), FindNode(fs.root.get(), u"\\dir")->entries.FirstCluster());
        ASSERT_TRUE(fs.Close());
    }
    {
        const std::string zeros(kClusterSize, '\0');
        std::fstream file(m_folder / "zeroed.cxa", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(at));
        file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    ASSERT_TRUE(OpenArchive(PathOf("zeroed.cxa")));
    ExpectMarkedInTree(*GetFolderView(App()), "dir", "kept");
    ASSERT_TRUE(Archives().CloseArchive());
}

namespace {

class FullDiskImport : public ArchiveFixture {
protected:
    // Add Folder of `folder` into the open archive, saved first, with the write `failing` from then on and every
    // later one failing as on a full disk; the import leaves the archive to its journal.
    void AddFolderFailingAt(const std::filesystem::path& folder, int failing)
    {
        ASSERT_TRUE(Fs().Flush());
        m_prompt->asked.clear();
        ScriptedAnswer chosen;
        chosen.text = wxString::FromUTF8(folder.string());
        m_prompt->answers.push_back(chosen);
        file_changes::FailAt(failing, ENOSPC, true);
        ASSERT_TRUE(Command(ID_ADD_FOLDER));
        WaitForWorker();
        ASSERT_TRUE(Fs().volume->NeedsReplay());
    }
};

}  // namespace

// An import whose write fails on a full disk says so in its summary, with what was kept and what to do; the
// flushes its changes ask for afterwards fail too and say nothing more: one box. Wherever the write fails, the
// next open keeps what the journal holds.
TEST_F(FullDiskImport, AnImportThatFailsOnAFullDiskSaysSoInOneBox)
{
    const std::filesystem::path disk = m_folder.parent_path() / "disk";
    std::filesystem::create_directories(disk / "album" / "inner");
    for (int i = 0; i < 4; ++i)
        std::ofstream(disk / "album" / ("f" + std::to_string(i) + ".txt")) << std::string(50000, char('a' + i));
    std::ofstream(disk / "album" / "inner" / "b.txt") << "bee";
    struct EndFailures {
        ~EndFailures() { file_changes::FailAt(-1, 0); }
    } end;
    // The failing write: the import's first, one inside it, its last before it would end.
    for (const int failing : {0, 3, 6}) {
        SCOPED_TRACE(failing);
        const std::string name = "full" + std::to_string(failing) + ".cxa";
        NewArchive(name.c_str(), "");
        ASSERT_NO_FATAL_FAILURE(AddFolderFailingAt(disk / "album", failing));
        // The import's change asks for a flush on the change timer; so does a change made after it.
        App().BroadcastUpdate(nullptr, kHintArchiveChanged, false);
        for (const auto until = WaitDeadline(); App().ChangesPending() && InTime(until);) {
            wxTheApp->Yield(true);
            Pump();
            wxMilliSleep(5);
        }
        EXPECT_FALSE(App().ChangesPending());
        const std::vector<wxString> said = m_prompt->Messages();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].Find("The disk is full"), wxNOT_FOUND) << said[0];
        EXPECT_NE(said[0].Find("open it again"), wxNOT_FOUND) << said[0];

        m_prompt->asked.clear();
        EXPECT_TRUE(Archives().CloseArchive());
        file_changes::FailAt(-1, 0);
        m_prompt->asked.clear();
        ASSERT_TRUE(OpenArchive(PathOf(name.c_str())));
        EXPECT_FALSE(Fs().volume->NeedsReplay());
        ASSERT_TRUE(Archives().CloseArchive());
    }
}

namespace {

// The folder paths below `item` of the tree control, each with one trailing "\".
void CollectShownFolders(const CFolderTreeCtrl& tree, const wxTreeItemId& item, std::set<std::u16string>& out)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie)) {
        out.insert(tree.PathOf(child));
        CollectShownFolders(tree, child, out);
    }
}

void CollectArchiveFolders(ArchiveFileSystem& fs, const std::u16string& folder, std::set<std::u16string>& out)
{
    std::vector<std::u16string> names;
    ASSERT_TRUE(fs.ListFolderNames(folder, names));
    for (const std::u16string& name : names) {
        out.insert(folder + name + u"\\");
        CollectArchiveFolders(fs, folder + name + u"\\", out);
    }
}

}  // namespace

// After an import that failed on a full disk, the folder tree shows the folders the archive holds, as the next
// open finds them, not the ones the import made in memory only; wherever the write failed.
TEST_F(FullDiskImport, AfterAnImportThatFailsOnAFullDiskTheTreeShowsWhatTheArchiveHolds)
{
    const std::filesystem::path disk = m_folder.parent_path() / "tree";
    std::filesystem::create_directories(disk / "album" / "inner" / "deep");
    std::filesystem::create_directories(disk / "album" / "other");
    for (const char* file : {"album/a.txt", "album/inner/b.txt", "album/inner/deep/c.txt", "album/other/d.txt"})
        std::ofstream(disk / file) << std::string(30000, 'x');
    struct EndFailures {
        ~EndFailures() { file_changes::FailAt(-1, 0); }
    } end;
    std::set<size_t> kinds;  // how many folders each failure left in the archive
    for (const int failing : {0, 2, 4, 6}) {
        SCOPED_TRACE(failing);
        const std::string name = "shown" + std::to_string(failing) + ".cxa";
        NewArchive(name.c_str(), "");
        ASSERT_TRUE(Fs().CreateFolder(u"\\kept\\"));
        ASSERT_NO_FATAL_FAILURE(AddFolderFailingAt(disk / "album", failing));
        App().BroadcastUpdate(nullptr, kHintArchiveChanged, false);
        Pump();
        std::set<std::u16string> shown;
        CFolderView& tree = *GetFolderView(App());
        CollectShownFolders(tree, tree.GetRootItem(), shown);

        m_prompt->asked.clear();
        Archives().CloseArchive();
        file_changes::FailAt(-1, 0);
        m_prompt->asked.clear();
        ASSERT_TRUE(OpenArchive(PathOf(name.c_str())));
        std::set<std::u16string> held;
        CollectArchiveFolders(Fs(), u"\\", held);
        EXPECT_EQ(shown, held);
        EXPECT_TRUE(held.count(u"\\kept\\"));
        kinds.insert(held.size());
        ASSERT_TRUE(Archives().CloseArchive());
    }
    // Both a failure that kept none of the import's folders and one that kept them all were met.
    EXPECT_TRUE(kinds.count(1u) && kinds.count(5u)) << kinds.size();
}
