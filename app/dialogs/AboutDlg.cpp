/*
 * Fills the About box in two steps: the constructor gathers the version and acknowledgements into
 * public members, and OnInitDialog copies them to the controls, so an owner can change them in
 * between. The agreement button calls the owner's callback, if set, and leaves the box open; other
 * commands go to the base class.
 */
#include "app/dialogs/AboutDlg.h"

#include <cstdio>

#include <wx/listbox.h>

#include "app/shell/AcknowledgementLines.h"
#include "platform/LanguageLibrary.h"

namespace {
constexpr int kVersionText = 1083;
constexpr int kAcknowledgementList = 1154;
constexpr int kAgreementButton = 1080;
constexpr uint16_t kAcknowledgementsId = 768;
}  // namespace

wxString LoadAcknowledgementsText()
{
    std::vector<uint8_t> bytes;
    if (!LoadResourceData(ResourceId(u"TEXT"), ResourceId(kAcknowledgementsId), bytes) || bytes.empty()) return {};
    return wxString::FromUTF8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

wxString ProgramVersionText()
{
    unsigned parts[4] = {0, 0, 0, 0};
    std::sscanf(COFRIX_VERSION_STRING, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    return wxString::Format("%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
}

CAboutDlg::CAboutDlg(wxWindow* parent)
    : CResourceDialog(IDD, parent), m_strVersion(ProgramVersionText()), m_strAcknowledgements(LoadAcknowledgementsText())
{
}

bool CAboutDlg::OnInitDialog()
{
    CResourceDialog::OnInitDialog();
    SetDlgItemText(kVersionText, m_strVersion);
    // The cast gives null when the control is absent or not a list box, and the list is then
    // skipped.
    if (auto* list = dynamic_cast<wxListBox*>(GetDlgItem(kAcknowledgementList))) {
        list->Clear();
        for (const std::u16string& line : SplitAcknowledgementLines(FromWx(m_strAcknowledgements)))
            list->Append(ToWx(line));
    }
    return true;
}

void CAboutDlg::OnCommand(int controlId)
{
    if (controlId == kAgreementButton) {
        if (m_showAgreement) m_showAgreement();
        return;
    }
    CResourceDialog::OnCommand(controlId);
}
