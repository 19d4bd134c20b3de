/*
 * Gives the shared dialog its box ids in kFindPictureFields order and copies m_checked into the
 * query by position, so that table's order decides which field each box switches on.
 */
#include "pictures/findwx/FindPictureDlg.h"

#include "pictures/find/FindCollectors.h"
#include "pictures/find/PictureFields.h"

namespace {
std::vector<uint16_t> PictureBoxIds() {
  std::vector<uint16_t> ids;
  for (const PictureFieldRef& field : kFindPictureFields) ids.push_back(field.checkBoxId);
  return ids;
}
}  // namespace

CFindPictureDlg::CFindPictureDlg(IFindHost& host)
    : CFindCheckedDialog(IDD, host, COutputWnd::kFindPictureTab, CollectPictureHits, PictureBoxIds()) {}

void CFindPictureDlg::PutChecked(FindQuery& query) const {
  for (size_t i = 0; i < query.pictureFields.size(); ++i) query.pictureFields[i] = m_checked[i] != 0;
}
