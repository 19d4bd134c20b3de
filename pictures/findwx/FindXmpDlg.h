#pragma once
// The modeless Find XMP dialog: ".xmp" sidecars whose path matches the find text or one of whose checked
// properties contains it, optionally only those written within a period; hits in the "Find XMP" tab.
#include "pictures/findwx/FindCheckedDialog.h"

class CFindXmpDlg : public CFindCheckedDialog {
 public:
  static constexpr uint16_t IDD = 571;
  explicit CFindXmpDlg(IFindHost& host);

 protected:
  void PutChecked(FindQuery& query) const override;
};
