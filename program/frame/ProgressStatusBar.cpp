#include "program/frame/ProgressStatusBar.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/utils.h>

#include "platform/wx/ResourceText.h"

namespace {
// The panes after the message pane; the blank texts of the spare panes give their widths.
constexpr uint32_t kIndicators[] = {59142, 59143, 59144, 59145, 59137, 59138, 59139};
constexpr wxKeyCode kLockKeys[] = {WXK_CAPITAL, WXK_NUMLOCK, WXK_SCROLL};
constexpr int kProgressPane = 1, kPercentPane = 2, kFirstLockPane = 5;
}  // namespace

CProgressStatusBar::CProgressStatusBar(wxWindow* parent) : wxStatusBar(parent, wxID_ANY)
{
    SetId(kId);  // wx refuses ids above 32767 at construction
    constexpr int count = 1 + int(std::size(kIndicators));
    int widths[count] = {-1};
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    for (int i = 1; i < count; ++i) {
        wxString text = LoadResString(kIndicators[i - 1]);
        if (i >= kFirstLockPane) m_lockTexts[i - kFirstLockPane] = text;
        widths[i] = std::max(dc.GetTextExtent(text).x, dc.GetTextExtent("MM").x) + 8;
    }
    SetFieldsCount(count, widths);
    m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        PlaceGauge();
        event.Skip();
    });
    PlaceGauge();
    UpdateIndicators();
}

void CProgressStatusBar::PlaceGauge()
{
    wxRect rect;
    if (!GetFieldRect(kProgressPane, rect)) return;
    rect.Deflate(1);
    m_gauge->SetSize(rect);
}

void CProgressStatusBar::SetProgress(int percent)
{
    percent = std::clamp(percent, 0, 100);
    m_gauge->SetValue(percent);
    SetStatusText(wxString::Format("%d %%", percent), kPercentPane);
}

void CProgressStatusBar::DoUpdateStatusText(int number)
{
    // A bar with no room yet (before its first layout, or squeezed) has fields of negative height, which GTK
    // refuses to repaint; the text is kept and its next paint shows it.
    wxRect rect;
    if (GetFieldRect(number, rect) && !rect.IsEmpty()) wxStatusBar::DoUpdateStatusText(number);
}

void CProgressStatusBar::UpdateIndicators()
{
    for (int i = 0; i < 3; ++i) {
        bool on = wxGetKeyState(kLockKeys[i]);
        if (on == m_lockShown[i] && !GetStatusText(kFirstLockPane + i).empty() == on) continue;
        m_lockShown[i] = on;
        SetStatusText(on ? m_lockTexts[i] : wxString(), kFirstLockPane + i);
    }
}
