#include "app/dialogs/OnlinePasswordDlg.h"

#include "app/dialogs/TitleWidth.h"

#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/utils.h>

#include "imaging/Picture.h"
#include "online/OnlineLockClient.h"
#include "resources/resource.h"

namespace {

// The picture as drawn over `background`: a captcha with a transparent background shows the dialog's colour.
wxImage ImageOf(const CPicture& picture, const wxColour& background)
{
    const uint32_t w = picture.GetWidth(), h = picture.GetHeight();
    wxImage image(int(w), int(h), false);
    unsigned char* rgb = image.GetData();
    const int transparent = picture.IsIndexed() ? picture.GetTransparentIndex() : -1;
    auto blend = [](uint8_t colour, uint8_t alpha, unsigned char behind) {
        return static_cast<unsigned char>((colour * alpha + behind * (255 - alpha) + 127) / 255);
    };
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x, rgb += 3) {
            RgbQuad c = picture.GetPixelColor(x, y);
            if (transparent >= 0 && picture.GetPixelIndex(x, y) == transparent) c.alpha = 0;
            rgb[0] = blend(c.red, c.alpha, background.Red());
            rgb[1] = blend(c.green, c.alpha, background.Green());
            rgb[2] = blend(c.blue, c.alpha, background.Blue());
        }
    return image;
}

}  // namespace

COnlinePasswordDlg::COnlinePasswordDlg(OnlineLockClient& client, Message message, wxWindow* parent)
    : CResourceDialog(IDD, parent), m_client(client), m_message(std::move(message))
{
}

void COnlinePasswordDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_ONLINE_PASSWORD, m_strPassword);
    DDX_Text(dx, IDC_ONLINE_CHECK_CODE, m_strCheckCode);
}

bool COnlinePasswordDlg::ShowNewCaptcha()
{
    CPicture picture;
    if (!m_client.LoadCaptcha(picture) || picture.GetWidth() == 0 || picture.GetHeight() == 0) return false;
    auto* image = dynamic_cast<wxStaticBitmap*>(GetDlgItem(IDC_ONLINE_CHECK_IMAGE));
    if (!image) return false;
    const wxBitmap bitmap(ImageOf(picture, GetBackgroundColour()));
    image->SetBitmap(bitmap);
    // The picture keeps its own size.
    image->SetSize(bitmap.GetSize());
    image->Refresh();
    return true;
}

bool COnlinePasswordDlg::OnInitDialog()
{
    CResourceDialog::OnInitDialog();
    bool shown = false;
    {
        wxBusyCursor wait;  // the fetch blocks until the service answers
        shown = ShowNewCaptcha();
    }
    if (!shown) {
        if (m_message) m_message(LoadResString(IDS_CANNOT_GET_CAPTCHA), mb::kIconExclamation);
        return false;
    }
    if (!m_strTitle.empty()) SetTitleWidened(*this, m_strTitle);
    return true;
}

void COnlinePasswordDlg::OnCommand(int controlId)
{
    if (controlId != IDC_ONLINE_CHANGE_CODE) {
        CResourceDialog::OnCommand(controlId);
        return;
    }
    if (!ShowNewCaptcha()) {
        if (m_message) m_message(LoadResString(IDS_CANNOT_GET_CAPTCHA), mb::kIconExclamation);
        return;
    }
    // A new code makes what was typed stale: the edits start again from the dialog's own values.
    UpdateData(false);
}
