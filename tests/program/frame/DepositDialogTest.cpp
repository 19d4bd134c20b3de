// The archive's own open and save dialog inside the running program, driven through its controls.
#include "AppTestEnvironment.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/propdlg.h>
#include <wx/tglbtn.h>
#include <wx/treectrl.h>

#include <gtk/gtk.h>

#include "program/app/PromptDepositFileName.h"
#include "program/panes/BrowserPanes.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/FolderView.h"
#include "app/settings/AppSettings.h"
#include "program/frame/HelpKit.h"
#include "app/worker/WorkerHost.h"
#include "browsers/depositdialog/wx/DepositDialog.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/DepositPropGenDlg.h"
#include "browsers/views/FolderTreeCtrl.h"
#include "browsers/views/ThumbnailList.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/labels/TagStore.h"
#include "engine/volume/ArchiveLayout.h"
#include "imaging/Picture.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "platform/wx/GtkCompact.h"
#include "resources/resource.h"

namespace {

using namespace deposit_dialog;

constexpr uint32_t kOpenTitle = 61440;
constexpr uint32_t kSaveTitle = 61441;
constexpr int kStillOpen = -98;

class DepositDialogFixture : public AppFixture {
protected:
    void StartWithArchive(const char* language)
    {
        WriteConfig(std::string("[Options]\nUILanguage=") + language + "\n");
        ASSERT_TRUE(Start());
        ArchiveFileSystem& fs = *App().m_pArchive;
        ASSERT_TRUE(fs.Create(Utf8ToUtf16((m_configHome.parent_path() / "t.cxa").string()), kDefaultArchiveSize));
        for (const char16_t* folder : {u"\\Photos\\", u"\\Empty\\"}) ASSERT_TRUE(fs.CreateFolder(folder));
        for (const char16_t* path : {u"\\a.jpg", u"\\my pic.jpg", u"\\Photos\\b.png", u"\\Photos\\c.png"})
            AddDeposit(path, 0x20);
        for (const char16_t* folder : {u"\\Photos", u"\\Empty"}) AddDeposit(folder, 0x10);
    }
    void TearDown() override
    {
        if (App().m_pArchive->IsOpen()) App().m_pArchive->Close();
        AppFixture::TearDown();
    }

    void AddDeposit(const std::u16string& path, uint8_t attributes, const std::vector<uint8_t>& thumbnail = {})
    {
        DepositInfo info;
        info.thumbnail = thumbnail.empty() ? nullptr : thumbnail.data();
        info.thumbnailLength = uint32_t(thumbnail.size());
        info.path = path;
        info.attributes = attributes;
        info.creation = info.lastWrite = info.lastAccess = 1700000000;
        if (attributes & 0x10) {
            ASSERT_TRUE(App().m_pArchive->SetItemDetail(path, info));
            return;
        }
        static const std::vector<uint8_t> bytes(64, 1);
        info.data = bytes.data();
        info.size = bytes.size();
        ASSERT_TRUE(App().m_pArchive->AddFileAt(path, info));
    }

    // Runs the prompt; `inside` drives the dialog from its own modal loop, and a dialog still open after it
    // is ended with kStillOpen.
    bool Prompt(std::u16string& name, uint32_t title, uint32_t flags, bool open,
                std::function<void(CDepositDialog&)> inside)
    {
        wxTheApp->CallAfter([&] {
            CDepositDialog* dialog = FindModalDialog<CDepositDialog>();
            if (!dialog) {
                ADD_FAILURE() << "no deposit dialog";
                return;
            }
            inside(*dialog);
            if (dialog->IsModal()) dialog->EndModal(kStillOpen);
        });
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            if (auto* dialog = FindModalDialog<wxDialog>()) dialog->EndModal(-99);
        });
        guard.StartOnce(10000);
        return PromptDepositFileName(App(), name, title, flags, open, nullptr);
    }
};

void Type(CDepositDialog& dialog, const wxString& text)
{
    dialog.NameBox()->SetFocus();
    dialog.NameBox()->SetValue(text);
}

std::vector<std::u16string> ListNames(CDepositDialog& dialog) { return dialog.ListNames(); }

bool InDetails(CDepositDialog& dialog) { return dialog.ListMode() == ListViewMode::kDetail; }

// The list control the chosen view shows.
wxWindow* ShownList(CDepositDialog& dialog)
{
    if (InDetails(dialog)) return &dialog.DetailList();
    return &dialog.ThumbnailList();
}

long ItemNamed(CDepositDialog& dialog, std::u16string_view name)
{
    const std::vector<std::u16string> names = ListNames(dialog);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return long(i);
    return -1;
}

void Select(CDepositDialog& dialog, std::u16string_view name)
{
    const long item = ItemNamed(dialog, name);
    ASSERT_GE(item, 0) << Utf16ToUtf8(name);
    if (InDetails(dialog)) {
        dialog.DetailList().SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        return;
    }
    // Added to the selection, as a Ctrl-click adds it.
    std::vector<size_t> rows = dialog.ThumbnailList().SelectedRows();
    rows.push_back(size_t(item));
    dialog.ThumbnailList().SelectRows(rows, item);
}

// A double-click as the list control's item window receives it, after the list has laid out its items.
void DoubleClickAt(CDepositDialog& dialog, const wxPoint& point)
{
    wxWindow* list = ShownList(dialog);
    for (int i = 0; i < 5; ++i) wxYield();
    // The items live in the control's inner window, the largest child beside its header.
    wxWindow* area = list;
    int largest = 0;
    for (wxWindow* child : list->GetChildren()) {
        const wxSize size = child->GetSize();
        if (size.x * size.y > largest) largest = size.x * size.y, area = child;
    }
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetEventObject(area);
        area->ProcessWindowEvent(event);
    }
}

void DoubleClickItem(CDepositDialog& dialog, std::u16string_view name)
{
    const long item = ItemNamed(dialog, name);
    ASSERT_GE(item, 0) << Utf16ToUtf8(name);
    wxRect rect;
    if (InDetails(dialog))
        ASSERT_TRUE(dialog.DetailList().GetItemRect(item, rect, wxLIST_RECT_LABEL));
    else
        rect = dialog.ThumbnailList().CellRect(size_t(item));
    DoubleClickAt(dialog, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
}

// Types `text` into the name box and gives back what its completion (GTK's completion model) offers.
std::vector<std::string> TypeAndComplete(CDepositDialog& dialog, const char* text)
{
    dialog.NameBox()->SetFocus();
    dialog.NameBox()->ChangeValue("");
    dialog.NameBox()->WriteText(text);
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    std::vector<std::string> offered;
    GtkEntry* entry = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(dialog.NameBox()->GetHandle())));
    GtkEntryCompletion* completion = gtk_entry_get_completion(entry);
    GtkTreeModel* model = completion ? gtk_entry_completion_get_model(completion) : nullptr;
    GtkTreeIter row;
    for (gboolean more = model && gtk_tree_model_get_iter_first(model, &row); more;
         more = gtk_tree_model_iter_next(model, &row)) {
        gchar* offer = nullptr;
        gtk_tree_model_get(model, &row, 0, &offer, -1);
        offered.emplace_back(offer ? offer : "");
        g_free(offer);
    }
    return offered;
}

// A click on the view button `index` (0 large thumbnails ... 3 details) as GTK's toggle button sends it.
void ToggleView(CDepositDialog& dialog, size_t index)
{
    wxBitmapToggleButton* button = dialog.ViewButtons()[index];
    ASSERT_NE(button, nullptr) << index;
    button->SetValue(!button->GetValue());
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
    event.SetInt(button->GetValue());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

std::vector<bool> PressedViews(CDepositDialog& dialog)
{
    std::vector<bool> pressed;
    for (wxBitmapToggleButton* button : dialog.ViewButtons()) pressed.push_back(button && button->GetValue());
    return pressed;
}

std::u16string TreeHighlight(CDepositDialog& dialog)
{
    return dialog.Tree().PathOf(dialog.Tree().Highlighted());
}

// With COFRIX_SHOT_DIR set, the screen as it is now goes to that folder.
void Screenshot(const std::string& name)
{
    const char* dir = std::getenv("COFRIX_SHOT_DIR");
    if (!dir) return;
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxMilliSleep(20);
    }
    const std::string command = std::string("import -window root '") + dir + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace

TEST_F(DepositDialogFixture, OpenWalksFoldersAndChoosesByDoubleClick)
{
    StartWithArchive("English");
    std::u16string name;
    const bool ok = Prompt(name, kOpenTitle, kHideReadOnly | kFileMustExist, true, [&](CDepositDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Open");
        EXPECT_EQ(dialog.GetDlgItem(IDOK)->GetLabel(), "Open");
        ASSERT_EQ(dialog.TypeBox()->GetCount(), 1u);
        EXPECT_EQ(dialog.TypeBox()->GetString(0), "All Files (*.*)");
        EXPECT_EQ(ListNames(dialog), (std::vector<std::u16string>{u"Empty", u"Photos", u"a.jpg", u"my pic.jpg"}));
        EXPECT_EQ(TreeHighlight(dialog), u"\\");
        Screenshot("deposit-open-en");

        // OK with nothing typed does nothing; a typed folder is entered, in the tree too.
        Click(dialog, IDOK);
        EXPECT_TRUE(dialog.IsModal());
        Type(dialog, "Photos");
        Click(dialog, IDOK);
        ASSERT_TRUE(dialog.IsModal());
        EXPECT_EQ(dialog.Model().DialogFolder(), u"\\Photos\\");
        EXPECT_EQ(ListNames(dialog), (std::vector<std::u16string>{u"b.png", u"c.png"}));
        EXPECT_EQ(TreeHighlight(dialog), u"\\Photos\\");
        EXPECT_EQ(dialog.NameBox()->GetValue(), "");

        // A double-click beside the items does not end the dialog, though a chosen name stands in the box.
        Select(dialog, u"b.png");
        ASSERT_EQ(dialog.NameBox()->GetValue(), "b.png");
        DoubleClickAt(dialog, wxPoint(ShownList(dialog)->GetClientSize().x - 5,
                                      ShownList(dialog)->GetClientSize().y - 5));
        EXPECT_TRUE(dialog.IsModal());

        Click(dialog, CDepositDialog::kUp);
        EXPECT_EQ(dialog.Model().DialogFolder(), u"\\");
        EXPECT_EQ(TreeHighlight(dialog), u"\\");
        Click(dialog, CDepositDialog::kUp);
        EXPECT_EQ(dialog.Model().DialogFolder(), u"\\");

        // A folder double-clicked in the list is entered; in the tree, too.
        DoubleClickItem(dialog, u"Empty");
        EXPECT_EQ(dialog.Model().DialogFolder(), u"\\Empty\\");
        EXPECT_TRUE(ListNames(dialog).empty());
        EXPECT_EQ(TreeHighlight(dialog), u"\\Empty\\");
        auto* tree = &dialog.Tree();
        wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, tree, dialog.Tree().ItemOf(u"\\"));
        tree->ProcessWindowEvent(activate);
        EXPECT_EQ(dialog.Model().DialogFolder(), u"\\");

        // A click puts the whole name into the box; the double-click chooses it.
        Select(dialog, u"my pic.jpg");
        EXPECT_EQ(dialog.NameBox()->GetValue(), "my pic.jpg");
        DoubleClickItem(dialog, u"my pic.jpg");
        EXPECT_FALSE(dialog.IsModal());
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(name, u"\\my pic.jpg");
    EXPECT_EQ(App().Settings().m_openDepositMru.Entries(), std::vector<std::u16string>{u"\\my pic.jpg"});
    EXPECT_TRUE(App().Settings().m_saveDepositMru.Entries().empty());
}

TEST_F(DepositDialogFixture, SaveAsksAboutTheSamePathItReturns)
{
    StartWithArchive("Germany");
    App().Settings().m_saveDepositMru.Add(u"\\Photos\\b.png");
    std::u16string name = u"\\Photos\\draft.png";
    const bool ok = Prompt(name, kSaveTitle, kHideReadOnly | kPathMustExist, false, [&](CDepositDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Speichern unter");
        EXPECT_EQ(dialog.GetDlgItem(IDOK)->GetLabel(), "Speichern");
        // It starts in the folder of the name it was given, with that name in the box.
        EXPECT_EQ(dialog.Model().DialogFolder(), u"\\Photos\\");
        EXPECT_EQ(dialog.NameBox()->GetValue(), "draft.png");
        // Its own recent list, eight lines.
        ASSERT_EQ(dialog.NameBox()->GetCount(), 8u);
        EXPECT_TRUE(dialog.NameBox()->FindString("\\Photos\\b.png") != wxNOT_FOUND);
        Click(dialog, CDepositDialog::kUp);
        Screenshot("deposit-save-de");

        // The absolute recent entry from another folder is asked about under its own path; Cancel stays.
        m_prompt->messageResult = IDCANCEL;
        Type(dialog, "\\Photos\\b.png");
        Click(dialog, IDOK);
        ASSERT_EQ(m_prompt->Messages().size(), 1u);
        EXPECT_TRUE(m_prompt->Messages()[0].Contains("\\Photos\\b.png")) << m_prompt->Messages()[0];
        EXPECT_TRUE(dialog.IsModal());
        m_prompt->messageResult = IDOK;
        Click(dialog, IDOK);
        EXPECT_FALSE(dialog.IsModal());
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(name, u"\\Photos\\b.png");
    EXPECT_EQ(App().Settings().m_saveDepositMru.Entries(), std::vector<std::u16string>{u"\\Photos\\b.png"});
    EXPECT_TRUE(App().Settings().m_openDepositMru.Entries().empty());
}

TEST_F(DepositDialogFixture, NewFolderZoomAndCompletion)
{
    StartWithArchive("English");
    CDepositDialog::SetZoomFactor(3);
    std::u16string name = u"keep";
    const bool ok = Prompt(name, kSaveTitle, kPathMustExist, false, [&](CDepositDialog& dialog) {
        // Two new folders: the second gets the archive's next free name; both in list and tree.
        Click(dialog, CDepositDialog::kNewFolder);
        Click(dialog, CDepositDialog::kNewFolder);
        EXPECT_EQ(dialog.Model().DialogFolder(), u"\\");
        EXPECT_GE(ItemNamed(dialog, u"New Folder"), 0);
        EXPECT_GE(ItemNamed(dialog, u"New Folder (1)"), 0);
        EXPECT_TRUE(dialog.Tree().ItemOf(u"\\New Folder (1)\\").IsOk());
        EXPECT_TRUE(App().m_pArchive->FolderExists(u"\\New Folder (1)\\"));
        EXPECT_TRUE(m_prompt->Messages().empty());
        // Each has its own item details, with the folder's icon and thumbnail.
        for (const char16_t* made : {u"\\New Folder", u"\\New Folder (1)"}) {
            const std::unique_ptr<ItemDetailRecord> record = App().m_pArchive->GetItemDetail(made);
            ASSERT_TRUE(record) << Utf16ToUtf8(made);
            EXPECT_GT(record->ThumbnailLength(), 0u);
            EXPECT_GT(record->IconLength(), 0u);
        }

        // The chosen view's button stays pressed, also when clicked again; each shows its whole picture.
        EXPECT_EQ(PressedViews(dialog), (std::vector<bool>{true, false, false, false}));
        for (wxBitmapToggleButton* button : dialog.ViewButtons()) {
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->GetBitmap().IsOk());
            const wxSize least = CompactMinimumSize(button);
            EXPECT_GE(button->GetSize().x, least.x);
            EXPECT_GE(button->GetSize().y, least.y);
        }
        ToggleView(dialog, 2);
        EXPECT_EQ(dialog.ListMode(), ListViewMode::kList);
        EXPECT_TRUE(dialog.ThumbnailList().IsShown());
        EXPECT_FALSE(dialog.DetailList().IsShown());
        EXPECT_EQ(PressedViews(dialog), (std::vector<bool>{false, false, true, false}));
        ToggleView(dialog, 2);
        EXPECT_EQ(PressedViews(dialog), (std::vector<bool>{false, false, true, false}));

        // Zoom only in the large view, within 1 to 10.
        ToggleView(dialog, 0);
        for (int i = 0; i < 12; ++i) Click(dialog, CDepositDialog::kZoomIn);
        EXPECT_EQ(CDepositDialog::ZoomFactor(), 10);
        ToggleView(dialog, 3);
        EXPECT_TRUE(dialog.DetailList().IsShown());
        EXPECT_FALSE(dialog.ThumbnailList().IsShown());
        EXPECT_EQ(PressedViews(dialog), (std::vector<bool>{false, false, false, true}));
        Click(dialog, CDepositDialog::kZoomOut);
        EXPECT_EQ(CDepositDialog::ZoomFactor(), 10);
        ToggleView(dialog, 0);
        Click(dialog, CDepositDialog::kZoomOut);
        EXPECT_EQ(CDepositDialog::ZoomFactor(), 9);

        // Reverse sort turns the order round; folders go last.
        Click(dialog, CDepositDialog::kReverseSort);
        EXPECT_EQ(ListNames(dialog).front(), u"my pic.jpg");
        EXPECT_EQ(ListNames(dialog).back(), u"Empty");
        Click(dialog, CDepositDialog::kReverseSort);

        // Completion offers the list's names that start as typed, letter case included.
        AddDeposit(u"\\My other.jpg", 0x20);
        Click(dialog, CDepositDialog::kUp);
        EXPECT_EQ(TypeAndComplete(dialog, "my"), std::vector<std::string>{"my pic.jpg"});
        EXPECT_EQ(TypeAndComplete(dialog, "N"), (std::vector<std::string>{"New Folder", "New Folder (1)"}));
        EXPECT_TRUE(TypeAndComplete(dialog, "new").empty());
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(name, u"keep");
    // The zoom holds for the next dialog of the run.
    Prompt(name, kOpenTitle, 0, true, [&](CDepositDialog&) { EXPECT_EQ(CDepositDialog::ZoomFactor(), 9); });
}

// The dialog holds the archive while it is open, so the main window's panes cannot refill then: they show
// a folder made in it once it has closed, also when it was cancelled.
TEST_F(DepositDialogFixture, MainPanesShowAFolderMadeInTheDialogAfterItCloses)
{
    StartWithArchive("English");
    std::u16string name = u"keep";
    EXPECT_FALSE(Prompt(name, kSaveTitle, kPathMustExist, false,
                        [&](CDepositDialog& dialog) { Click(dialog, CDepositDialog::kNewFolder); }));
    ASSERT_TRUE(App().m_pArchive->FolderExists(u"\\New Folder\\"));
    for (int i = 0; i < 20; ++i) Pump();
    ASSERT_NE(GetFolderView(App()), nullptr);
    EXPECT_TRUE(GetFolderView(App())->ItemOf(u"\\New Folder\\").IsOk());
    EXPECT_GE(GetDepositView(App())->Model().Find(u"New Folder"), 0);
}

TEST_F(DepositDialogFixture, TypeFilterReadOnlyColumnsAndSeveralNames)
{
    StartWithArchive("English");
    AddDeposit(u"\\locked.png", 0x21);
    DepositDialogRequest request;
    request.title = u"Pick";
    request.flags = kBaseFlags | kFileMustExist | kAllowMultiSelect;
    request.filter = u"PNG files|*.png|All files|*.*";
    request.filterIndex = 1;
    DepositDialogServices services;
    services.archive = App().m_pArchive.get();
    services.columns[1].shown = false;  // size
    services.columns[4].shown = true;   // creation time
    services.columns[4].width = 150;
    CDepositDialog dialog(request, services, &Frame());
    dialog.CallAfter([&] {
        // All files: folders and deposits, the read-only one left out.
        EXPECT_EQ(ListNames(dialog), (std::vector<std::u16string>{u"Empty", u"Photos", u"a.jpg", u"my pic.jpg"}));
        dialog.TypeBox()->SetSelection(0);
        wxCommandEvent choose(wxEVT_CHOICE, dialog.TypeBox()->GetId());
        choose.SetEventObject(dialog.TypeBox());
        dialog.TypeBox()->ProcessWindowEvent(choose);
        EXPECT_TRUE(ListNames(dialog).empty());
        Click(dialog, CDepositDialog::kUp);
        Click(dialog, IDOK);
        Type(dialog, "Photos");
        Click(dialog, IDOK);
        EXPECT_EQ(ListNames(dialog), (std::vector<std::u16string>{u"b.png", u"c.png"}));

        // A header click sorts by that column; the same header again turns the order round.
        Click(dialog, CDepositDialog::kViewDetails);
        wxListCtrl* list = &dialog.DetailList();
        // The columns the settings show, in their order, with their widths.
        ASSERT_EQ(list->GetColumnCount(), 4);
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        ASSERT_TRUE(list->GetColumn(3, column));
        EXPECT_EQ(column.GetText(), "Date/time created");
        EXPECT_EQ(list->GetColumnWidth(3), 150);
        EXPECT_TRUE(list->GetItemText(0, 2).StartsWith("2023-11-1")) << list->GetItemText(0, 2);
        for (const char16_t* first : {u"c.png", u"b.png"}) {
            wxListEvent header(wxEVT_LIST_COL_CLICK, list->GetId());
            header.m_col = 0;
            header.SetEventObject(list);
            list->ProcessWindowEvent(header);
            EXPECT_EQ(ListNames(dialog).front(), first);
        }

        // Two selected deposits stand quoted in the box and come back as two paths.
        Select(dialog, u"b.png");
        Select(dialog, u"c.png");
        EXPECT_EQ(dialog.NameBox()->GetValue(), "\"b.png\" \"c.png\"");
        Click(dialog, IDOK);
        if (dialog.IsModal()) dialog.EndModal(kStillOpen);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.Result().paths, (std::vector<std::u16string>{u"\\Photos\\b.png", u"\\Photos\\c.png"}));
}

// A new order moves the chosen entries, not the choice: each view's control still shows them chosen.
TEST_F(DepositDialogFixture, SortingKeepsTheChosenEntries)
{
    StartWithArchive("English");
    std::u16string name = u"\\Photos\\";
    Prompt(name, kOpenTitle, kAllowMultiSelect, true, [&](CDepositDialog& dialog) {
        ASSERT_EQ(ListNames(dialog), (std::vector<std::u16string>{u"b.png", u"c.png"}));
        auto chosen = [&] {
            std::vector<size_t> rows = InDetails(dialog) ? dialog.DetailList().SelectedRows()
                                                         : dialog.ThumbnailList().SelectedRows();
            std::vector<std::u16string> names;
            for (size_t row : rows) names.push_back(dialog.ListRows().At(row).name);
            return names;
        };
        for (int view : {CDepositDialog::kViewLarge, CDepositDialog::kViewDetails}) {
            SCOPED_TRACE(view);
            Click(dialog, view);
            Select(dialog, u"b.png");
            Click(dialog, CDepositDialog::kReverseSort);
            EXPECT_EQ(ListNames(dialog).front(), u"c.png");
            EXPECT_EQ(chosen(), std::vector<std::u16string>{u"b.png"});
            Click(dialog, CDepositDialog::kReverseSort);
            EXPECT_EQ(chosen(), std::vector<std::u16string>{u"b.png"});
            EXPECT_EQ(dialog.NameBox()->GetValue(), "b.png");
        }
    });
}

TEST_F(DepositDialogFixture, StoredThumbnailsArriveWhileIdle)
{
    StartWithArchive("English");
    CPicture red;
    ASSERT_TRUE(red.Create(64, 48, 24));
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint8_t* bgr = red.GetRow(y) + 3 * x;
            bgr[0] = 0, bgr[1] = 0, bgr[2] = 255;
        }
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePicture(red, kFormatPng, png));
    AddDeposit(u"\\red.png", 0x20, png);
    AddDeposit(u"\\broken.png", 0x20, std::vector<uint8_t>{0x89, 0x50, 1, 2, 3});
    std::u16string name;
    Prompt(name, kOpenTitle, 0, true, [&](CDepositDialog& dialog) {
        CThumbnailList& list = dialog.ThumbnailList();
        // On screen, so that its picture is asked for.
        const long row = ItemNamed(dialog, u"red.png");
        ASSERT_GE(row, 0);
        list.SelectRows({size_t(row)}, row);
        Pump();
        list.QueueVisible();
        for (const auto until = WaitDeadline(); list.DecodePending(20) && InTime(until);) wxMilliSleep(5);
        EXPECT_FALSE(list.DecodePending(20));
        const wxBitmap* picture = list.CachedPicture(u"red.png");
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(picture->IsOk());
        const wxImage shown = picture->ConvertToImage();
        const int x = shown.GetWidth() / 2, y = shown.GetHeight() / 2;
        EXPECT_EQ(shown.GetRed(x, y), 255);
        EXPECT_EQ(shown.GetGreen(x, y), 0);
        EXPECT_EQ(shown.GetBlue(x, y), 0);
    });
}

TEST_F(DepositDialogFixture, NewFolderFailureIsShown)
{
    StartWithArchive("English");
    std::u16string name;
    Prompt(name, kSaveTitle, kPathMustExist, false, [&](CDepositDialog& dialog) {
        // The archive went away under the dialog: nothing can be made, and the user is told.
        App().m_pArchive->Close();
        Click(dialog, CDepositDialog::kNewFolder);
        ASSERT_EQ(m_prompt->Messages().size(), 1u);
        EXPECT_EQ(m_prompt->Messages()[0], "The folder \\New Folder\\ could not be created.");
        EXPECT_TRUE(dialog.ListNames().empty());
    });
}

TEST_F(DepositDialogFixture, PromptNeedsAnArchiveAndATitle)
{
    StartWithArchive("English");
    std::u16string name = u"kept";
    EXPECT_THROW(PromptDepositFileName(App(), name, 65000, 0, true, nullptr), std::invalid_argument);
    // Not while the archive worker runs.
    std::atomic<bool> release{false};
    App().Worker().SetOperation(6, [&](WorkerContext&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    });
    ASSERT_TRUE(App().Worker().Start(6));
    EXPECT_FALSE(PromptDepositFileName(App(), name, kOpenTitle, 0, true, nullptr));
    release = true;
    for (const auto until = WaitDeadline(); App().Worker().IsBusy() && InTime(until);) {
        Pump();
        wxMilliSleep(5);
    }
    ASSERT_FALSE(App().Worker().IsBusy());
    App().m_pArchive->Close();
    EXPECT_FALSE(PromptDepositFileName(App(), name, kOpenTitle, 0, true, nullptr));
    EXPECT_EQ(name, u"kept");
    EXPECT_EQ(FindModalDialog<CDepositDialog>(), nullptr);
}

TEST_F(DepositDialogFixture, TreeLabelEditRenamesTheFolder)
{
    StartWithArchive("English");
    ASSERT_TRUE(App().m_pArchive->CreateFolder(u"\\Photos\\Trip\\"));
    AddDeposit(u"\\Photos\\Trip", 0x10);
    g_tagStore.Clear();
    g_tagStore.tags.push_back({u"trip", {{u"\\Photos\\Trip\\", u"x.png"}}});
    std::u16string name = u"\\Photos\\Trip\\x.png";
    Prompt(name, kSaveTitle, kPathMustExist, false, [&](CDepositDialog& dialog) {
        wxTreeCtrl* tree = &dialog.Tree();
        auto edit = [&](wxEventType type, std::u16string_view path, const wxString& label) {
            wxTreeEvent event(type, tree, dialog.Tree().ItemOf(path));
            event.SetLabel(label);
            tree->ProcessWindowEvent(event);
            Pump();
            return event.IsAllowed();
        };
        EXPECT_FALSE(edit(wxEVT_TREE_BEGIN_LABEL_EDIT, u"\\", ""));
        EXPECT_TRUE(edit(wxEVT_TREE_BEGIN_LABEL_EDIT, u"\\Photos\\", ""));

        // Refusals: an empty name, the item details' own name, a name another entry has.
        edit(wxEVT_TREE_END_LABEL_EDIT, u"\\Photos\\", "");
        edit(wxEVT_TREE_END_LABEL_EDIT, u"\\Photos\\", "PELIO_ITEM_DETAIL.deposit");
        edit(wxEVT_TREE_END_LABEL_EDIT, u"\\Photos\\", "my pic.jpg");
        const std::vector<wxString> messages = m_prompt->Messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_TRUE(messages[0].StartsWith("File name not allowed")) << messages[0];
        EXPECT_TRUE(messages[1].StartsWith("Can not rename my pic.jpg")) << messages[1];
        EXPECT_TRUE(App().m_pArchive->FolderExists(u"\\Photos\\"));

        // The rename itself: archive, tree and the dialog folder below it follow.
        EXPECT_EQ(dialog.Model().DialogFolder(), u"\\Photos\\Trip\\");
        edit(wxEVT_TREE_END_LABEL_EDIT, u"\\Photos\\", "Pictures");
        EXPECT_TRUE(App().m_pArchive->FolderExists(u"\\Pictures\\Trip\\"));
        EXPECT_FALSE(App().m_pArchive->FolderExists(u"\\Photos\\"));
        EXPECT_EQ(dialog.Model().DialogFolder(), u"\\Pictures\\Trip\\");
        EXPECT_EQ(TreeHighlight(dialog), u"\\Pictures\\Trip\\");
        EXPECT_FALSE(dialog.Tree().ItemOf(u"\\Photos\\").IsOk());
        Click(dialog, CDepositDialog::kUp);
        EXPECT_EQ(ListNames(dialog), (std::vector<std::u16string>{u"Trip", u"b.png", u"c.png"}));
        EXPECT_EQ(g_tagStore.tags[0].items[0].folderPath, u"\\Pictures\\Trip\\");
        // A new extension gets the folder an icon and thumbnail made for its new name.
        edit(wxEVT_TREE_END_LABEL_EDIT, u"\\Empty\\", "Empty.old");
        const std::unique_ptr<ItemDetailRecord> record = App().m_pArchive->GetItemDetail(u"\\Empty.old");
        ASSERT_TRUE(record);
        EXPECT_GT(record->ThumbnailLength(), 0u);
        EXPECT_GT(record->IconLength(), 0u);
    });
    g_tagStore.Clear();
}

TEST_F(DepositDialogFixture, TreePropertiesAndHelp)
{
    StartWithArchive("English");
    std::u16string name;
    Prompt(name, kOpenTitle, kFileMustExist, true, [&](CDepositDialog& dialog) {
        wxTreeCtrl* tree = &dialog.Tree();
        // Runs Properties on the tree; what a sheet shows is read and the sheet closed.
        int sheets = 0;
        wxString shownTitle, shownLocation;
        auto properties = [&] {
            wxTheApp->CallAfter([&] {
                auto* sheet = FindModalDialog<wxPropertySheetDialog>();
                if (!sheet) return;
                ++sheets;
                shownTitle = sheet->GetTitle();
                if (auto* page = dynamic_cast<CDepositPropGenDlg*>(sheet->GetBookCtrl()->GetPage(0))) {
                    shownLocation = page->GetDlgItem(1004)->GetLabel();
                }
                sheet->EndModal(wxID_CANCEL);
            });
            wxCommandEvent command(wxEVT_MENU, ID_PROPERTIES);
            tree->ProcessWindowEvent(command);
            Pump();
        };
        tree->UnselectAll();
        properties();
        EXPECT_EQ(sheets, 0);

        // Alt+Enter on the tree gives the selected folder's sheet, seen from the dialog folder.
        wxKeyEvent altEnter(wxEVT_KEY_DOWN);
        altEnter.m_keyCode = WXK_RETURN;
        altEnter.SetAltDown(true);
        ASSERT_TRUE(tree->GetAcceleratorTable()->IsOk());
        EXPECT_EQ(tree->GetAcceleratorTable()->GetCommand(altEnter), ID_PROPERTIES);
        tree->SelectItem(dialog.Tree().ItemOf(u"\\Photos\\"));
        properties();
        EXPECT_EQ(sheets, 1);
        EXPECT_TRUE(shownTitle.StartsWith("Photos ")) << shownTitle;
        EXPECT_EQ(shownLocation, "\\");

        // F1 asks for the open dialog's topic: the guide's viewer opens over the dialog (modal, as the dialog is,
        // so it is closed from the loop it runs), and no box says anything.
        wxKeyEvent f1(wxEVT_KEY_DOWN);
        f1.m_keyCode = WXK_F1;
        ASSERT_TRUE(dialog.GetAcceleratorTable()->IsOk());
        EXPECT_EQ(dialog.GetAcceleratorTable()->GetCommand(f1), ID_HELP);
        bool helpReturned = false, viewerShown = false;
        std::function<void()> closeViewer = [&] {
            if (helpReturned) return;
            for (wxWindow* window : wxTopLevelWindows) {
                if (window->IsShown() && window->GetLabel().StartsWith("Help: ")) {
                    viewerShown = true;
                    window->Close();
                    return;
                }
            }
            wxTheApp->CallAfter(closeViewer);
        };
        wxTheApp->CallAfter(closeViewer);
        wxCommandEvent help(wxEVT_MENU, ID_HELP);
        dialog.ProcessWindowEvent(help);
        helpReturned = true;
        EXPECT_TRUE(viewerShown);
        EXPECT_TRUE(m_prompt->Messages().empty()) << m_prompt->Messages()[0];
    });

    // The topic is the desktop's open or save dialog's.
    for (bool open : {true, false}) {
        DepositDialogRequest request;
        request.openDialog = open;
        DepositDialogServices services;
        services.archive = App().m_pArchive.get();
        uint32_t asked = 0;
        services.showHelp = [&](uint32_t context) { asked = context; };
        CDepositDialog dialog(request, services, &Frame());
        dialog.CallAfter([&] {
            wxCommandEvent help(wxEVT_MENU, ID_HELP);
            dialog.ProcessWindowEvent(help);
            dialog.EndModal(IDCANCEL);
        });
        dialog.DoModal();
        EXPECT_EQ(asked, open ? 28676u : 28677u);
    }
}
