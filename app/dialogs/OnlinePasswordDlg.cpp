/*
 * Asks for a password and a check code beside a captcha fetched through the online-lock client.
 * ShowNewCaptcha serves both the opening and "Change Code": it fetches the picture, flattens it
 * onto the dialog's colour and arranges the controls around it. Each layout starts from the
 * rectangles saved before the first change, so the shifts of successive pictures do not add up. A
 * cancelled fetch sets m_fetchCancelled, which ends the dialog without the failure message.
 */
#include "app/dialogs/OnlinePasswordDlg.h"

#include "app/dialogs/OnlineRequestBox.h"
#include "app/dialogs/TitleWidth.h"

#include <algorithm>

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
    // A negative index turns off the palette test below; the alpha in the pixel's colour then
    // decides alone.
    const int transparent = picture.IsIndexed() ? picture.GetTransparentIndex() : -1;
    auto blend = [](uint8_t colour, uint8_t alpha, unsigned char behind) {
        // Adding 127 before dividing by 255 rounds to nearest: colour 200 at alpha 100 over 50
        // gives (20000 + 7750 + 127) / 255 = 109, where plain division would give 108.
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

// False stands for both a failure and a cancel; callers tell them apart by m_fetchCancelled. The
// controls are not touched until a picture with a size has arrived, so a failed change keeps the
// old captcha and the typed text.
bool COnlinePasswordDlg::ShowNewCaptcha()
{
    CPicture picture;
    // Fetched off the window's thread; a Cancel of the fetch, or the program's close, ends the dialog too.
    bool cancelled = false;
    // While the dialog is still hidden, during its opening, the request box goes over the parent
    // instead.
    const bool loaded = RunOnlineRequest(IsShown() ? this : GetParent(), LoadResString(IDS_AUTHENTICATING),
                                         m_client.m_cancel, [&] { return m_client.LoadCaptcha(picture); }, cancelled);
    if (cancelled) {
        m_fetchCancelled = true;
        return false;
    }
    if (!loaded || picture.GetWidth() == 0 || picture.GetHeight() == 0) return false;
    auto* image = dynamic_cast<wxStaticBitmap*>(GetDlgItem(IDC_ONLINE_CHECK_IMAGE));
    if (!image) return false;
    // This has to come before the picture is set and sized, or the template's rectangle for it
    // would be lost.
    KeepTemplateRects();
    const wxBitmap bitmap(ImageOf(picture, GetBackgroundColour()));
    image->SetBitmap(bitmap);
    // The picture keeps its own size.
    image->SetSize(bitmap.GetSize());
    // OnInitDialog needs the size again to repeat the layout once the title is set.
    m_pictureSize = bitmap.GetSize();
    LayOutAround(m_pictureSize);
    image->Refresh();
    return true;
}

namespace {
constexpr int kPlacedControls[] = {IDC_ONLINE_PASSWORD, IDC_ONLINE_CHECK_CODE, IDC_ONLINE_CHECK_IMAGE,
                                   IDC_ONLINE_CHANGE_CODE, IDOK, IDCANCEL};
}  // namespace

void COnlinePasswordDlg::KeepTemplateRects()
{
    // Only the first call records; later ones would save places that LayOutAround has already
    // changed.
    if (!m_templateRects.empty()) return;
    for (int id : kPlacedControls)
        if (wxWindow* control = GetDlgItem(id)) m_templateRects[id] = control->GetRect();
    m_templateClient = GetClientSize();
}

void COnlinePasswordDlg::LayOutAround(const wxSize& picture)
{
    // If the template lacked one of the controls, the layout is left alone; past this check each
    // of them has a saved rectangle.
    for (int id : kPlacedControls)
        if (!m_templateRects.count(id)) return;
    const wxRect image = m_templateRects[IDC_ONLINE_CHECK_IMAGE], change = m_templateRects[IDC_ONLINE_CHANGE_CODE];
    const wxRect ok = m_templateRects[IDOK], cancel = m_templateRects[IDCANCEL];
    // The template's own gaps and margins, kept around a picture of any size.
    const int gapX = change.x - image.GetRight() - 1, gapY = ok.y - std::max(image.GetBottom(), change.GetBottom()) - 1;
    // GetRight and GetBottom give the last pixel inside, hence the extra 1: a button at x 200 and
    // 80 wide ends at 279, leaving 300 - 279 - 1 = 20 in a client area 300 wide.
    const int marginRight = m_templateClient.x - cancel.GetRight() - 1, marginBottom = m_templateClient.y - ok.GetBottom() - 1;

    wxRect placed = change;
    // A wide picture pushes the button right, but it does not go left of its template place:
    // picture at 10, 150 wide, gap 8 gives 168, used only when change.x is smaller.
    placed.x = std::max(change.x, image.x + picture.x + gapX);
    // A picture taller than the button centres it: heights 60 and 24 put it 18 below the picture's
    // top.
    if (picture.y > change.height) placed.y = image.y + (picture.y - change.height) / 2;
    const int rowBottom = std::max(image.y + picture.y, placed.GetBottom() + 1);
    // Wide enough for the title too, which the window manager would cut in the middle.
    const int titleWidth = TitleBarWidth(*this, GetTitle()) - (GetSize().x - GetClientSize().x);
    // The template's size is the lower limit, so the shifts below are not negative.
    const wxSize client(std::max({m_templateClient.x, placed.GetRight() + 1 + marginRight, titleWidth}),
                        std::max(m_templateClient.y, rowBottom + gapY + ok.height + marginBottom));
    const int shiftX = client.x - m_templateClient.x, shiftY = client.y - m_templateClient.y;
    GetDlgItem(IDC_ONLINE_CHANGE_CODE)->SetSize(placed);
    // OK and Cancel move by the full growth, which keeps their distances to the right and bottom
    // edges; the edits stay in place and only widen.
    GetDlgItem(IDOK)->SetPosition(ok.GetPosition() + wxPoint(shiftX, shiftY));
    GetDlgItem(IDCANCEL)->SetPosition(cancel.GetPosition() + wxPoint(shiftX, shiftY));
    for (int id : {IDC_ONLINE_PASSWORD, IDC_ONLINE_CHECK_CODE}) {
        const wxRect edit = m_templateRects[id];
        GetDlgItem(id)->SetSize(edit.x, edit.y, edit.width + shiftX, edit.height);
    }
    SetClientSize(client);
}

bool COnlinePasswordDlg::OnInitDialog()
{
    CResourceDialog::OnInitDialog();
    if (!ShowNewCaptcha()) {
        if (m_message && !m_fetchCancelled) m_message(LoadResString(IDS_CANNOT_GET_CAPTCHA), mb::kIconExclamation);
        return false;
    }
    if (!m_strTitle.empty()) {
        SetTitle(m_strTitle);
        // The first layout ran before this title was set, so a second one makes room for it.
        LayOutAround(m_pictureSize);
    }
    // Centring comes last because both layouts can change the dialog's size.
    CentreOnParent();
    return true;
}

void COnlinePasswordDlg::OnCommand(int controlId)
{
    if (controlId != IDC_ONLINE_CHANGE_CODE) {
        CResourceDialog::OnCommand(controlId);
        return;
    }
    if (!ShowNewCaptcha()) {
        // The service's client takes no more requests after a cancel: the dialog ends with it.
        if (m_fetchCancelled) {
            EndDialog(IDCANCEL);
            return;
        }
        if (m_message) m_message(LoadResString(IDS_CANNOT_GET_CAPTCHA), mb::kIconExclamation);
        return;
    }
    // A new code makes what was typed stale: the edits start again from the dialog's own values.
    UpdateData(false);
}
