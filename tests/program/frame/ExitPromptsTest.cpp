// The questions of the exit and of the start through the program's own dialogs (no scripted prompt): the exit
// asks while its window still exists, and copies an ended run left behind are offered, never deleted unasked.
#include "AppTestEnvironment.h"

#include <sys/stat.h>

#include <ctime>
#include <deque>

#include <gtk/gtk.h>

#include "app/external/ExternalEdits.h"
#include "program/app/PelioApp.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "platform/wx/InputDlg.h"

namespace {

// Answers the desktop's message boxes (and the text box of the language library) from inside the modal loops
// they run, noting what each said and which window owned it at that moment.
class CDialogAnswerer {
public:
    // A snapshot taken just before the box is answered, because the widget and the frame may both
    // be gone by the time a test checks them.
    struct Seen {
        std::string text;
        bool frameAlive = false;  // the main frame existed while the box was up
        bool ownedByFrame = false;
    };
    std::vector<Seen> seen;
    // Taken from the front, so the order must match the order in which the boxes appear; the text
    // box uses none of these.
    std::deque<int> responses;  // GTK_RESPONSE_..., one per message box
    int textBoxes = 0;

    // A GLib timeout also fires inside nested modal loops, which is how a box gets answered while
    // the code that opened it is still blocked. The source holds a bare pointer to this object, so
    // the destructor has to remove it.
    CDialogAnswerer() { m_source = g_timeout_add(50, &CDialogAnswerer::Tick, this); }
    ~CDialogAnswerer() { g_source_remove(m_source); }

private:
    static gboolean Tick(gpointer data)
    {
        static_cast<CDialogAnswerer*>(data)->Look();
        return G_SOURCE_CONTINUE;
    }

    void Look()
    {
        // One dialog is handled per tick. A text box goes first, and message boxes wait for a
        // later tick.
        if (auto* input = FindModalDialog<CInputDlg>()) {
            ++textBoxes;  // the offered text is taken as it is
            wxWindow* ok = input->GetDlgItem(IDOK);
            wxCommandEvent click(wxEVT_BUTTON, IDOK);
            click.SetEventObject(ok);
            if (ok) ok->ProcessWindowEvent(click);
            return;
        }
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            GtkWidget* widget = GTK_WIDGET(item->data);
            // Toplevels include windows that are not on screen, so only a mapped message box
            // counts as shown.
            if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_mapped(widget)) continue;
            Seen box;
            gchar* primary = nullptr;
            gchar* secondary = nullptr;
            // g_object_get hands back newly allocated strings, or null for an unset text, hence
            // the null checks below and the two g_free calls.
            g_object_get(widget, "text", &primary, "secondary-text", &secondary, nullptr);
            box.text = std::string(primary ? primary : "") + "\n" + (secondary ? secondary : "");
            g_free(primary);
            g_free(secondary);
            CMainFrame* frame = App().GetMainFrame();
            box.frameAlive = frame != nullptr;
            GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(widget));
            box.ownedByFrame = frame && owner && GTK_WIDGET(owner) == frame->GetHandle();
            seen.push_back(box);
            // An unplanned box gets Cancel, so the modal loop ends instead of hanging the test;
            // the box still lands in seen, where the size checks catch it.
            const int response = responses.empty() ? GTK_RESPONSE_CANCEL : responses.front();
            if (!responses.empty()) responses.pop_front();
            gtk_dialog_response(GTK_DIALOG(widget), response);
            // The response can destroy widgets, and the list holds no references to them, so the
            // walk stops here and only the list itself is freed.
            break;
        }
        g_list_free(windows);
    }

    guint m_source = 0;
};


class ExitPromptsFixture : public AppFixture {
protected:
    std::vector<std::string> m_opened;
    void StartWithDialogs()
    {
        // Has to be set before Start(), since the start itself may already ask questions.
        m_dialogPrompts = true;
        UseExternalTools(std::make_unique<RecordingLauncher>(&m_opened), nullptr);
        ASSERT_TRUE(Start());
    }
};

}  // namespace

TEST_F(ExitPromptsFixture, AnEditedCopyIsAskedAboutAndWrittenBackWhileTheFrameExists)
{
    CDialogAnswerer answerer;
    StartWithDialogs();
    ArchiveFileSystem& archive = App().GetArchive();
    const std::string archiveFile = (ExternalBase() / "exit.cxa").string();
    ASSERT_TRUE(archive.Create(Utf8ToUtf16(archiveFile), kDefaultArchiveSize));
    const std::string text = "before the other program";
    DepositInfo info;
    info.path = u"note.txt";
    info.data = reinterpret_cast<const uint8_t*>(text.data());
    info.size = text.size();
    info.attributes = 0x20;
    ASSERT_TRUE(archive.AddFile(info, std::u16string_view(u"\\")));
    App().ExternalEdits().OpenDepositExternally(archive, archive.archivePath, u"\\note.txt");
    ASSERT_EQ(m_opened.size(), 1u);
    { std::ofstream(m_opened[0], std::ios::trunc) << "changed in the other program"; }
    // Access time becomes now and modification time five seconds ahead, so the copy looks changed
    // even if it was opened and rewritten within the same second.
    struct timespec times[2] = {{0, UTIME_NOW}, {std::time(nullptr) + 5, 0}};
    utimensat(AT_FDCWD, m_opened[0].c_str(), times, 0);

    // The frame's own close (what Alt+F4 gives), then the program's exit.
    answerer.responses = {GTK_RESPONSE_OK};
    Stop();
    // The answerer has been running since before the start, so exactly one box also means that the
    // start asked nothing.
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_NE(answerer.seen[0].text.find("note.txt"), std::string::npos) << answerer.seen[0].text;
    EXPECT_TRUE(answerer.seen[0].frameAlive);
    EXPECT_TRUE(answerer.seen[0].ownedByFrame);
    EXPECT_FALSE(std::filesystem::exists(m_opened[0]));

    // A second archive object reads the file after the program has stopped, which proves the edit
    // reached the disk and not just the open archive's memory.
    ArchiveFileSystem reopened;
    ASSERT_TRUE(reopened.Open(Utf8ToUtf16(archiveFile)));
    std::vector<uint8_t> back;
    reopened.ReadDeposit(u"\\note.txt", back);
    EXPECT_EQ(std::string(back.begin(), back.end()), "changed in the other program");
    reopened.Close();
}

TEST_F(ExitPromptsFixture, CopiesOfACrashedRunAreOfferedAndKeptInTheDocumentsFolder)
{
    const std::filesystem::path home = ExternalBase().parent_path() / "home";
    std::filesystem::create_directories(home);
    const char* oldHome = getenv("HOME");
    // Copied because setenv may invalidate the pointer from getenv; afterwards oldHome only tells
    // whether the variable was set.
    const std::string savedHome = oldHome ? oldHome : "";
    // Must precede the start, so that the Documents folder resolves inside the test's own tree and
    // not in the real home.
    setenv("HOME", home.c_str(), 1);
    const std::filesystem::path stale = ExternalBase() / "kotmp-crashed";
    std::filesystem::create_directories(stale);
    const std::filesystem::path copy = stale / "kotmp7.tmp.txt";
    std::ofstream(copy) << "an edit the crash left behind";

    CDialogAnswerer answerer;
    // YES accepts the offer in the first box and OK closes the second; the text box between
    // accepting and keeping needs no entry, as its offered text is confirmed unchanged.
    answerer.responses = {GTK_RESPONSE_YES, GTK_RESPONSE_OK};
    StartWithDialogs();
    ASSERT_EQ(answerer.seen.size(), 2u);
    EXPECT_NE(answerer.seen[0].text.find(copy.string()), std::string::npos) << answerer.seen[0].text;
    EXPECT_NE(answerer.seen[0].text.find("unencrypted"), std::string::npos) << answerer.seen[0].text;
    EXPECT_TRUE(answerer.seen[0].ownedByFrame);
    EXPECT_EQ(answerer.textBoxes, 1);
    const std::filesystem::path kept = home / "Documents" / "cofrix recovered" / "kotmp7.tmp.txt";
    EXPECT_EQ(ReadFile(kept), "an edit the crash left behind");
    // The whole leftover folder has to go, not just the copy in it, or the next start would find
    // it again.
    EXPECT_FALSE(std::filesystem::exists(stale));
    struct stat st {};
    ASSERT_EQ(stat(kept.parent_path().c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: 0700 lets only the owner into
    // the folder, which matters as the kept copies are unencrypted.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    Stop();
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}
