#pragma once
// The frame's Output pane: the hits of the three find dialogs, one tab each, tabs at the bottom. The find
// dialogs add their hits, pick their tab and show the pane; closing the archive empties every list.
#include <array>
#include <string_view>

#include <wx/panel.h>

#include "browsers/output/wx/OutputList.h"

class wxAuiNotebook;

class COutputWnd : public wxPanel {
 public:
  enum Tab { kFindDepositTab, kFindPictureTab, kFindXmpTab, kTabCount };

  explicit COutputWnd(wxWindow* parent);

  // The index of the new line in the tab's list, or -1 when it was refused.
  int AddFindDepositResult(std::u16string_view folderPath, std::u16string_view depositName,
                           std::u16string_view shownText);
  int AddFindPictureResult(std::u16string_view folderPath, std::u16string_view depositName,
                           std::u16string_view shownText);
  int AddFindXmpResult(std::u16string_view folderPath, std::u16string_view depositName,
                       std::u16string_view shownText);

  // Every list emptied, hits and lines: after the archive closed, none of its paths stays.
  void ClearAllLists();
  // The look changed: the lists take the current shared font.
  void UpdateFonts();
  // How a hit opens; until it is set, Open Deposit stays disabled.
  void SetOpenDeposit(const COutputList::OpenDeposit& open, const std::function<bool()>& canOpen = {});

  wxAuiNotebook* GetTabCtrl() const { return m_wndTabs; }
  COutputList* GetList(Tab tab) const { return m_lists[tab]; }

 private:
  wxAuiNotebook* m_wndTabs = nullptr;
  std::array<COutputList*, kTabCount> m_lists{};
};
