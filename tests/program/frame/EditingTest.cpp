// Copy, cut, paste and drop of deposits in the running program: the real clipboard of the display, the worker,
// and a second program process as the other side.
#include "AppTestEnvironment.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <atomic>
#include <thread>

#include <crypto++/filters.h>
#include <crypto++/hex.h>
#include <crypto++/sha.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "app/deposits/DepositRecords.h"
#include "app/deposits/wx/ProgramDepositRecords.h"
#include "program/archive/ArchiveLifecycle.h"
#include "program/deposits/DepositCommands.h"
#include "app/editing/DepositEditing.h"
#include "app/shell/UpdateHint.h"
#include "program/panes/BrowserPanes.h"
#include "browsers/views/FolderView.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "app/helpers/CurrentPaths.h"
#include "app/worker/WorkerOperation.h"
#include "browsers/tags/views/CategoryView.h"
#include "browsers/tags/views/ItemPasteStart.h"
#include "browsers/tags/views/TagView.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/ThumbnailList.h"
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include "resources/resource.h"
#include "app/transfer/DesktopStaging.h"
#include "app/transfer/TransferBundle.h"
#include "app/transfer/TransferFormats.h"
#include "app/transfer/TransferSidecars.h"
#include "app/transfer/wx/ClipboardPayload.h"
#include "app/worker/WorkerHost.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/base/DepositPath.h"
#include "engine/base/WideString.h"
#include "pictures/properties/XmpProperties.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "program/frame/MainFrame.h"

namespace {

std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed * 31 + i * 7 + (i >> 9));
    return v;
}

std::string Sha256(const std::vector<uint8_t>& bytes)
{
    std::string digest;
    CryptoPP::SHA256 hash;
    CryptoPP::StringSource(bytes.data(), bytes.size(), true,
                           new CryptoPP::HashFilter(hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest))));
    return digest;
}

// A file one of the two programs waits for, written under another name and renamed once whole: the waiting one
// never reads it half written.
class SignalFile {
public:
    explicit SignalFile(std::filesystem::path path) : m_path(std::move(path)), m_out(PartName()) {}
    ~SignalFile()
    {
        m_out.close();
        std::filesystem::rename(PartName(), m_path);
    }
    SignalFile(const SignalFile&) = delete;
    SignalFile& operator=(const SignalFile&) = delete;
    template <class T>
    SignalFile& operator<<(const T& value)
    {
        m_out << value;
        return *this;
    }

private:
    std::string PartName() const { return m_path.string() + ".part"; }
    std::filesystem::path m_path;
    std::ofstream m_out;
};

void Put(ArchiveFileSystem& fs, const std::u16string& path, const std::vector<uint8_t>& data)
{
    DepositInfo info;
    info.name = path.substr(path.rfind(u'\\') + 1);
    info.data = data.empty() ? nullptr : data.data();
    info.size = data.size();
    info.attributes = 0x20;
    ASSERT_TRUE(WriteDeposit(fs, path, info));
    fs.SetItemDetail(path, info);
}

std::vector<uint8_t> Read(ArchiveFileSystem& fs, const std::u16string& path)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(ReadWholeDeposit(fs, path, out)) << Utf16ToUtf8(path);
    return out;
}

// What a view's drop target reads from a drag: the one bundle format, with the drop's effect.
DropPayload DroppedBundle(TransferSource& drag, uint32_t effect)
{
    std::vector<uint8_t> bundle;
    EXPECT_TRUE(drag.Render(kFormatTransferBundle, bundle));
    DropPayload payload;
    AppendReceived(kFormatTransferBundle, bundle.data(), bundle.size(), payload);
    payload.effect = effect;
    return payload;
}

// What a clipboard manager does: asks the clipboard's owner for every format a transfer may offer.
void ReadEveryFormat()
{
    wxClipboardLocker locker;
    for (const char* format : {kFormatTransferBundle, kFormatDepositDescriptor, kFormatShellDescriptor,
                               kFormatTransferIdentity, kFormatTransferChannel, kFormatPreferredDropEffect,
                               kFormatPerformedDropEffect, kFormatPasteSucceeded, kFormatDepositContents,
                               kFormatShellContents, kFormatUriList, kFormatGnomeCopiedFiles,
                               kFormatTransferSidecars}) {
        wxCustomDataObject data{wxDataFormat(format)};
        wxTheClipboard->GetData(data);
    }
}

class EditingFixture : public AppFixture {
protected:
    void StartWithArchive(const std::string& name)
    {
        ASSERT_TRUE(Start());
        ArchiveFileSystem& fs = App().GetArchive();
        ASSERT_TRUE(fs.Create(Utf8ToUtf16((m_configHome.parent_path() / name).string()), kDefaultArchiveSize));
        ASSERT_TRUE(fs.SetPassword(u"pw"));
        ASSERT_TRUE(fs.CreateFolder(u"\\Photos\\"));
        ASSERT_TRUE(fs.CreateFolder(u"\\Other\\"));
        Put(fs, u"\\Photos\\a.jpg", Pattern(5000, 1));
        Put(fs, u"\\Photos\\b.txt", Pattern(70000, 2));
    }
    CDepositEditing& Editing() { return App().Editing(); }
    // With COFRIX_SCREENSHOTS set, the frame as a PNG in that folder.
    void Screenshot(const std::string& name)
    {
        const char* folder = std::getenv("COFRIX_SCREENSHOTS");
        if (!folder) return;
        Frame().Raise();
        for (int i = 0; i < 30; ++i) {  // GTK draws only when its own events run
            wxTheApp->Yield(true);
            Pump();
            wxMilliSleep(10);
        }
        const wxRect r = Frame().GetScreenRect();
        const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                    std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                    " +repage '" + folder + "/" + name + ".png'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    ArchiveFileSystem& Archive() { return App().GetArchive(); }
    bool Has(const std::u16string& path) { return Archive().Exists(path, CDepositPath::kModeAbsolute); }
};

}  // namespace

TEST_F(EditingFixture, CopyPastedIntoItsOwnFolderIsACopy)
{
    StartWithArchive("copy.cxa");
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos", {u"\\Photos\\a.jpg"}, false));
    Editing().PasteFromClipboard(u"\\Photos");
    WaitForWorker();
    EXPECT_EQ(Read(Archive(), u"\\Photos\\Copy a.jpg"), Pattern(5000, 1));
    EXPECT_TRUE(Has(u"\\Photos\\a.jpg"));
    Archive().SetCurrentFolder(u"\\Photos\\");
    App().BroadcastUpdate(nullptr, kHintFolderChanged);
    Screenshot("editing-copy");
    Stop();
}

// A copy made here enables every Paste that takes it at once: the tag and category panes' Paste does not wait
// for the clipboard's answer in the background (their menu showed Paste disabled for a while after Ctrl+C).
TEST_F(EditingFixture, CopiedDepositsEnableTheTagAndCategoryPasteAtOnce)
{
    StartWithArchive("offer.cxa");
    // Whatever ran before, the watches saw deposits last and must learn of the text from the clipboard itself.
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos", {u"\\Photos\\a.jpg"}, false));
    {
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject("plain text")));
    }
    // The clipboard's answers come as display events, which only the toolkit's own loop dispatches: while one
    // waits there, the toolkit takes no new question.
    const auto until = WaitDeadline();
    while ((ClipboardOffersItems(kOpPasteTags) || ClipboardOffersItems(kOpPasteCategories)) &&
           std::chrono::steady_clock::now() < until) {
        wxTheApp->Yield(true);
        Pump();
        wxMilliSleep(5);
    }
    ASSERT_FALSE(ClipboardOffersItems(kOpPasteTags));
    // No event is handled between the copy and the questions.
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos", {u"\\Photos\\a.jpg"}, false));
    EXPECT_TRUE(ClipboardOffersItems(kOpPasteTags));
    EXPECT_TRUE(ClipboardOffersItems(kOpPasteCategories));
    // A cut cannot become tag items.
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos", {u"\\Photos\\a.jpg"}, true));
    EXPECT_FALSE(ClipboardOffersItems(kOpPasteTags));
    Stop();
}

// A cut removes its sources only after the paste reported that every item was written.
TEST_F(EditingFixture, CutRemovesSourcesOnlyAfterAWrittenPaste)
{
    StartWithArchive("cut.cxa");
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos", {u"\\Photos\\a.jpg", u"\\Photos\\b.txt"}, true));
    ReadEveryFormat();
    WaitForWorker();
    EXPECT_TRUE(Has(u"\\Photos\\a.jpg"));

    // Onto its own place: nothing changes.
    Editing().PasteFromClipboard(u"\\Photos\\");
    WaitForWorker();
    EXPECT_TRUE(Has(u"\\Photos\\a.jpg"));
    EXPECT_FALSE(Has(u"\\Photos\\Copy a.jpg"));

    // A paste whose writes fail (a deposit is in the way of the target folder) keeps every source.
    Put(Archive(), u"\\blocker", Pattern(10, 3));
    Editing().PasteFromClipboard(u"\\blocker\\inner");
    WaitForWorker();
    EXPECT_GT(Editing().LastPaste().failed, 0u);
    EXPECT_TRUE(Has(u"\\Photos\\a.jpg"));
    EXPECT_TRUE(Has(u"\\Photos\\b.txt"));

    Editing().PasteFromClipboard(u"\\Other");
    WaitForWorker();
    WaitForWorker();  // the removal runs as a worker of its own
    EXPECT_EQ(Read(Archive(), u"\\Other\\b.txt"), Pattern(70000, 2));
    EXPECT_FALSE(Has(u"\\Photos\\a.jpg"));
    EXPECT_FALSE(Has(u"\\Photos\\b.txt"));
    Stop();
}

TEST_F(EditingFixture, DropsOntoThemselvesAreRefusedAndDiskFoldersImported)
{
    StartWithArchive("drop.cxa");
    ASSERT_TRUE(Archive().CreateFolder(u"\\A\\C\\"));
    Put(Archive(), u"\\A\\b.txt", Pattern(10, 4));
    std::shared_ptr<TransferSource> drag = Editing().BeginDrag(kSourceFolderTree, u"", {u"\\A"});
    ASSERT_TRUE(drag);
    const DropPayload payload = DroppedBundle(*drag, kDropEffectMove);
    EXPECT_FALSE(Editing().Drop(u"\\A\\C\\", payload));
    EXPECT_FALSE(Editing().Drop(u"\\A", payload));
    // Below itself is said, once the drag has ended; onto itself is a slip and says nothing. A cut pasted below
    // itself is said too, and nothing moves.
    for (int i = 0; i < 5; ++i) Pump();
    ASSERT_EQ(m_prompt->Messages().size(), 1u);
    EXPECT_TRUE(m_prompt->Messages()[0].Contains("into itself"));
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceFolderTree, u"", {u"\\A"}, true));
    Editing().PasteFromClipboard(u"\\A\\C");
    WaitForWorker();
    for (int i = 0; i < 5; ++i) Pump();
    ASSERT_EQ(m_prompt->Messages().size(), 2u);
    EXPECT_TRUE(m_prompt->Messages()[1].Contains("into itself"));
    EXPECT_EQ(Read(Archive(), u"\\A\\b.txt"), Pattern(10, 4));
    EXPECT_FALSE(Archive().FolderExists(u"\\A\\C\\A"));
    // A target path far longer than any fixed buffer.
    std::u16string deep = u"\\" + std::u16string(300, u'd');
    ASSERT_TRUE(Archive().CreateFolder(deep + u"\\"));
    EXPECT_TRUE(Editing().Drop(deep, payload));
    WaitForWorker();
    WaitForWorker();
    EXPECT_EQ(Read(Archive(), deep + u"\\A\\b.txt"), Pattern(10, 4));
    EXPECT_FALSE(Archive().FolderExists(u"\\A"));  // the drag's move completed after the paste

    // A file manager's uri list of a disk folder.
    const std::filesystem::path disk = m_configHome.parent_path() / "disk" / "Trip";
    std::filesystem::create_directories(disk / "inner");
    std::ofstream(disk / "inner" / "x.bin", std::ios::binary) << "disk bytes";
    const std::string list = MakeUriList({disk.string()});
    DropPayload files;
    files.formats = {{kFormatUriList, std::vector<uint8_t>(list.begin(), list.end())}};
    files.effect = kDropEffectCopy;
    EXPECT_TRUE(Editing().Drop(u"\\Other", files));
    WaitForWorker();
    const std::vector<uint8_t> got = Read(Archive(), u"\\Other\\Trip\\inner\\x.bin");
    EXPECT_EQ(std::string(got.begin(), got.end()), "disk bytes");
    EXPECT_TRUE(std::filesystem::exists(disk / "inner" / "x.bin"));
    Stop();
}

// The desktop's file list stages the deposits in a private folder; the next transfer removes them.
TEST_F(EditingFixture, FileManagersGetPrivateStagedFiles)
{
    StartWithArchive("stage.cxa");
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos", {u"\\Photos\\a.jpg"}, false));
    std::vector<std::string> files;
    {
        wxClipboardLocker locker;
        wxCustomDataObject data{wxDataFormat(kFormatGnomeCopiedFiles)};
        ASSERT_TRUE(wxTheClipboard->GetData(data));
        bool cut = true;
        files = ParseGnomeCopiedFiles({static_cast<const char*>(data.GetData()), data.GetSize()}, cut);
        EXPECT_FALSE(cut);
    }
    ASSERT_EQ(files.size(), 1u);
    struct stat st {};
    ASSERT_EQ(stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(std::filesystem::path(files[0]).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(std::filesystem::file_size(files[0]), 5000u);
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos", {u"\\Photos\\b.txt"}, false));
    EXPECT_FALSE(std::filesystem::exists(files[0]));
    Stop();
}

// The folder tree's commands and label edit in the running window.
TEST_F(EditingFixture, FolderTreeRenamesChecksAndRefusesTheRoot)
{
    StartWithArchive("tree.cxa");
    g_tagStore.Clear();
    g_tagStore.tags.push_back({u"trip", {{u"\\Photos\\", u"a.jpg"}}});
    App().BroadcastUpdate(nullptr, kHintArchiveChanged);
    Pump();
    CFolderView& tree = *GetFolderView(App());
    ASSERT_TRUE(tree.SelectPath(u"\\Photos\\"));

    // The rename box: a clash in letter case only is refused with 146, then a good name goes through.
    m_prompt->answers.push_back({IDOK, "photos"});
    wxCommandEvent clash(wxEVT_MENU, ID_RENAME);
    tree.ProcessWindowEvent(clash);
    ASSERT_EQ(m_prompt->Messages().size(), 1u);
    EXPECT_TRUE(m_prompt->Messages()[0].Contains("photos"));
    m_prompt->answers.push_back({IDOK, "Pictures"});
    wxCommandEvent rename(wxEVT_MENU, ID_RENAME);
    tree.ProcessWindowEvent(rename);
    Pump();
    EXPECT_TRUE(Archive().FolderExists(u"\\Pictures"));
    EXPECT_EQ(g_tagStore.tags[0].items[0].folderPath, u"\\Pictures\\");

    // A label edit with the reserved name is vetoed with 575.
    ASSERT_TRUE(tree.SelectPath(u"\\Pictures\\"));
    wxTreeEvent edit(wxEVT_TREE_END_LABEL_EDIT, &tree, tree.GetSelection());
    edit.SetLabel("PELIO_ITEM_DETAIL.DEPOSIT");
    tree.ProcessWindowEvent(edit);
    EXPECT_FALSE(edit.IsAllowed());
    EXPECT_EQ(m_prompt->Messages().size(), 2u);
    EXPECT_TRUE(Archive().FolderExists(u"\\Pictures"));

    // Delete with the root selected asks nothing and deletes nothing.
    ASSERT_TRUE(tree.SelectPath(u"\\"));
    wxCommandEvent remove(wxEVT_MENU, ID_EDIT_CLEAR);
    tree.ProcessWindowEvent(remove);
    WaitForWorker();
    EXPECT_EQ(m_prompt->Messages().size(), 2u);
    EXPECT_TRUE(Archive().FolderExists(u"\\Pictures"));
    EXPECT_TRUE(Has(u"\\Pictures\\a.jpg"));

    // New Folder twice in the selected folder.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(tree.SelectPath(u"\\Other\\"));  // the rebuild after each shows the current folder again
        wxCommandEvent create(wxEVT_MENU, ID_NEW_FOLDER);
        tree.ProcessWindowEvent(create);
    }
    EXPECT_TRUE(Archive().FolderExists(u"\\Other\\New Folder"));
    EXPECT_TRUE(Archive().FolderExists(u"\\Other\\New Folder (1)"));
    g_tagStore.Clear();
    Stop();
}

// The other program: started with COFRIX_CLIPBOARD_SOURCE, it cuts its deposits and serves the clipboard
// until the parent is done, then copies one and serves again.
TEST_F(EditingFixture, ClipboardSourceProcess)
{
    const char* dir = std::getenv("COFRIX_CLIPBOARD_SOURCE");
    if (dir == nullptr) GTEST_SKIP() << "run by TwoProgramsCopyEqualBytes";
    const std::string at(dir);
    StartWithArchive("source.cxa");
    Put(Archive(), u"\\Photos\\big.bin", Pattern(3 << 20, 5));
    Put(Archive(), u"\\Photos\\big.xmp", Pattern(900, 6));  // their sidecars, not selected
    Put(Archive(), u"\\Photos\\b.xmp", Pattern(400, 7));
    Put(Archive(), u"\\Photos\\c.jpg", Pattern(3000, 8));
    Put(Archive(), u"\\Photos\\c.xmp", Pattern(300, 8));
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos",
                                          {u"\\Photos\\big.bin", u"\\Photos\\b.txt"}, true));
    SignalFile(at + "/ready") << Sha256(Read(Archive(), u"\\Photos\\big.bin"));
    const auto until = WaitDeadline();
    // The parent's requests arrive as display events: a real event loop runs them.
    bool told = false;
    auto serveUntil = [&](const std::string& name) {
        while (!std::filesystem::exists(at + "/" + name) && std::chrono::steady_clock::now() < until) {
            Pump();
            wxYield();
            wxMilliSleep(5);
            if (!told && std::filesystem::exists(at + "/read")) {
                // Whatever the reading started has run by now.
                WaitForWorker();
                SignalFile(at + "/after-read") << (Has(u"\\Photos\\big.bin") ? "kept" : "removed");
                told = true;
            }
        }
        WaitForWorker();
    };
    auto sidecar = [&](const std::u16string& path, const std::vector<uint8_t>& bytes) {
        return Has(path) && Read(Archive(), path) == bytes ? "kept" : "gone";
    };
    serveUntil("done");
    // The cut was reported as pasted: its sources are gone, and the sidecar the other program placed with them.
    SignalFile(at + "/removed") << (Has(u"\\Photos\\big.bin") ? "kept" : "removed") << " "
                                   << sidecar(u"\\Photos\\big.xmp", Pattern(900, 6)) << " "
                                   << sidecar(u"\\Photos\\b.xmp", Pattern(400, 7));
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos", {u"\\Photos\\c.jpg"}, false));
    SignalFile(at + "/ready2") << "ready";
    serveUntil("done2");
    SignalFile(at + "/copied") << sidecar(u"\\Photos\\c.jpg", Pattern(3000, 8)) << " "
                                  << sidecar(u"\\Photos\\c.xmp", Pattern(300, 8));
    Stop();
}

TEST_F(EditingFixture, TwoProgramsCopyEqualBytes)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("cofrix-two-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("COFRIX_CLIPBOARD_SOURCE", dir.c_str(), 1);
        execl("/proc/self/exe", "app_frame_tests", "--gtest_filter=EditingFixture.ClipboardSourceProcess", nullptr);
        _exit(127);
    }
    StartWithArchive("target.cxa");
    // b.txt's sidecar of the same name here is b.png's: it is never overwritten.
    Put(Archive(), u"\\Other\\b.png", Pattern(100, 9));
    Put(Archive(), u"\\Other\\b.xmp", Pattern(200, 9));
    const auto until = WaitDeadline();
    auto waitFor = [&](const char* name) {
        while (!std::filesystem::exists(dir / name) && std::chrono::steady_clock::now() < until) {
            Pump();
            wxMilliSleep(20);
        }
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
        for (int i = 0; i < 20; ++i) {  // the clipboard's new owner is seen through events
            Pump();
            wxMilliSleep(10);
        }
    };
    waitFor("ready");
    ASSERT_TRUE(std::filesystem::exists(dir / "ready"));
    std::string expected;
    std::ifstream(dir / "ready") >> expected;
    // A clipboard manager fetches every format the cut offers, the completion's name too: nothing is removed.
    ReadEveryFormat();
    SignalFile(dir / "read") << "read";
    waitFor("after-read");
    std::string afterRead;
    std::ifstream(dir / "after-read") >> afterRead;
    EXPECT_EQ(afterRead, "kept");
    Editing().PasteFromClipboard(u"\\Other");
    WaitForWorker();
    EXPECT_EQ(Sha256(Read(Archive(), u"\\Other\\big.bin")), expected);
    EXPECT_EQ(Read(Archive(), u"\\Other\\b.txt"), Pattern(70000, 2));
    // The cut's deposit arrives with its sidecar; where the name is another deposit's, that one stays as it was.
    EXPECT_TRUE(Has(u"\\Other\\big.xmp") && Read(Archive(), u"\\Other\\big.xmp") == Pattern(900, 6));
    EXPECT_EQ(Read(Archive(), u"\\Other\\b.xmp"), Pattern(200, 9));
    SignalFile(dir / "done") << "done";
    waitFor("removed");
    std::string removed, bigSidecar, ownSidecar;
    std::ifstream(dir / "removed") >> removed >> bigSidecar >> ownSidecar;
    EXPECT_EQ(removed, "removed");
    EXPECT_EQ(bigSidecar, "gone");  // placed here: it went with its deposit
    EXPECT_EQ(ownSidecar, "kept");  // not placed: the only copy stays
    // A copy takes its sidecar along too, pasted or dropped (a drop hands over the one bundle format), and both
    // stay in the source.
    waitFor("ready2");
    Editing().PasteFromClipboard(u"\\Other");
    WaitForWorker();
    DropPayload drop;
    {
        wxClipboardLocker locker;
        wxCustomDataObject bundle{wxDataFormat(kFormatTransferBundle)};
        ASSERT_TRUE(wxTheClipboard->GetData(bundle));
        AppendReceived(kFormatTransferBundle, bundle.GetData(), bundle.GetSize(), drop);
    }
    drop.effect = kDropEffectCopy;
    ASSERT_TRUE(Editing().Drop(u"\\Photos", drop));
    WaitForWorker();
    for (const char16_t* folder : {u"\\Other\\", u"\\Photos\\"}) {
        EXPECT_EQ(Read(Archive(), folder + std::u16string(u"c.jpg")), Pattern(3000, 8)) << Utf16ToUtf8(folder);
        EXPECT_TRUE(Has(folder + std::u16string(u"c.xmp")) &&
                    Read(Archive(), folder + std::u16string(u"c.xmp")) == Pattern(300, 8))
            << Utf16ToUtf8(folder);
    }
    SignalFile(dir / "done2") << "done";
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string copiedDeposit, copiedSidecar;
    std::ifstream(dir / "copied") >> copiedDeposit >> copiedSidecar;
    EXPECT_EQ(copiedDeposit, "kept");
    EXPECT_EQ(copiedSidecar, "kept");
    std::filesystem::remove_all(dir);
    Stop();
}

// Elsewhere an existing deposit is replaced only after the question; a tagged deposit is not deleted.
TEST_F(EditingFixture, ReplaceQuestionsAndTaggedDeletes)
{
    StartWithArchive("replace.cxa");
    Put(Archive(), u"\\Other\\a.jpg", Pattern(10, 9));
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos", {u"\\Photos\\a.jpg"}, true));
    m_prompt->answers.push_back({IDNO});
    Editing().PasteFromClipboard(u"\\Other");
    WaitForWorker();
    ASSERT_EQ(m_prompt->asked.size(), 1u);
    EXPECT_EQ(m_prompt->asked[0].kind, "deposit replace");
    EXPECT_EQ(Read(Archive(), u"\\Other\\a.jpg"), Pattern(10, 9));
    EXPECT_TRUE(Has(u"\\Photos\\a.jpg"));  // answered No: the cut keeps its source

    m_prompt->answers.push_back({IDYES});
    Editing().PasteFromClipboard(u"\\Other");
    WaitForWorker();
    WaitForWorker();
    EXPECT_EQ(Read(Archive(), u"\\Other\\a.jpg"), Pattern(5000, 1));
    EXPECT_FALSE(Has(u"\\Photos\\a.jpg"));

    g_tagStore.Clear();
    g_tagStore.tags.push_back({u"keep", {{u"\\Photos\\", u"b.txt"}}});
    m_prompt->messageResult = IDYES;
    Editing().DeleteItems({u"\\Photos"});
    WaitForWorker();
    EXPECT_TRUE(Has(u"\\Photos\\b.txt"));
    g_tagStore.Clear();
    Stop();
}

// The replace question of a paste shows both deposits as they are: the incoming one's own size and time, the
// existing one's from its details, each with its icon.
TEST_F(EditingFixture, ReplaceQuestionShowsBothDepositsFacts)
{
    StartWithArchive("facts.cxa");
    const auto put = [this](const std::u16string& path, const std::vector<uint8_t>& data, uint64_t lastWrite) {
        DepositInfo info;
        info.name = path.substr(path.rfind(u'\\') + 1);
        info.data = data.data();
        info.size = data.size();
        info.attributes = 0x20;
        info.lastWrite = lastWrite;
        ASSERT_TRUE(WriteDeposit(Archive(), path, info));
        Archive().SetItemDetail(path, info);
    };
    put(u"\\Photos\\c.txt", Pattern(5000, 3), 1600000000);
    put(u"\\Other\\c.txt", Pattern(10, 4), 1700000000);
    const auto localText = [](std::time_t t) {
        std::tm local{};
        char text[32] = "";
        localtime_r(&t, &local);
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return wxString(text);
    };
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos", {u"\\Photos\\c.txt"}, false));
    ScriptedAnswer keep;
    keep.result = IDNO;
    m_prompt->answers.push_back(keep);
    Editing().PasteFromClipboard(u"\\Other");
    WaitForWorker();
    ASSERT_EQ(m_prompt->replaceQuestions.size(), 1u);
    const DepositReplaceQuestion& asked = m_prompt->replaceQuestions[0];
    EXPECT_EQ(asked.prompt, FormatResString(IDS_FOLDER_HAS_DEPOSIT, {WxArg("c.txt")}));
    EXPECT_EQ(asked.newSize, "5 KB (5,000 Bytes)");
    EXPECT_EQ(asked.oldSize, "10 B");
    EXPECT_EQ(asked.newTime, localText(1600000000));
    EXPECT_EQ(asked.oldTime, localText(1700000000));
    EXPECT_TRUE(asked.newIcon.IsOk());
    EXPECT_TRUE(asked.oldIcon.IsOk());
    EXPECT_EQ(Read(Archive(), u"\\Other\\c.txt"), Pattern(10, 4));
    Stop();
}

// With no archive open, a paste or a drop of something makes the user create one first; it is named in the
// title, kept among the recent archives, and takes what was pasted into its root. Nothing to paste makes none.
TEST_F(EditingFixture, PasteAndDropWithNoArchiveCreateOneFirst)
{
    ASSERT_TRUE(Start());
    const std::filesystem::path disk = m_configHome.parent_path() / "disk";
    std::filesystem::create_directories(disk);
    std::ofstream(disk / "note.txt", std::ios::binary) << "note bytes";
    const std::string list = MakeUriList({(disk / "note.txt").string()});
    struct Case {
        const char* archive;
        bool drop;
    } cases[] = {{"pasted.cxa", false}, {"dropped.cxa", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        ASSERT_FALSE(App().IsArchiveOpen());
        const std::filesystem::path archive = m_configHome.parent_path() / c.archive;
        ScriptedAnswer where, noPassword;
        where.paths = {wxString::FromUTF8(archive.string())};
        m_prompt->answers = {where, noPassword};
        if (c.drop) {
            DropPayload files;
            files.formats = {{kFormatUriList, std::vector<uint8_t>(list.begin(), list.end())}};
            files.effect = kDropEffectCopy;
            EXPECT_TRUE(Editing().Drop(u"", files));
        } else {
            wxClipboardLocker locker;
            ASSERT_FALSE(!locker);
            auto* data = new wxFileDataObject;
            data->AddFile(wxString::FromUTF8((disk / "note.txt").string()));
            ASSERT_TRUE(wxTheClipboard->SetData(data));
        }
        if (!c.drop) Editing().PasteFromClipboard(u"");
        Pump();
        WaitForWorker();
        ASSERT_TRUE(App().IsArchiveOpen());
        EXPECT_TRUE(m_prompt->answers.empty());
        const std::vector<uint8_t> got = Read(Archive(), u"\\note.txt");
        EXPECT_EQ(std::string(got.begin(), got.end()), "note bytes");
        EXPECT_TRUE(Frame().GetTitle().EndsWith(wxString(" - ") + c.archive)) << Frame().GetTitle();
        ASSERT_FALSE(App().Archives().Recent().Paths().empty());
        EXPECT_EQ(App().Archives().Recent().Paths().front(), Utf8ToUtf16(archive.string()));
        ASSERT_TRUE(App().Archives().CloseArchive());
    }
    m_prompt->asked.clear();
    DropPayload nothing;
    nothing.formats = {{kFormatUriList, {}}};
    EXPECT_FALSE(Editing().Drop(u"", nothing));
    Pump();
    EXPECT_FALSE(App().IsArchiveOpen());
    EXPECT_TRUE(m_prompt->asked.empty());
    Stop();
}

// Deposits copied in the list paste into a tag and into a category as references; a folder beside them does not.
TEST_F(EditingFixture, DepositCopiesPasteIntoTagsAndCategories)
{
    StartWithArchive("items.cxa");
    g_tagStore.Clear();
    g_tagStore.tags.push_back({u"trip", {}});
    ClearCategories();
    ASSERT_TRUE(AddCategory(u"\\K\\"));
    Archive().SetCurrentFolder(u"\\Photos\\");
    App().BroadcastUpdate(nullptr, kHintFolderChanged);
    Pump();
    CDepositView& list = *GetDepositView(App());
    // The list's New Folder: a folder the list shows.
    wxCommandEvent create(wxEVT_MENU, ID_NEW_FOLDER);
    list.ProcessWindowEvent(create);
    list.Refill();
    list.SelectAll();
    ASSERT_EQ(list.SelectedPaths().size(), 3u);
    auto pasteEnabled = [&list] {
        wxUpdateUIEvent update(ID_EDIT_PASTE);
        list.ProcessWindowEvent(update);
        return update.GetEnabled();
    };
    {
        wxClipboardLocker locker;
        wxTheClipboard->Clear();
    }
    // The clipboard is asked in the background: the answer comes within a few turns.
    bool enabled = true;
    for (const auto until = WaitDeadline(); enabled && InTime(until);) {
        wxTheApp->Yield(true);
        enabled = pasteEnabled();
        wxMilliSleep(10);
    }
    EXPECT_FALSE(enabled);
    wxCommandEvent copy(wxEVT_MENU, ID_EDIT_COPY);
    list.ProcessWindowEvent(copy);
    EXPECT_TRUE(pasteEnabled());

    auto* tags = dynamic_cast<CTagView*>(App().m_broadcast.GetView(BrowserView::Tag));
    auto* categories = dynamic_cast<CCategoryView*>(App().m_broadcast.GetView(BrowserView::Category));
    ASSERT_TRUE(tags && categories);
    SetCurrentTagPath(u"\\trip\\");
    tags->Paste();
    WaitForWorker();
    SetCurrentCategoryPath(u"\\K\\");
    categories->Paste();
    WaitForWorker();
    const Tag* tag = g_tagStore.FindTag(u"\\trip");
    ASSERT_NE(tag, nullptr);
    ASSERT_EQ(tag->items.size(), 2u);
    EXPECT_EQ(tag->items[0].folderPath, u"\\Photos\\");
    EXPECT_TRUE(CategoryDepositExists(u"\\K\\a.jpg"));
    EXPECT_TRUE(CategoryDepositExists(u"\\K\\b.txt"));
    EXPECT_FALSE(CategoryExists(u"\\K\\New Folder"));
    EXPECT_FALSE(CategoryDepositExists(u"\\K\\New Folder"));
    EXPECT_TRUE(m_prompt->Messages().empty());

    // A cut is no source of references.
    list.SelectAll();
    wxCommandEvent cut(wxEVT_MENU, ID_EDIT_CUT);
    list.ProcessWindowEvent(cut);
    // The cut rows are dimmed until Escape; rows asked about for deleting too, also after a No.
    for (size_t row = 0; row < list.Model().Count(); ++row) {
        EXPECT_TRUE(list.DetailList()->Marks().IsCut(row));
        EXPECT_TRUE(list.ThumbnailList()->Marks().IsCut(row));
    }
    Screenshot("editing-cut");
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    list.ThumbnailList()->ProcessWindowEvent(escape);
    EXPECT_FALSE(list.DetailList()->Marks().Any());
    EXPECT_FALSE(list.ThumbnailList()->Marks().Any());
    m_prompt->messageResult = IDNO;
    wxCommandEvent remove(wxEVT_MENU, ID_EDIT_CLEAR);
    list.ProcessWindowEvent(remove);
    EXPECT_TRUE(list.ThumbnailList()->Marks().IsCut(0));
    EXPECT_TRUE(Has(u"\\Photos\\a.jpg"));
    g_tagStore.tags.push_back({u"other", {}});
    SetCurrentTagPath(u"\\other\\");
    tags->Paste();
    WaitForWorker();
    EXPECT_TRUE(g_tagStore.FindTag(u"\\other")->items.empty());
    g_tagStore.Clear();
    ClearCategories();
    Stop();
}

// New picture file in the list: empty deposits named after the picture type, numbered, listed with their details.
TEST_F(EditingFixture, NewPictureFilesAreNumberedAndListed)
{
    StartWithArchive("picture.cxa");
    Archive().SetCurrentFolder(u"\\Photos\\");
    App().BroadcastUpdate(nullptr, kHintFolderChanged);
    Pump();
    CDepositView& list = *GetDepositView(App());
    for (int i = 0; i < 2; ++i) {
        wxCommandEvent create(wxEVT_MENU, ID_NEW_PICTURE_FILE);
        list.ProcessWindowEvent(create);
    }
    EXPECT_TRUE(m_prompt->Messages().empty());
    for (const char16_t* path : {u"\\Photos\\Picture files.jpg", u"\\Photos\\Picture files (1).jpg"}) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(ReadWholeDeposit(Archive(), path, bytes)) << Utf16ToUtf8(path);
        EXPECT_TRUE(bytes.empty());
        const std::unique_ptr<ItemDetailRecord> record = Archive().GetItemDetail(path);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Attributes(), 0x20);
        EXPECT_GT(record->IconLength(), 0u);
    }
    list.Refill();
    EXPECT_EQ(list.Model().Count(), 4u);
    Stop();
}

// Label edits in the list's Detail table and in its thumbnail control: the checked rename with its messages,
// carried into tags and categories.
TEST_F(EditingFixture, ListLabelEditsRenameCheckedAndCarryTags)
{
    StartWithArchive("labels.cxa");
    g_tagStore.Clear();
    g_tagStore.tags.push_back({u"trip", {{u"\\Photos\\", u"a.jpg"}}});
    ClearCategories();
    ASSERT_TRUE(AddCategory(u"\\K\\"));
    CategoryDeposit reference;
    reference.folderPath = u"\\Photos\\";
    reference.name = u"a.jpg";
    ASSERT_TRUE(AddCategoryDeposit(u"\\K\\", u"a.jpg", reference));
    Archive().SetCurrentFolder(u"\\Photos\\");
    App().BroadcastUpdate(nullptr, kHintFolderChanged);
    Pump();
    CDepositView& list = *GetDepositView(App());
    list.SetMode(ListViewMode::kDetail);
    list.Refill();
    auto endEdit = [&](const std::u16string& from, const wxString& text) {
        wxListEvent edit(wxEVT_LIST_END_LABEL_EDIT, list.DetailList()->GetId());
        edit.SetEventObject(list.DetailList());
        edit.SetIndex(list.Model().Find(from));
        edit.m_item.SetText(text);
        list.DetailList()->ProcessWindowEvent(edit);
        EXPECT_FALSE(edit.IsAllowed());  // the control never takes the text itself
        for (int i = 0; i < 5; ++i) Pump();
    };
    struct Case {
        const char* name;
        size_t messages;
    } refused[] = {{"PELIO_ITEM_DETAIL.DEPOSIT", 1}, {"b.txt", 1}, {"A.JPG", 1}, {"x\\y", 1}, {" ", 1}, {"\\", 0}};
    for (const Case& c : refused) {
        const size_t before = m_prompt->Messages().size();
        endEdit(u"a.jpg", c.name);
        EXPECT_EQ(m_prompt->Messages().size(), before + c.messages) << c.name;
        EXPECT_TRUE(Has(u"\\Photos\\a.jpg")) << c.name;
    }
    endEdit(u"a.jpg", "c.jpg");
    EXPECT_TRUE(Has(u"\\Photos\\c.jpg"));
    // A new extension brings the new type's name.
    endEdit(u"b.txt", "b.png");
    const std::unique_ptr<ItemDetailRecord> renamed = Archive().GetItemDetail(u"\\Photos\\b.png");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->TypeName(), ProgramDepositRecords().GetShellTypeName(u"b.png", kNormalFileAttribute));
    EXPECT_NE(renamed->TypeName(), ProgramDepositRecords().GetShellTypeName(u"b.txt", kNormalFileAttribute));
    EXPECT_EQ(g_tagStore.tags[0].items[0].depositName, u"c.jpg");
    EXPECT_TRUE(CategoryDepositExists(u"\\K\\c.jpg"));

    // The thumbnail control: F2 opens a box over the label; Escape keeps the name, Enter renames.
    list.SetMode(ListViewMode::kLargeThumb);
    list.Refill();
    CThumbnailList& thumbnails = *list.ThumbnailList();
    auto openBox = [&]() -> wxTextCtrl* {
        thumbnails.SelectOnly(list.Model().Find(u"c.jpg"));
        wxKeyEvent f2(wxEVT_KEY_DOWN);
        f2.m_keyCode = WXK_F2;
        thumbnails.ProcessWindowEvent(f2);
        for (wxWindow* child : thumbnails.GetChildren())
            if (auto* box = dynamic_cast<wxTextCtrl*>(child); box && box->IsShown()) return box;
        return nullptr;
    };
    wxTextCtrl* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetValue(), "c.jpg");
    box->SetValue("e.jpg");
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    box->ProcessWindowEvent(escape);
    for (int i = 0; i < 5; ++i) Pump();
    EXPECT_TRUE(Has(u"\\Photos\\c.jpg"));
    box = openBox();
    ASSERT_NE(box, nullptr);
    box->SetValue("d.jpg");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetId());
    enter.SetEventObject(box);
    box->ProcessWindowEvent(enter);
    for (int i = 0; i < 5; ++i) Pump();
    EXPECT_TRUE(Has(u"\\Photos\\d.jpg"));
    EXPECT_FALSE(Has(u"\\Photos\\c.jpg"));
    EXPECT_EQ(g_tagStore.tags[0].items[0].depositName, u"d.jpg");
    g_tagStore.Clear();
    ClearCategories();
    Stop();
}

// A real pointer drag, moved by the display's test input: from the thumbnail control onto a node of the tree.
TEST_F(EditingFixture, PointerDragFromThumbnailsOntoTheTree)
{
    if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    StartWithArchive("pointer.cxa");
    Archive().SetCurrentFolder(u"\\Photos\\");
    App().BroadcastUpdate(nullptr, kHintFolderChanged);
    Frame().Raise();
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        Pump();
        wxMilliSleep(10);
    }
    CDepositView& list = *GetDepositView(App());
    list.SetMode(ListViewMode::kLargeThumb);
    list.Refill();
    CThumbnailList& thumbnails = *list.ThumbnailList();
    const long row = list.Model().Find(u"a.jpg");
    ASSERT_GE(row, 0);
    thumbnails.SelectAllRows();  // a press on a selected row keeps the whole selection for the drag
    const wxPoint from = thumbnails.ClientToScreen(thumbnails.CellRect(size_t(row)).GetPosition() + wxPoint(30, 25));
    CFolderView& tree = *GetFolderView(App());
    wxTreeItemId other;
    for (wxTreeItemId item = tree.GetFirstVisibleItem(); item.IsOk(); item = tree.GetNextVisible(item))
        if (tree.GetItemText(item) == "Other") other = item;
    ASSERT_TRUE(other.IsOk());
    wxRect node;
    ASSERT_TRUE(tree.GetBoundingRect(other, node, true));
    const wxPoint to = tree.ClientToScreen(node.GetPosition() + wxPoint(node.width / 2, node.height / 2));

    // The pointer is moved from another thread: the drag's own loop runs on this one.
    std::string moves = "xdotool mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) +
                        " sleep 0.2 mousedown 1 sleep 0.1";
    for (int step = 1; step <= 10; ++step) {
        const wxPoint at = from + (to - from) * step / 10;
        moves += " mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.05";
    }
    const char* shots = std::getenv("COFRIX_SCREENSHOTS");
    const std::string hover = shots ? std::string(" && import -window root '") + shots + "/editing-drag-hover.png'" : "";
    moves += " sleep 0.3" + hover + " && xdotool mouseup 1";
    std::atomic<bool> moved{false};
    std::thread pointer([&] {
        EXPECT_EQ(std::system(moves.c_str()), 0);
        moved = true;
    });
    const auto until = WaitDeadline();
    while (!moved && std::chrono::steady_clock::now() < until) {
        wxTheApp->Yield(true);  // the display's events, not only the program's own
        Pump();
        wxMilliSleep(5);
    }
    pointer.join();
    WaitForWorker();
    EXPECT_EQ(Read(Archive(), u"\\Other\\a.jpg"), Pattern(5000, 1));
    EXPECT_EQ(Read(Archive(), u"\\Other\\b.txt"), Pattern(70000, 2));
    EXPECT_TRUE(Has(u"\\Photos\\a.jpg"));  // without Shift a drag copies
    Stop();
}

namespace {

std::vector<uint8_t> TitlePacket(const std::string& title)
{
    const std::string text =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
        "<rdf:li xml:lang='x-default'>" + title + "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
    return {text.begin(), text.end()};
}

bool Holds(const std::vector<uint8_t>& bytes, const std::string& text)
{
    return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
}

}  // namespace

// A move (cut and paste, a drop) and a rename take a deposit's sidecar along, a copy takes a copy of it, and a
// pending XMP edit of the shown deposit ends in the sidecar at its new place. A sidecar that a staying deposit
// shares is copied; one whose new place holds another's stays where it was.
TEST_F(EditingFixture, MovesAndRenamesTakeTheSidecarAndThePendingEdit)
{
    StartWithArchive("sidecars.cxa");
    for (const char16_t* path : {u"\\Photos\\d.jpg", u"\\Photos\\d.png", u"\\Photos\\e.jpg", u"\\Other\\e.png"})
        Put(Archive(), path, Pattern(100, 5));
    Put(Archive(), u"\\Photos\\a.xmp", TitlePacket("first"));
    Put(Archive(), u"\\Photos\\d.xmp", TitlePacket("shared"));
    Put(Archive(), u"\\Photos\\e.xmp", TitlePacket("mine"));
    Put(Archive(), u"\\Other\\e.xmp", TitlePacket("theirs"));

    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos",
                                          {u"\\Photos\\a.jpg", u"\\Photos\\d.jpg", u"\\Photos\\e.jpg"}, true));
    Editing().PasteFromClipboard(u"\\Other");
    WaitForWorker();
    WaitForWorker();  // the removal
    ASSERT_TRUE(Has(u"\\Other\\a.jpg"));
    ASSERT_FALSE(Has(u"\\Photos\\a.jpg"));
    EXPECT_TRUE(Has(u"\\Other\\a.xmp") && Holds(Read(Archive(), u"\\Other\\a.xmp"), "first"));
    EXPECT_FALSE(Has(u"\\Photos\\a.xmp"));
    EXPECT_TRUE(Has(u"\\Other\\d.xmp") && Holds(Read(Archive(), u"\\Other\\d.xmp"), "shared"));
    EXPECT_TRUE(Has(u"\\Photos\\d.xmp"));
    EXPECT_TRUE(Holds(Read(Archive(), u"\\Other\\e.xmp"), "theirs"));
    EXPECT_TRUE(Has(u"\\Photos\\e.xmp") && Holds(Read(Archive(), u"\\Photos\\e.xmp"), "mine"));

    // Dragged back and dropped.
    std::shared_ptr<TransferSource> drag = Editing().BeginDrag(kSourceDepositList, u"\\Other", {u"\\Other\\a.jpg"});
    ASSERT_TRUE(drag);
    ASSERT_TRUE(Editing().Drop(u"\\Photos", DroppedBundle(*drag, kDropEffectMove)));
    WaitForWorker();
    WaitForWorker();
    EXPECT_TRUE(Has(u"\\Photos\\a.xmp") && Holds(Read(Archive(), u"\\Photos\\a.xmp"), "first"));
    EXPECT_FALSE(Has(u"\\Other\\a.xmp"));

    CPropertiesPane& pane = *Frame().GetPropertiesPane();
    auto showAndEditTitle = [&](const std::u16string& path, const std::u16string& title) {
        App().ShowInPropertiesPane(path);
        for (const auto until = WaitDeadline(); pane.Model().XmpLoading() && InTime(until);) {
            Pump();
            wxMilliSleep(5);
        }
        ASSERT_EQ(pane.Model().Deposit(), path);
        const PropertyRows& rows = pane.Model().Rows(PropertyTab::kXmp);
        const auto row = std::find_if(rows.begin(), rows.end(), [](const PropertyRow& r) {
            return r.xmpProperty >= 0 && std::string(kXmpProperties[r.xmpProperty].name) == "title";
        });
        ASSERT_NE(row, rows.end());
        ASSERT_TRUE(pane.Model().EditXmp(size_t(row - rows.begin()), title));
    };

    // Renamed in the list with the title edit pending; the next click writes it.
    Archive().SetCurrentFolder(u"\\Photos\\");
    App().BroadcastUpdate(nullptr, kHintFolderChanged);
    Pump();
    CDepositView& list = *GetDepositView(App());
    list.SetMode(ListViewMode::kDetail);
    list.Refill();
    showAndEditTitle(u"\\Photos\\a.jpg", u"renamed title");
    wxListEvent edit(wxEVT_LIST_END_LABEL_EDIT, list.DetailList()->GetId());
    edit.SetEventObject(list.DetailList());
    edit.SetIndex(list.Model().Find(u"a.jpg"));
    edit.m_item.SetText("c.jpg");
    list.DetailList()->ProcessWindowEvent(edit);
    for (int i = 0; i < 5; ++i) Pump();
    ASSERT_TRUE(Has(u"\\Photos\\c.jpg"));
    App().ShowInPropertiesPane(u"\\Photos\\b.txt");
    EXPECT_TRUE(Has(u"\\Photos\\c.xmp") && Holds(Read(Archive(), u"\\Photos\\c.xmp"), "renamed title"));
    EXPECT_FALSE(Has(u"\\Photos\\a.xmp"));

    // Moved with the title edit pending.
    showAndEditTitle(u"\\Photos\\c.jpg", u"moved title");
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Photos", {u"\\Photos\\c.jpg"}, true));
    Editing().PasteFromClipboard(u"\\Other");
    WaitForWorker();
    WaitForWorker();
    App().ShowInPropertiesPane(u"\\Photos\\b.txt");
    EXPECT_TRUE(Has(u"\\Other\\c.xmp") && Holds(Read(Archive(), u"\\Other\\c.xmp"), "moved title"));
    EXPECT_FALSE(Has(u"\\Photos\\c.xmp"));

    // A copy takes a copy of the sidecar, and the original keeps its own; a sidecar at the new place that is
    // another's is not touched.
    Put(Archive(), u"\\Other\\d.xmp", TitlePacket("of the copied d.jpg"));
    ASSERT_TRUE(Editing().CopyToClipboard(kSourceDepositList, u"\\Other", {u"\\Other\\c.jpg", u"\\Other\\d.jpg"},
                                          false));
    Editing().PasteFromClipboard(u"\\Photos");
    WaitForWorker();
    EXPECT_TRUE(Has(u"\\Photos\\c.jpg") && Has(u"\\Other\\c.jpg") && Has(u"\\Photos\\d.jpg"));
    EXPECT_TRUE(Has(u"\\Photos\\c.xmp") && Holds(Read(Archive(), u"\\Photos\\c.xmp"), "moved title"));
    EXPECT_TRUE(Has(u"\\Other\\c.xmp") && Holds(Read(Archive(), u"\\Other\\c.xmp"), "moved title"));
    EXPECT_TRUE(Holds(Read(Archive(), u"\\Photos\\d.xmp"), "shared"));
    EXPECT_TRUE(Holds(Read(Archive(), u"\\Other\\d.xmp"), "of the copied d.jpg"));
    EXPECT_TRUE(m_prompt->Messages().empty());
    Stop();
}
