#pragma once
// The modeless Find Picture dialog: deposits whose path matches the find text, and JPEGs one of whose
// checked EXIF or IPTC fields contains it, optionally only those written within a period; hits in the
// "Find Picture" tab.
#include <array>

#include "pictures/findwx/FindDialog.h"

class CFindPictureDlg : public CFindDialog {
 public:
  static constexpr uint16_t IDD = 570;

  explicit CFindPictureDlg(IFindHost& host);

  std::array<int, kPictureFieldCount> m_fields{};
  FindPeriodControls m_period;

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  bool OnInitDialog() override;
  void AddToQuery(FindQuery& query) override;
};
