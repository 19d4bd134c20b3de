/*
 * Builds a FindQuery from the dialog's controls and passes it to the find frame for each of the
 * search commands.
 */
#include "pictures/findwx/FindDialog.h"

#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

CFindDialog::CFindDialog(uint16_t templateId, IFindHost& host, COutputWnd::Tab tab, CFindFrame::Collect collect)
    : CResourceDialog(templateId), m_frame(host, tab, std::move(collect)) {}

void CFindDialog::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, IDC_FIND_TEXT, m_strFind);
  m_options.Exchange(dx);
}

FindQuery CFindDialog::ReadQuery() {
  // Moves the controls' values into the members first; the text, the options and the overrides of
  // AddToQuery read those members and would otherwise see the values of the previous exchange.
  UpdateData(true);
  FindQuery query;
  query.text = FromWx(m_strFind);
  query.options = m_options.Options();
  AddToQuery(query);
  return query;
}

void CFindDialog::OnOK() { m_frame.FindAll(ReadQuery()); }

void CFindDialog::OnCommand(int controlId) {
  switch (controlId) {
    case IDC_FIND_ALL: m_frame.FindAll(ReadQuery()); break;
    case IDC_FIND_NEXT: m_frame.FindNext(ReadQuery()); break;
    case IDC_FIND_PREVIOUS: m_frame.FindPrevious(ReadQuery()); break;
    default: CResourceDialog::OnCommand(controlId); break;
  }
}
