/*
 * Gives the shared dialog its box ids in kFindXmpProperties order and copies m_checked into the
 * query by position, so that table's order decides which property each box selects.
 */
#include "pictures/findwx/FindXmpDlg.h"

#include "pictures/find/FindCollectors.h"
#include "pictures/find/XmpProperties.h"

namespace {
std::vector<uint16_t> XmpBoxIds() {
  std::vector<uint16_t> ids;
  for (const XmpPropertyRef& property : kFindXmpProperties) ids.push_back(property.checkBoxId);
  return ids;
}
}  // namespace

CFindXmpDlg::CFindXmpDlg(IFindHost& host)
    : CFindCheckedDialog(IDD, host, COutputWnd::kFindXmpTab, CollectXmpHits, XmpBoxIds()) {}

void CFindXmpDlg::PutChecked(FindQuery& query) const {
  for (size_t i = 0; i < query.xmpProperties.size(); ++i) query.xmpProperties[i] = m_checked[i] != 0;
}
