#include "pictures/findwx/FindXmpDlg.h"

#include "pictures/find/FindCollectors.h"
#include "pictures/find/XmpProperties.h"

CFindXmpDlg::CFindXmpDlg(IFindHost& host) : CFindDialog(IDD, host, COutputWnd::kFindXmpTab, CollectXmpHits) {}

void CFindXmpDlg::DoDataExchange(CDataExchange& dx) {
  CFindDialog::DoDataExchange(dx);
  for (size_t i = 0; i < kFindXmpProperties.size(); ++i) DDX_Check(dx, kFindXmpProperties[i].checkBoxId, m_properties[i]);
  m_period.Exchange(dx);
}

bool CFindXmpDlg::OnInitDialog() {
  CFindDialog::OnInitDialog();
  m_period.Init(*this);
  return true;
}

void CFindXmpDlg::AddToQuery(FindQuery& query) {
  for (size_t i = 0; i < m_properties.size(); ++i) query.xmpProperties[i] = m_properties[i] != 0;
  query.period = m_period.Read(*this);
}
