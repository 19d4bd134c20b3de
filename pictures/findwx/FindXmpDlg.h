#pragma once
// The modeless Find XMP dialog: ".xmp" sidecars whose path matches the find text or one of whose checked
// properties contains it, optionally only those written within a period; hits in the "Find XMP" tab.
#include <array>

#include "pictures/findwx/FindDialog.h"

class CFindXmpDlg : public CFindDialog {
 public:
  static constexpr uint16_t IDD = 571;

  explicit CFindXmpDlg(IFindHost& host);

  std::array<int, kXmpPropertyCount> m_properties{};
  FindPeriodControls m_period;

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  bool OnInitDialog() override;
  void AddToQuery(FindQuery& query) override;
};
