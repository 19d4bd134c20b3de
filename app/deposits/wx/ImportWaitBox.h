#pragma once
// The please-wait box of a running import: modeless and over the frame, so the frame keeps showing the
// progress and stays usable; its Cancel asks the worker to stop between items.
#include <functional>

#include "platform/wx/PromptDlg.h"

class CImportWaitBox : public CPromptDlg {
public:
    CImportWaitBox(uint32_t promptId, std::function<void()> stop);

    // Shows a box over `frame` (UI thread); null when it could not be made.
    static CImportWaitBox* Show(uint32_t promptId, wxWindow* frame, std::function<void()> stop);

protected:
    void OnCancel() override;

private:
    std::function<void()> m_stop;
};
