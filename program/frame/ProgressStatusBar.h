// The frame's status bar: the message pane, a progress gauge in pane 1, the percentage in pane 2, two
// spare panes and the caps, num and scroll lock indicators.
#pragma once

#include <wx/gauge.h>
#include <wx/statusbr.h>

class CProgressStatusBar : public wxStatusBar {
public:
    static constexpr int kId = 59393;
    explicit CProgressStatusBar(wxWindow* parent);

    // 0 to 100: the gauge shows it and pane 2 "42 %".
    void SetProgress(int percent);
    // The gauge back at 0; pane 2 keeps whatever it shows now.
    void ResetGauge() { m_gauge->SetValue(0); }
    wxGauge* GetGauge() const { return m_gauge; }
    // The lock indicators, shown while their key is on.
    void UpdateIndicators();

protected:
    void DoUpdateStatusText(int number) override;

private:
    void PlaceGauge();

    wxGauge* m_gauge = nullptr;
    wxString m_lockTexts[3];
    bool m_lockShown[3] = {};
};
