/*
 * Shows the property sheet of the open archive and asks for a new archive size. The sheet makes
 * its two pages while it initializes: the General page reads the file's facts itself, while the
 * other page is handed finished texts. The size dialog starts from the current space and stays
 * open, with a message, until the typed size is accepted or the user cancels. The accepted size is
 * only returned; no resizing happens here.
 */
#include "app/archiveinfo/wx/ArchiveDialogs.h"

#include <array>

#include <wx/notebook.h>
#include <wx/statbmp.h>
#include <wx/thread.h>

#include "app/archiveinfo/ArchiveSpaceRequest.h"
#include "app/archiveinfo/wx/ArchiveFileShell.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"
#include "resources/resource.h"

namespace {
void Exchange(CDataExchange& dx, int controlId, const std::u16string& text) {
  wxString value = ToWx(text);
  // The exchange works on a temporary, so anything read back from the control is dropped and the
  // page's texts stay as they were.
  DDX_Text(dx, controlId, value);
}

wxString PageCaption(uint32_t stringId, const char* fallback) {
  const wxString text = LoadResString(stringId);
  return text.empty() ? wxString(fallback) : text;
}
}  // namespace

CArchivePropTabGen::CArchivePropTabGen(const std::u16string& archivePath)
    : CResourcePage(IDD_ARCHIVE_PROP_GENERAL), m_archivePath(archivePath) {}

bool CArchivePropTabGen::OnInitDialog() {
  const std::string path = Utf16ToUtf8(m_archivePath);
  ArchiveFileFacts facts;
  // A file that cannot be looked at keeps the template's texts and shows no icon.
  m_factsRead = ReadArchiveFileFacts(path, facts);
  if (!m_factsRead) return true;
  m_texts = FormatGeneralPage(m_archivePath, FromWx(GetShellTypeName(path)), facts);
  // The cast gives null when the control is absent or of another class, and the page then goes
  // without an icon.
  if (auto* icon = dynamic_cast<wxStaticBitmap*>(GetDlgItem(1029))) {
    const wxBitmap bitmap = GetArchiveFileIcon(path, 32);
    if (bitmap.IsOk()) icon->SetBitmap(bitmap);
  }
  // This comes after m_factsRead and m_texts are set, because DoDataExchange relies on both.
  UpdateData(false);
  return true;
}

void CArchivePropTabGen::DoDataExchange(CDataExchange& dx) {
  // Without facts m_texts is empty, and exchanging it would blank the template's texts.
  if (!m_factsRead) return;
  Exchange(dx, 1030, m_texts.path);
  Exchange(dx, 1031, m_texts.typeName);
  Exchange(dx, 1004, m_texts.location);
  Exchange(dx, 1032, m_texts.size);
  Exchange(dx, 1007, m_texts.created);
  Exchange(dx, 1008, m_texts.modified);
  Exchange(dx, 1009, m_texts.accessed);
  Exchange(dx, 1010, m_texts.attributes);
}

CArchivePropTabEncrypt::CArchivePropTabEncrypt(const ArchiveInfoTexts& texts)
    : CResourcePage(IDD_ARCHIVE_PROP_ENCRYPT), m_texts(texts) {}

void CArchivePropTabEncrypt::DoDataExchange(CDataExchange& dx) {
  Exchange(dx, 1035, m_texts.archiveVersion);
  Exchange(dx, 1042, m_texts.cryptoVersion);
  Exchange(dx, 1043, m_texts.authVersion);
  Exchange(dx, 1038, m_texts.cryptoAlgorithm);
  Exchange(dx, 1041, m_texts.authType);
  Exchange(dx, 1037, m_texts.folders);
  Exchange(dx, 1036, m_texts.deposits);
  Exchange(dx, 1039, m_texts.archiveSpace);
  Exchange(dx, 1040, m_texts.usedSpace);
}

ArchiveInfoTexts ReadArchiveInfo(ArchiveFileSystem& fs) {
  ArchiveVolume& volume = *fs.volume;
  std::array<uint8_t, kSuperblockSize> superblock{};
  ArchiveSuperblock sb;
  // A superblock that cannot be read again leaves its fields as zeros rather than stale values.
  if (volume.GetSuperblock(sb)) sb.Serialize(superblock.data());
  const std::array<uint8_t, kHeaderSize> header = volume.HeaderBytes();
  // The counts below walk the tree, so a stale one is rebuilt first. The flag is cleared only on
  // success, so after a failure the next call tries again.
  if (fs.treeStale && fs.RebuildFolderTree(fs.root)) fs.treeStale = false;
  const int64_t folders = CountFolders(fs.root.get(), u"\\");
  const int64_t deposits = CountDeposits(fs.root.get(), u"\\");
  return FormatArchiveInfo(header, superblock, folders, deposits,
                           [](uint32_t id) { return FromWx(LoadResString(id)); });
}

CArchivePropDlg::CArchivePropDlg(ArchiveFileSystem& fs, wxWindow* parent)
    : CResourceDialog(IDD_ARCHIVE_PROP, parent), m_fs(fs) {}

wxNotebook* CArchivePropDlg::GetTabCtrl() const {
  return dynamic_cast<wxNotebook*>(GetDlgItem(IDC_ARCHIVE_PROP_TABS));
}

bool CArchivePropDlg::OnInitDialog() {
  CResourceDialog::OnInitDialog();
  // Bound after the base dialog's own key handling, so it runs first: Enter and Escape never close this one.
  Bind(wxEVT_CHAR_HOOK, &CArchivePropDlg::OnKey, this);
  wxNotebook* tabs = GetTabCtrl();
  if (!tabs) return true;
  m_general = new CArchivePropTabGen(m_fs.archivePath);
  // The texts are read once, here, so the page shows the archive as it was when the sheet opened.
  m_encrypt = new CArchivePropTabEncrypt(ReadArchiveInfo(m_fs));
  const std::pair<CResourcePage*, wxString> pages[] = {
      {m_general, PageCaption(IDS_GENERAL, "General")},
      {m_encrypt, PageCaption(IDS_ENCRYPTED_ARCHIVE, "Enrypted Archive")},
  };
  for (const auto& [page, caption] : pages) {
    // A created page is a child of the notebook, which deletes it along with itself. A page that
    // could not be created has no such owner and is destroyed at once.
    if (page->Create(tabs)) tabs->AddPage(page, caption);
    else page->Destroy();
  }
  // Fewer than two pages means one may have been destroyed, so both pointers are dropped rather
  // than leaving one dangling.
  if (tabs->GetPageCount() < 2) m_general = nullptr, m_encrypt = nullptr;
  if (tabs->GetPageCount() > 0) tabs->SetSelection(0);
  return true;
}

void CArchivePropDlg::OnCommand(int controlId) {
  // Only the OK button and the close box end the dialog; Cancel reaches here from Escape alone.
  if (controlId == IDCANCEL) return;
  CResourceDialog::OnCommand(controlId);
}

void CArchivePropDlg::OnKey(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_TAB && event.ControlDown()) {
    wxNotebook* tabs = GetTabCtrl();
    const int count = tabs ? int(tabs->GetPageCount()) : 0;
    if (count > 0) {
      const int current = tabs->GetSelection();
      // Both directions wrap around. Adding count keeps the left side from going negative: with 2
      // pages, stepping back from page 0 gives (0 - 1 + 2) % 2 = 1.
      tabs->SetSelection(event.ShiftDown() ? (current - 1 + count) % count : (current + 1) % count);
    }
    return;
  }
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) return;
  // Skip() hands the key on to the handlers bound earlier; the returns above leave it out, which
  // is what swallows their keys.
  event.Skip();
}

CArchiveSpaceDlg::CArchiveSpaceDlg(uint32_t highestUsedCluster, ArchiveDialogMessage message, wxWindow* parent)
    : CResourceDialog(IDD_ARCHIVE_SPACE, parent), m_highestUsedCluster(highestUsedCluster),
      m_message(std::move(message)) {
  wxASSERT_MSG(wxThread::IsMain(), "the archive space dialog is made on the UI thread");
  // The default captures `this`, which holds because the function is stored in this dialog and
  // goes with it.
  if (!m_message) m_message = [this](const wxString& text, long style) { return ShowMessageText(text, style, this); };
}

void CArchiveSpaceDlg::DoDataExchange(CDataExchange& dx) { DDX_CBString(dx, IDC_SPACE_SIZE, m_strSize); }

void CArchiveSpaceDlg::OnOK() {
  if (!UpdateData(true)) return;
  const SpaceRequestCheck decision = CheckArchiveSpace(FromWx(m_strSize), m_highestUsedCluster);
  wxString reason;
  switch (decision.refusal) {
    case SpaceRefusal::kNone:
      // Set before EndDialog so that the size is ready when DoModal returns IDOK. A refusal leaves
      // m_newSize untouched.
      m_newSize = decision.size;
      EndDialog(IDOK);
      return;
    case SpaceRefusal::kNotASize:
      reason = FormatResString(IDS_SPACE_NOT_A_SIZE, {WxArg(m_strSize)});
      break;
    case SpaceRefusal::kBelowMinimum:
      // The message names both the minimum and the space in use, which differ. With 100000 as the
      // highest cluster, the clusters take 1,638,383,616 bytes; the table and the fixed 1024 bytes
      // make that 1,638,784,644, which rounds up to 2 GiB.
      reason = FormatResString(IDS_SPACE_BELOW_MINIMUM,
                               {FormatByteSize(MinimumArchiveSpace(m_highestUsedCluster), 0),
                                FormatByteSize(UsedSpaceBytes(m_highestUsedCluster), 0)});
      break;
    case SpaceRefusal::kAboveMaximum:
      reason = FormatResString(IDS_SPACE_ABOVE_MAXIMUM, {FormatByteSize(MaximumArchiveSpace(), 0)});
      break;
  }
  // Only refusals get here, since acceptance has returned. The dialog stays open and the focus
  // goes back to the size for another try.
  m_message(reason, mb::kIconExclamation);
  if (wxWindow* combo = GetDlgItem(IDC_SPACE_SIZE)) combo->SetFocus();
}

void ShowArchiveProperties(ArchiveFileSystem& fs, wxWindow* parent) {
  // ReadArchiveInfo dereferences fs.volume, so a closed archive has to be turned away before the
  // sheet is built.
  if (!fs.IsOpen()) return;
  CArchivePropDlg dialog(fs, parent);
  dialog.DoModal();
}

std::optional<uint64_t> AskArchiveSpace(ArchiveFileSystem& fs, wxWindow* parent, ArchiveDialogMessage message) {
  if (!wxThread::IsMain()) {
    // The assertion stops nothing where asserts are disabled; the return is what keeps the dialog
    // off a worker thread.
    wxFAIL_MSG("the archive space dialog is asked on the UI thread, before the worker starts");
    return std::nullopt;
  }
  if (!fs.IsOpen()) return std::nullopt;
  CArchiveSpaceDlg dialog(fs.volume->HighWaterCluster(), std::move(message), parent);
  // Pressing OK on this text unchanged is a valid request: "4 GB (4,294,951,684 Bytes)" is cut at
  // the parenthesis by CheckArchiveSpace and asks for 4 GB.
  dialog.m_strSize = ToWx(CurrentSpaceText(fs.volume->ClusterCount()));
  if (dialog.DoModal() != IDOK) return std::nullopt;
  return dialog.m_newSize;
}
