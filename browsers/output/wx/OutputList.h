#pragma once
// One result list of the output pane: a list box in which a click toggles a line's selection, over the
// FindResultList that owns the hits. Its commands come from the library's output context menu.
#include <functional>
#include <string>
#include <string_view>

#include <wx/listbox.h>

#include "browsers/output/FindResultList.h"

class COutputList : public wxListBox {
 public:
  // Opens one hit as the program's open-deposit operation does.
  using OpenDeposit = std::function<void(const std::u16string& depositPath)>;

  COutputList(wxWindow* parent, int controlId);
  ~COutputList() override;

  // Index of the new line, or -1 when the list box refused it (nothing is kept then).
  int AddResult(std::u16string_view folderPath, std::u16string_view depositName, std::u16string_view shownText);
  // Frees every line's hit; the lines stay.
  void ClearAll();
  // ClearAll and every line removed: what Clear All and the closing of the archive do.
  void RemoveAll();

  void SetOpenDeposit(OpenDeposit open) { m_openDeposit = std::move(open); }
  // Whether hits can be opened now (none set: always); Open Deposit is disabled while not.
  void SetCanOpenDeposit(std::function<bool()> canOpen) { m_canOpenDeposit = std::move(canOpen); }
  const FindResultList& Model() const { return m_model; }

  // The context menu's commands.
  void OnEditCopy();
  void OnEditClear();
  void OnEditClearAll();
  void OnEditSelectAll();
  void OnInvertSelect();
  void OnOpenDeposit();
  // The context menu at a screen point (wxDefaultPosition: at the mouse).
  void ShowContextMenu(const wxPoint& screenPoint);

 private:
  void ToggleLineAt(const wxPoint& point);
  void ReadSelection();   // the list box's selection into the model
  void ShowSelection();   // and back
  void OnUpdateCommand(wxUpdateUIEvent& event);

  FindResultList m_model;
  OpenDeposit m_openDeposit;
  std::function<bool()> m_canOpenDeposit;
};
