#pragma once
// The modeless Find Picture dialog: deposits whose path matches the find text, and JPEGs one of whose
// checked EXIF or IPTC fields contains it, optionally only those written within a period; hits in the
// "Find Picture" tab.
#include "pictures/findwx/FindCheckedDialog.h"

class CFindPictureDlg : public CFindCheckedDialog {
 public:
  static constexpr uint16_t IDD = 570;
  explicit CFindPictureDlg(IFindHost& host);

 protected:
  void PutChecked(FindQuery& query) const override;
};
