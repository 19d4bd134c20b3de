/*
 * Shows the messages and questions of external editing as modal boxes over the owner window and
 * turns the pressed button into an answer. A result that a question does not test for becomes
 * Decline, Abort or false, so only the named button gives consent.
 */
#include "app/external/wx/WxExternalPrompts.h"

#include <wx/msgdlg.h>

#include "platform/wx/CentredModal.h"
#include "platform/wx/ModalLoops.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

void CWxExternalPrompts::ShowFailure(uint32_t messageId, uint32_t captionId, const std::u16string& arg1,
                                     const std::u16string& arg2) {
  const wxString text = FormatResString(messageId, {WxArg(ToWx(arg1)), WxArg(ToWx(arg2))});
  // Caption 0 selects the plain exclamation box; with a caption the same text goes into an error
  // box under that title.
  if (!captionId) {
    ShowMessageText(text, mb::kOk | mb::kIconExclamation, m_owner);
    return;
  }
  wxMessageDialog box(m_owner, text, LoadResString(captionId), wxOK | wxICON_ERROR);
  ShowModalCentred(box);
}

WriteBackAnswer CWxExternalPrompts::AskWriteBack(const std::u16string& archivePath) {
  const int answer = ShowResMessage(IDS_EXTERNAL_FILE_MODIFIED, mb::kOkCancel | mb::kIconExclamation,
                                    {WxArg(ToWx(archivePath))}, m_owner);
  // Once the program ends every box itself, a Cancel is not the user's: an answer the user gave just before
  // then also counts as none, which keeps the copy rather than losing the edit.
  if (ModalLoopsEnding()) return WriteBackAnswer::Unanswered;
  return answer == IDOK ? WriteBackAnswer::Write : WriteBackAnswer::Decline;
}

InUseAnswer CWxExternalPrompts::AskInUse(const std::u16string& archivePath, const std::u16string& copyPath) {
  switch (ShowResMessage(IDS_EXTERNAL_FILE_IN_USE, mb::kAbortRetryIgnore | mb::kIconExclamation,
                         {WxArg(ToWx(archivePath)), WxArg(ToWx(copyPath))}, m_owner)) {
    case IDRETRY:
      return InUseAnswer::Retry;
    case IDIGNORE:
      return InUseAnswer::Ignore;
    // Takes Abort itself and whatever else the box may return, so an unexpected result neither
    // retries nor ignores.
    default:
      return InUseAnswer::Abort;
  }
}

bool CWxExternalPrompts::AskOpenRunnable(const std::u16string& archivePath) {
  // No is the default button, so pressing Enter at once does not open the runnable file.
  return ShowResMessage(IDS_EXTERNAL_OPEN_RUNNABLE, mb::kYesNo | mb::kIconExclamation | mb::kDefButton2,
                        {WxArg(ToWx(archivePath))}, m_owner) == IDYES;
}
