/*
 * Shows a modeless prompt whose first cancel greys the button and calls the owner's stop callback;
 * a box that cannot be created is destroyed and reported as null.
 */
#include "app/deposits/wx/ImportWaitBox.h"

#include "resources/resource.h"

CImportWaitBox::CImportWaitBox(uint32_t promptId, std::function<void()> stop)
    : CPromptDlg(promptId), m_stop(std::move(stop))
{
    m_bAllowCancel = 1;
}

CImportWaitBox* CImportWaitBox::Show(uint32_t promptId, wxWindow* frame, std::function<void()> stop)
{
    auto* box = new CImportWaitBox(promptId, std::move(stop));
    if (!box->CreateModeless(frame)) {
        box->Destroy();
        return nullptr;
    }
    return box;
}

void CImportWaitBox::OnCancel()
{
    // Once the flag is set, further cancels return before they reach the callback.
    if (m_bCancelled) return;
    CPromptDlg::OnCancel();
    // The stop is taken between items; the greyed button says it was heard.
    if (wxWindow* cancel = GetDlgItem(IDCANCEL)) cancel->Disable();
    if (m_stop) m_stop();
}
