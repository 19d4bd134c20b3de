#include "pictures/findwx/FindPictureDlg.h"

#include "pictures/find/FindCollectors.h"
#include "pictures/find/PictureFields.h"

CFindPictureDlg::CFindPictureDlg(IFindHost& host) : CFindDialog(IDD, host, COutputWnd::kFindPictureTab, CollectPictureHits) {}

void CFindPictureDlg::DoDataExchange(CDataExchange& dx) {
  CFindDialog::DoDataExchange(dx);
  for (size_t i = 0; i < kFindPictureFields.size(); ++i) DDX_Check(dx, kFindPictureFields[i].checkBoxId, m_fields[i]);
  m_period.Exchange(dx);
}

bool CFindPictureDlg::OnInitDialog() {
  CFindDialog::OnInitDialog();
  m_period.Init(*this);
  return true;
}

void CFindPictureDlg::AddToQuery(FindQuery& query) {
  for (size_t i = 0; i < m_fields.size(); ++i) query.pictureFields[i] = m_fields[i] != 0;
  query.period = m_period.Read(*this);
}
