#pragma once
// The two dialogs about the open archive file, on the library's templates:
//   Properties:    ShowArchiveProperties(fs, frame);
//   Archive Space: if (auto size = AskArchiveSpace(fs, frame, message)) { /* the worker resizes to *size */ }
// Both run on the UI thread; the space dialog is asked before any worker starts, never from one.
#include <cstdint>
#include <functional>
#include <optional>

#include <wx/string.h>

#include "app/archiveinfo/ArchiveFileFacts.h"
#include "app/archiveinfo/ArchiveInfo.h"
#include "platform/wx/ResourceDialog.h"

class ArchiveFileSystem;
class wxNotebook;

// Shows a message with the platform's style bits (the program passes its user prompt).
using ArchiveDialogMessage = std::function<int(const wxString& text, long style)>;

// The General page: the archive file as the desktop sees it.
class CArchivePropTabGen : public CResourcePage {
 public:
  explicit CArchivePropTabGen(const std::u16string& archivePath);
  bool FactsRead() const { return m_factsRead; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  std::u16string m_archivePath;
  GeneralPageTexts m_texts;
  bool m_factsRead = false;
};

// The Encrypted Archive page: the archive's inner format.
class CArchivePropTabEncrypt : public CResourcePage {
 public:
  explicit CArchivePropTabEncrypt(const ArchiveInfoTexts& texts);

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  ArchiveInfoTexts m_texts;
};

// The Encrypted Archive page's texts of the open archive (the folder tree is rebuilt first when stale).
ArchiveInfoTexts ReadArchiveInfo(ArchiveFileSystem& fs);

class CArchivePropDlg : public CResourceDialog {
 public:
  CArchivePropDlg(ArchiveFileSystem& fs, wxWindow* parent);

  wxNotebook* GetTabCtrl() const;
  CArchivePropTabGen* GeneralPage() const { return m_general; }
  CArchivePropTabEncrypt* EncryptPage() const { return m_encrypt; }

 protected:
  bool OnInitDialog() override;
  void OnCommand(int controlId) override;

 private:
  void OnKey(wxKeyEvent& event);

  ArchiveFileSystem& m_fs;
  CArchivePropTabGen* m_general = nullptr;
  CArchivePropTabEncrypt* m_encrypt = nullptr;
};

class CArchiveSpaceDlg : public CResourceDialog {
 public:
  // `highestUsedCluster` is the header's; the dialog refuses sizes that cannot keep it. Made on the UI
  // thread only (asserted).
  CArchiveSpaceDlg(uint32_t highestUsedCluster, ArchiveDialogMessage message, wxWindow* parent);

  wxString m_strSize;          // the combo's text, set before DoModal
  uint64_t m_newSize = 0;      // after IDOK: the size in bytes, rounded up to whole GiB

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  uint32_t m_highestUsedCluster;
  ArchiveDialogMessage m_message;
};

void ShowArchiveProperties(ArchiveFileSystem& fs, wxWindow* parent);
// The new archive size, or none when the user cancelled (or when called off the UI thread, which asserts).
std::optional<uint64_t> AskArchiveSpace(ArchiveFileSystem& fs, wxWindow* parent, ArchiveDialogMessage message = {});
