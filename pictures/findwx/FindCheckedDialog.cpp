/*
 * Adds the field check boxes and the date period to the base dialog's data exchange, set-up and
 * query.
 */
#include "pictures/findwx/FindCheckedDialog.h"

// m_checked takes its size from boxIds before the move empties it: members are initialised in the
// order of their declaration, m_checked ahead of m_boxIds.
CFindCheckedDialog::CFindCheckedDialog(uint16_t templateId, IFindHost& host, COutputWnd::Tab tab,
                                       CFindFrame::Collect collect, std::vector<uint16_t> boxIds)
    : CFindDialog(templateId, host, tab, std::move(collect)), m_checked(boxIds.size(), 0), m_boxIds(std::move(boxIds)) {}

void CFindCheckedDialog::DoDataExchange(CDataExchange& dx) {
  CFindDialog::DoDataExchange(dx);
  for (size_t i = 0; i < m_boxIds.size(); ++i) DDX_Check(dx, m_boxIds[i], m_checked[i]);
  m_period.Exchange(dx);
}

bool CFindCheckedDialog::OnInitDialog() {
  CFindDialog::OnInitDialog();
  m_period.Init(*this);
  return true;
}

void CFindCheckedDialog::AddToQuery(FindQuery& query) {
  PutChecked(query);
  query.period = m_period.Read(*this);
}
