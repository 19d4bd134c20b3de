// New File and Open File from the ribbon: the new-document chooser, and a deposit chosen in the archive's own
// open dialog, driven through its controls.
#include "AppTestEnvironment.h"

#include <algorithm>

#include <wx/docview.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "app/settings/AppSettings.h"
#include "browsers/depositdialog/wx/DepositDialog.h"
#include "browsers/views/DepositView.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "platform/wx/RibbonCommandBar.h"
#include "program/frame/ProgressStatusBar.h"
#include "program/panes/BrowserPanes.h"
#include "resources/resource.h"

namespace {

class FileCommandsFixture : public AppFixture {
protected:
    void StartWithArchive()
    {
        ASSERT_TRUE(Start());
        ArchiveFileSystem& fs = App().GetArchive();
        ASSERT_TRUE(fs.Create(Utf8ToUtf16((m_configHome.parent_path() / "f.cxa").string()), kDefaultArchiveSize));
        wxImage image(24, 16);
        image.SetRGB(wxRect(0, 0, 24, 16), 40, 120, 200);
        wxMemoryOutputStream png;
        ASSERT_TRUE(image.SaveFile(png, wxBITMAP_TYPE_PNG));
        std::vector<uint8_t> bytes(png.GetSize());
        png.CopyTo(bytes.data(), bytes.size());
        for (const char16_t* path : {u"\\a.png", u"\\B.png"}) {
            DepositInfo info;
            info.name = std::u16string(path + 1);
            info.data = bytes.data();
            info.size = bytes.size();
            info.attributes = 0x20;
            ASSERT_TRUE(fs.ReplaceDeposit(path, info));
            fs.SetItemDetail(path, info);
        }
        App().BroadcastUpdate(nullptr, kHintArchiveChanged);
        Pump();
    }
    void TearDown() override
    {
        if (App().GetDocManager()) App().DiscardAllDocuments();
        AppFixture::TearDown();
    }
    std::vector<wxString> OpenDocuments()
    {
        std::vector<wxString> names;
        for (wxDocument* document : App().GetDocManager()->GetDocumentsVector())
            names.push_back(document->GetFilename());
        return names;
    }
};

TEST_F(FileCommandsFixture, NeedAnOpenArchive)
{
    ASSERT_TRUE(Start());
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(QueryRibbonCommandState(&Frame(), id).enabled);
        Command(id);
        EXPECT_TRUE(m_prompt->asked.empty());
    }
}

// The picture kind makes one untitled picture; the other kinds make nothing. Unless pictures open in new
// windows, the open ones are closed first, also when nothing new comes. The status bar describes no picture
// that is not in front any more.
TEST_F(FileCommandsFixture, NewFileMakesAnUntitledPictureForThePictureKind)
{
    StartWithArchive();
    EXPECT_TRUE(QueryRibbonCommandState(&Frame(), ID_FILE_NEW).enabled);
    struct Case {
        const char* name;
        int result, kind;
        bool newWindows;
        size_t documentsAfter;  // beside the picture open before
        bool pictureKept;
    } cases[] = {{"picture", IDOK, 3, false, 1, false},
                 {"picture in a new window", IDOK, 3, true, 2, true},
                 {"another kind", IDOK, 0, false, 0, false},
                 {"cancelled", IDCANCEL, 3, false, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App().DiscardAllDocuments();
        ASSERT_NE(App().OpenDeposit(u"\\a.png"), nullptr);
        Pump();
        auto size = [&] { return Frame().GetProgressStatusBar()->GetStatusText(4); };
        ASSERT_EQ(size(), "(24x16x24)");
        App().Settings().m_bOpenInNewWnd = c.newWindows ? 1 : 0;
        ScriptedAnswer answer;
        answer.result = c.result;
        answer.kind = c.kind;
        m_prompt->answers = {answer};
        m_prompt->asked.clear();
        ASSERT_TRUE(Command(ID_FILE_NEW));
        Pump();
        ASSERT_EQ(m_prompt->asked.size(), 1u);
        EXPECT_EQ(m_prompt->asked[0].kind, "new document");
        const std::vector<wxString> open = OpenDocuments();
        EXPECT_EQ(open.size(), c.documentsAfter);
        EXPECT_EQ(std::count(open.begin(), open.end(), wxString("\\a.png")), c.pictureKept ? 1 : 0);
        // Whatever is in front now (an untitled picture, nothing), it is not a.png, unless the chooser was
        // cancelled.
        EXPECT_EQ(size(), c.result == IDOK ? "" : "(24x16x24)");
        if (c.result == IDOK && c.kind == 3) {
            wxDocument* made = App().GetDocManager()->GetDocumentsVector().back();
            EXPECT_NE(made->GetFilename(), "\\a.png");
            EXPECT_FALSE(made->GetDocumentSaved());
            EXPECT_FALSE(made->GetViewsVector().empty());
        }
    }
    App().Settings().m_bOpenInNewWnd = 0;
}

// Open File asks with the archive's open dialog, opens the chosen picture and makes it the list's last opened
// deposit, found by its name in any letter case, so that Next goes on from it.
TEST_F(FileCommandsFixture, OpenFileOpensTheChosenDepositAndMarksItInTheList)
{
    StartWithArchive();
    CDepositView* list = GetDepositView(App());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Model().Count(), 2u);
    EXPECT_TRUE(QueryRibbonCommandState(&Frame(), ID_FILE_OPEN).enabled);
    bool shown = false;
    CommandWithModal(ID_FILE_OPEN, [&] {
        CDepositDialog* dialog = FindModalDialog<CDepositDialog>();
        ASSERT_NE(dialog, nullptr);
        shown = true;
        EXPECT_EQ(dialog->GetTitle(), LoadResString(AFX_IDS_OPENFILE));
        dialog->NameBox()->SetFocus();
        dialog->NameBox()->SetValue("b.png");
        Click(*dialog, IDOK);
    });
    Pump();
    EXPECT_TRUE(shown);
    ASSERT_EQ(OpenDocuments().size(), 1u);
    EXPECT_TRUE(OpenDocuments()[0].IsSameAs("\\B.png", false)) << OpenDocuments()[0];
    EXPECT_EQ(list->Model().LastOpened(), u"\\B.png");
    ASSERT_FALSE(App().Settings().m_openDepositMru.Entries().empty());

    // Cancel opens nothing and leaves the list as it was.
    CommandWithModal(ID_FILE_OPEN, [&] {
        CDepositDialog* dialog = FindModalDialog<CDepositDialog>();
        ASSERT_NE(dialog, nullptr);
        Click(*dialog, IDCANCEL);
    });
    Pump();
    EXPECT_EQ(OpenDocuments().size(), 1u);
    EXPECT_EQ(list->Model().LastOpened(), u"\\B.png");
}

}  // namespace
