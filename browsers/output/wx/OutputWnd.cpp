/*
 * Builds a notebook with one result list per tab and passes additions, clearing, fonts and the
 * open callbacks on to the lists. The constructor creates the lists from kTabs and stores them by
 * Tab value, which is how the Add methods find theirs. Selection, commands and ownership of the
 * hits stay inside each list.
 */
#include "browsers/output/wx/OutputWnd.h"

#include <wx/aui/auibook.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {
struct TabSpec {
  uint32_t captionId;
  int controlId;
};
// Entries must stand in the order of the Tab enum, since the position here becomes the index in
// m_lists. A new Tab value without an entry would get zeros for caption and control id.
constexpr TabSpec kTabs[COutputWnd::kTabCount] = {{IDS_FIND_DEPO, 2}, {IDS_FIND_PICTURE, 3}, {IDS_FIND_XMP, 4}};
}  // namespace

COutputWnd::COutputWnd(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  // Tabs can be dragged, so a page's position in the notebook need not equal its Tab value; go
  // through m_lists. The windows belong to their wxWidgets parents, so nothing here deletes them.
  m_wndTabs = new wxAuiNotebook(this, 1, wxDefaultPosition, wxDefaultSize,
                                wxAUI_NB_BOTTOM | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS);
  for (int tab = 0; tab < kTabCount; ++tab) {
    m_lists[tab] = new COutputList(m_wndTabs, kTabs[tab].controlId);
    m_wndTabs->AddPage(m_lists[tab], LoadResString(kTabs[tab].captionId), tab == 0);
  }
  // Has to follow the loop, as the list pointers are null before it.
  UpdateFonts();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_wndTabs, 1, wxEXPAND);
  SetSizer(sizer);
}

int COutputWnd::AddFindDepositResult(std::u16string_view folderPath, std::u16string_view depositName,
                                     std::u16string_view shownText) {
  return m_lists[kFindDepositTab]->AddResult(folderPath, depositName, shownText);
}

int COutputWnd::AddFindPictureResult(std::u16string_view folderPath, std::u16string_view depositName,
                                     std::u16string_view shownText) {
  return m_lists[kFindPictureTab]->AddResult(folderPath, depositName, shownText);
}

int COutputWnd::AddFindXmpResult(std::u16string_view folderPath, std::u16string_view depositName,
                                 std::u16string_view shownText) {
  return m_lists[kFindXmpTab]->AddResult(folderPath, depositName, shownText);
}

void COutputWnd::ClearAllLists() {
  // ClearAll on a list would free the hits but leave the lines showing.
  for (COutputList* list : m_lists) list->RemoveAll();
}

void COutputWnd::UpdateFonts() {
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  for (COutputList* list : m_lists) {
    list->SetFont(font);
    list->Refresh();
  }
}

void COutputWnd::SetOpenDeposit(const COutputList::OpenDeposit& open, const std::function<bool()>& canOpen) {
  for (COutputList* list : m_lists) {
    list->SetOpenDeposit(open);
    list->SetCanOpenDeposit(canOpen);
  }
}
