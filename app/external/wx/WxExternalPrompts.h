#pragma once
// The questions and messages of external editing as message boxes from the language library.
#include <type_traits>

#include <wx/window.h>
#include <wx/weakref.h>

#include "app/external/ExternalPrompts.h"

class CWxExternalPrompts : public ExternalPrompts {
 public:
  explicit CWxExternalPrompts(wxWindow* owner = nullptr) : m_owner(owner) {}
  void ShowFailure(uint32_t messageId, uint32_t captionId, const std::u16string& arg1,
                   const std::u16string& arg2) override;
  WriteBackAnswer AskWriteBack(const std::u16string& archivePath) override;
  InUseAnswer AskInUse(const std::u16string& archivePath, const std::u16string& copyPath) override;
  bool AskOpenRunnable(const std::u16string& archivePath) override;

 private:
  wxWeakRef<wxWindow> m_owner;  // none once the window is gone: the boxes then stand alone
};
