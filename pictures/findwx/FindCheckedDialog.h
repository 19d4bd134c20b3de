#pragma once
// A find dialog with a row of field check boxes and the date period: Find Picture and Find XMP.
#include <vector>

#include "pictures/findwx/FindDialog.h"

class CFindCheckedDialog : public CFindDialog {
 public:
  CFindCheckedDialog(uint16_t templateId, IFindHost& host, COutputWnd::Tab tab, CFindFrame::Collect collect,
                     std::vector<uint16_t> boxIds);

  std::vector<int> m_checked;  // one per box, in the order of `boxIds`
  FindPeriodControls m_period;

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  bool OnInitDialog() override;
  void AddToQuery(FindQuery& query) override;
  // The checked boxes into the query's own flags.
  virtual void PutChecked(FindQuery& query) const = 0;

 private:
  std::vector<uint16_t> m_boxIds;
};
