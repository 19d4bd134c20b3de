#pragma once
// The modeless Find Deposit dialog: deposits whose path, tag entry or category entry matches the find text,
// listed in the output pane's "Find Depo" tab.
#include "pictures/findwx/FindDialog.h"

class CFindDepositDlg : public CFindDialog {
 public:
  static constexpr uint16_t IDD = 563;

  explicit CFindDepositDlg(IFindHost& host);

  int m_nScope = 0;
  wxString m_strDepositType = "*.*";  // offered, not used by the search

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  bool OnInitDialog() override;
  void AddToQuery(FindQuery& query) override { query.scope = m_nScope < 0 ? 0 : m_nScope; }
};
