// The archive property sheet and the archive space dialog on the English library, over a real archive,
// driven through their windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/init.h>
#include <wx/notebook.h>
#include <wx/timer.h>

#include "app/archiveinfo/ArchiveFileFacts.h"
#include "app/archiveinfo/wx/ArchiveDialogs.h"
#include "app/archiveinfo/ArchiveSpaceRequest.h"
#include "engine/base/WideString.h"
#include "engine/details/ItemDetails.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"
#include "platform/LanguageLibrary.h"
#include "tests/app/support/ScreenShot.h"
#include "tests/app/support/WxLibraryEnvironment.h"
#include "resources/resource.h"

namespace {
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WxLibraryEnvironment);

// Sends the button's event straight to it, without pointer or focus. The handler has finished when
// this returns, so callers can check its effect on the next line. A missing button fails the test
// but leaves only this function, not the caller.
void Click(wxWindow* host, int id) {
  wxWindow* button = host->FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// Gives the dialog the char hook event that wxWidgets offers to a window before the focused
// control sees the key. It is handled at once, like a click.
void Key(wxWindow* dialog, int key, bool control = false, bool shift = false) {
  wxKeyEvent event(wxEVT_CHAR_HOOK);
  event.m_keyCode = key;
  event.m_controlDown = control;
  event.m_shiftDown = shift;
  event.SetEventObject(dialog);
  dialog->ProcessWindowEvent(event);
}

// A null page or an unknown id records a failure and yields an empty string instead of ending the
// test, so the remaining labels are still compared.
wxString Label(wxWindow* page, int id) {
  wxWindow* control = page ? page->FindWindow(id) : nullptr;
  EXPECT_NE(control, nullptr) << id;
  return control ? control->GetLabel() : wxString();
}

// Runs `action` inside the dialog's modal loop; a dialog still open after a while is ended.
template <typename Dialog>
void InsideModal(std::function<void(Dialog&)> action, bool& ran) {
  // The action is only queued here and runs once an event loop handles pending events, so the
  // caller must open the dialog after this call. `ran` is held by reference and must outlive that
  // dialog. If no modal Dialog is found, nothing happens and `ran` keeps its value, which is why
  // the tests check it.
  wxTheApp->CallAfter([action = std::move(action), &ran] {
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->IsModal()) {
        // Set before the action, so that an action cut short by a failed assertion still counts as
        // run.
        ran = true;
        action(*dialog);
        // A failed ASSERT in the action returns early with the dialog still open; without this the
        // call that shows it would never come back.
        if (dialog->IsModal()) dialog->EndModal(IDCANCEL);
        return;
      }
  });
}

class ArchiveDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array.
    char pattern[] = "/tmp/archivedialogs-XXXXXX";
    folder_ = mkdtemp(pattern);
    path_ = (folder_ / "Pictures.cxa").u16string();
    ASSERT_TRUE(fs_.Create(path_, kDefaultArchiveSize));
    ASSERT_TRUE(fs_.SetPassword(u"secret"));
    ASSERT_TRUE(fs_.CreateFolder(u"\\Holiday\\"));
    ASSERT_TRUE(fs_.CreateFolder(u"\\Holiday\\Beach\\"));
    // 4 MB in use, so that 3 MB is below it.
    const std::vector<uint8_t> bytes(4 << 20, 7);
    DepositInfo info;
    info.name = u"big.bin";
    info.attributes = 0x20;
    // The entry comes first; WriteDeposit then fills it from offset 0.
    ASSERT_NE(fs_.CreateDepositEntry(u"\\Holiday\\big.bin", info, 1), 0u);
    ASSERT_EQ(fs_.WriteDeposit(u"\\Holiday\\big.bin", bytes.data(), bytes.size(), 0, false), bytes.size());
    // The property test reads its expected facts from the file on disk, so the changes are written
    // out before any dialog opens.
    ASSERT_TRUE(fs_.Flush());
  }
  void TearDown() override {
    // The archive is closed before its folder is removed from under it.
    fs_.Close();
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path folder_;
  std::u16string path_;
  ArchiveFileSystem fs_;
};
}  // namespace

TEST_F(ArchiveDialogsTest, PropertySheetShowsTheFileAndTheArchiveAndSwitchesPagesWithCtrlTab) {
  bool ran = false;
  InsideModal<CArchivePropDlg>([&](CArchivePropDlg& dialog) {
    wxNotebook* tabs = dialog.GetTabCtrl();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetPageCount(), 2u);
    EXPECT_EQ(tabs->GetPageText(0), LoadResString(IDS_GENERAL));
    EXPECT_EQ(tabs->GetPageText(1), LoadResString(IDS_ENCRYPTED_ARCHIVE));
    wxWindow* general = dialog.GeneralPage();
    wxWindow* encrypt = dialog.EncryptPage();
    ASSERT_TRUE(dialog.GeneralPage()->FactsRead());
    ArchiveFileFacts facts;
    // The expected texts are made from the same file by the same formatter, so these checks show
    // that each text reaches its own control, not that the formatting is right.
    ASSERT_TRUE(ReadArchiveFileFacts(folder_ / "Pictures.cxa", facts));
    const GeneralPageTexts expected = FormatGeneralPage(path_, u"", facts);
    EXPECT_EQ(Label(general, 1030), ToWx(path_));
    EXPECT_EQ(Label(general, 1004), ToWx(expected.location));
    EXPECT_EQ(Label(general, 1032), ToWx(expected.size));
    EXPECT_EQ(Label(general, 1007), ToWx(expected.created));  // empty where the file system keeps none
    EXPECT_EQ(Label(general, 1008), ToWx(expected.modified));
    EXPECT_EQ(Label(general, 1010), ToWx(expected.attributes));
    EXPECT_EQ(Label(encrypt, 1038), "AES256-XTS");
    EXPECT_EQ(Label(encrypt, 1041), LoadResString(IDS_OFFLINEOPEN_AUTHENTICATE_TYPE));
    EXPECT_EQ(Label(encrypt, 1035), "1.0");
    EXPECT_EQ(Label(encrypt, 1037), "3");
    EXPECT_EQ(Label(encrypt, 1036), "1");
    EXPECT_EQ(Label(encrypt, 1039), "4 GB (4,294,951,684 Bytes)");
    // Only the rounded part is compared; the exact byte count in the brackets is left open.
    EXPECT_TRUE(Label(encrypt, 1040).StartsWith("4 MB (")) << Label(encrypt, 1040);
    SaveScreenShot("property-general");

    EXPECT_EQ(tabs->GetSelection(), 0);
    Key(&dialog, WXK_TAB, true);
    EXPECT_EQ(tabs->GetSelection(), 1);
    SaveScreenShot("property-encrypted");
    Key(&dialog, WXK_TAB, true);  // from the last tab to the first
    EXPECT_EQ(tabs->GetSelection(), 0);
    Key(&dialog, WXK_TAB, true, true);  // from the first back to the last
    EXPECT_EQ(tabs->GetSelection(), 1);
    for (int key : {WXK_RETURN, WXK_ESCAPE}) {
      Key(&dialog, key);
      // Runs what the key may have queued, so that a close that was merely posted would show up in
      // the next check.
      wxTheApp->ProcessPendingEvents();
      EXPECT_TRUE(dialog.IsModal()) << key;
    }
    Click(&dialog, IDOK);
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_EQ(dialog.GetResult(), IDOK);
  }, ran);
  // Blocks until the queued action has ended the sheet, so `ran` is settled on the next line.
  ShowArchiveProperties(fs_, nullptr);
  EXPECT_TRUE(ran);
}

TEST_F(ArchiveDialogsTest, SpaceDialogRefusesWhatItCannotUseWithTheReasonAndGivesWholeGiB) {
  // Filled by the callback handed to AskArchiveSpace below, which stands in for the message box
  // and answers OK at once.
  std::vector<wxString> messages;
  bool ran = false;
  InsideModal<CArchiveSpaceDlg>([&](CArchiveSpaceDlg& dialog) {
    auto* combo = dynamic_cast<wxComboBox*>(dialog.FindWindow(IDC_SPACE_SIZE));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetValue(), "4 GB (4,294,951,684 Bytes)");
    EXPECT_EQ(combo->GetCount(), 11u);
    SaveScreenShot("space-dialog");
    const struct {
      const char* typed;
      const char* reason;
    } kRefused[] = {
        {"x", "\"x\" is not a size."},
        {"3 MB", "must be at least 4 GB (4,294,967,296 Bytes): the archive uses 4 MB ("},
        {"100 TB", "at most 64 TB ("},
    };
    // Each refusal must give its reason and leave the dialog open for another try. The reasons are
    // searched for as parts of the message, because the used byte count behind "4 MB (" is not
    // fixed.
    for (const auto& refused : kRefused) {
      combo->SetValue(refused.typed);
      Click(&dialog, IDOK);
      ASSERT_FALSE(messages.empty()) << refused.typed;
      EXPECT_NE(messages.back().find(refused.reason), wxString::npos) << messages.back();
      EXPECT_TRUE(dialog.IsModal()) << refused.typed;
    }
    // Not a whole number of GiB: 7.5 is accepted and comes back as 8 GiB, checked below as 8 <<
    // 30.
    combo->SetValue("7.5 GB");
    Click(&dialog, IDOK);
  }, ran);
  // The action has not run yet, so this is the count before the first refusal.
  const size_t before = messages.size();
  const std::optional<uint64_t> size =
      AskArchiveSpace(fs_, nullptr, [&](const wxString& text, long) { messages.push_back(text); return IDOK; });
  EXPECT_TRUE(ran);
  // Exactly one message for each of the three refusals, and none for the accepted size.
  EXPECT_EQ(messages.size(), before + 3);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(*size, 8ull << 30);

  // Cancel gives nothing.
  InsideModal<CArchiveSpaceDlg>([&](CArchiveSpaceDlg& dialog) { Click(&dialog, IDCANCEL); }, ran);
  // The click on Cancel queued above ends this second dialog, and the result must be empty.
  EXPECT_FALSE(AskArchiveSpace(fs_, nullptr, [](const wxString&, long) { return IDOK; }).has_value());
}

TEST_F(ArchiveDialogsTest, SpaceDialogIsNeverMadeOffTheUiThread) {
  // The assert handler is a plain function pointer, so its lambda cannot capture; the messages go
  // to a static, cleared because it outlives one run of the test.
  static std::vector<std::string> asserts;
  asserts.clear();
  wxAssertHandler_t previous = wxSetAssertHandler(
      [](const wxString&, int, const wxString&, const wxString&, const wxString& message) {
        asserts.push_back(message.utf8_string());
      });
  const size_t windows = wxTopLevelWindows.size();
  // Starts with a value, so that an empty result proves the call returned nothing rather than
  // never assigning.
  std::optional<uint64_t> result = 1;
  std::thread worker([&] { result = AskArchiveSpace(fs_, nullptr); });
  // Joined before the old handler is put back and the messages are read, so the worker cannot
  // touch either at the same time.
  worker.join();
  wxSetAssertHandler(previous);
  EXPECT_FALSE(result.has_value());
  ASSERT_EQ(asserts.size(), 1u);
  EXPECT_NE(asserts[0].find("UI thread"), std::string::npos) << asserts[0];
  // An unchanged count of top-level windows shows that no dialog was left behind by the worker's
  // call.
  EXPECT_EQ(wxTopLevelWindows.size(), windows);
}

// The size field shows the whole of its preset, up to the largest archive's, and stays inside the dialog.
TEST_F(ArchiveDialogsTest, SpaceDialogShowsItsWholePresetInsideTheDialog) {
  bool ran = false;
  InsideModal<CArchiveSpaceDlg>([&](CArchiveSpaceDlg& dialog) {
    auto* combo = dynamic_cast<wxComboBox*>(dialog.FindWindow(IDC_SPACE_SIZE));
    ASSERT_NE(combo, nullptr);
    const wxRect inside(wxPoint(0, 0), dialog.GetClientSize());
    EXPECT_TRUE(inside.Contains(combo->GetRect())) << combo->GetRect().GetRight() << " " << inside.GetRight();
    // An editable combo box in GTK is a bin whose child is the text entry; the text has to be
    // measured there, not on the whole control with its arrow.
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo->GetHandle()));
    ASSERT_TRUE(entry && GTK_IS_ENTRY(entry));
    for (const std::u16string& text : {CurrentSpaceText(fs_.volume->ClusterCount()),
                                       FormatByteSize(MaximumArchiveSpace(), 0)}) {
      combo->SetValue(ToWx(text));
      // Lets GTK handle the new text and any resizing before it is measured; otherwise the layout
      // could still be that of the previous text.
      for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
      GdkRectangle area{};
      gtk_entry_get_text_area(GTK_ENTRY(entry), &area);
      int width = 0, height = 0;
      pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(entry)), &width, &height);
      EXPECT_GT(area.width, 0);
      // Both widths are in pixels. A layout wider than the text area would show the preset cut
      // off.
      EXPECT_LE(width, area.width) << wxString(ToWx(text));
    }
  }, ran);
  // The action presses no button, so InsideModal ends this dialog with Cancel.
  AskArchiveSpace(fs_, nullptr, [](const wxString&, long) { return IDOK; });
  EXPECT_TRUE(ran);
}
