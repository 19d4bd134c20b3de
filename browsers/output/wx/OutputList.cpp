/*
 * Joins a multiple-selection list box to a model that owns the hits; row i of the box is line i of
 * the model, and additions and removals must keep it so. Clicks change the box alone, so a command
 * that depends on the selection first calls ReadSelection, then lets the model work, and brings
 * the box up to date with ShowSelection or by deleting rows. Opening a hit is left to a callback
 * set from outside.
 */
#include "browsers/output/wx/OutputList.h"

#include <memory>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>

#include "app/transfer/wx/ClipboardWatch.h"
#include "platform/wx/MenuBuilder.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

COutputList::COutputList(wxWindow* parent, int controlId)
    : wxListBox(parent, controlId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_MULTIPLE | wxBORDER_SUNKEN) {
  // A click toggles its line alone (GTK's multiple list would replace the selection). A double click arrives
  // after two such clicks: it opens what the first click left selected, then leaves the line as it was.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    // The event is not skipped, so the default click handling does not run and the focus has to be
    // taken here.
    SetFocus();
    ToggleLineAt(event.GetPosition());
  });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
    ToggleLineAt(event.GetPosition());
    // Opens the other selected lines too, not just the one under the pointer.
    OnOpenDeposit();
    ToggleLineAt(event.GetPosition());
  });
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { ShowContextMenu(event.GetPosition()); });
  // An entry here gets both a handler and an update-UI binding; OnUpdateCommand's default case
  // covers ids it does not name.
  const std::pair<int, void (COutputList::*)()> commands[] = {
      {ID_EDIT_COPY, &COutputList::OnEditCopy},         {ID_EDIT_CLEAR, &COutputList::OnEditClear},
      {ID_EDIT_CLEAR_ALL, &COutputList::OnEditClearAll}, {ID_EDIT_SELECT_ALL, &COutputList::OnEditSelectAll},
      {ID_INVERT_SELECT, &COutputList::OnInvertSelect}, {ID_OPEN_DEPOSIT, &COutputList::OnOpenDeposit},
  };
  for (const auto& [id, handler] : commands) {
    Bind(wxEVT_MENU, [this, handler = handler](wxCommandEvent&) { (this->*handler)(); }, id);
    Bind(wxEVT_UPDATE_UI, &COutputList::OnUpdateCommand, this, id);
  }
}

COutputList::~COutputList() { ClearAll(); }

int COutputList::AddResult(std::u16string_view folderPath, std::u16string_view depositName,
                           std::u16string_view shownText) {
  // The box comes first: if it refuses the row, the model must not gain a line, or later indexes
  // would no longer match.
  const int index = Append(ToWx(std::u16string(shownText)));
  if (index < 0) return -1;
  m_model.Add(folderPath, depositName, shownText);
  return index;
}

void COutputList::ClearAll() { m_model.ClearRecords(); }

void COutputList::RemoveAll() {
  m_model.ClearAll();
  Clear();
}

void COutputList::ToggleLineAt(const wxPoint& point) {
  const int index = HitTest(point);
  // A click below the last row hits nothing and leaves the selection alone.
  if (index != wxNOT_FOUND) SetSelection(index, !IsSelected(index));
}

void COutputList::ReadSelection() {
  const size_t count = m_model.Count();
  // Both counts bound the loop, so neither side is asked for a row it does not have.
  for (size_t i = 0; i < count && i < GetCount(); ++i) m_model.SetSelected(i, IsSelected(int(i)));
}

void COutputList::ShowSelection() {
  for (size_t i = 0; i < m_model.Count() && i < GetCount(); ++i) {
    const bool selected = m_model.IsSelected(i);
    if (IsSelected(int(i)) != selected) SetSelection(int(i), selected);
  }
}

void COutputList::OnEditCopy() {
  ReadSelection();
  const std::u16string text = m_model.CopyText();
  // Each selected line adds at least CR LF, so empty text means no selection, and the clipboard
  // keeps what it had.
  if (text.empty()) return;
  // wxClipboardLocker closes the clipboard again whatever happens in between.
  wxClipboardLocker locker;
  if (!locker) return;
  CClipboardWatch::PutOnClipboard(new wxTextDataObject(ToWx(text)));
}

void COutputList::OnEditClear() {
  ReadSelection();
  // The model has already dropped these lines; the box must delete the same indexes in the same
  // order to match again.
  for (size_t index : m_model.DeleteSelected()) Delete(unsigned(index));
}

void COutputList::OnEditClearAll() {
  ClearAll();
  RemoveAll();
}

void COutputList::OnEditSelectAll() {
  ReadSelection();
  m_model.SelectAll();
  ShowSelection();
}

void COutputList::OnInvertSelect() {
  // Without this the model would invert the flags of an earlier read and undo clicks made since.
  ReadSelection();
  m_model.InvertSelection();
  ShowSelection();
}

void COutputList::OnOpenDeposit() {
  ReadSelection();
  if (!m_openDeposit) return;
  // The paths are copied first: opening may show windows that run events reaching this list.
  for (const std::u16string& path : m_model.OpenPaths()) {
    m_openDeposit(path);
    // Refused (the archive became busy): the refusal was said once, the rest are not tried.
    if (m_canOpenDeposit && !m_canOpenDeposit()) break;
  }
}

void COutputList::OnUpdateCommand(wxUpdateUIEvent& event) {
  ReadSelection();
  const bool any = !m_model.SelectedIndexes().empty();
  switch (event.GetId()) {
    case ID_EDIT_COPY:
    case ID_EDIT_CLEAR: event.Enable(any); break;
    case ID_OPEN_DEPOSIT:
      // A selection alone is not enough: if the selected lines have lost their hits, OpenPaths is
      // empty and the command stays disabled.
      event.Enable(any && m_openDeposit && (!m_canOpenDeposit || m_canOpenDeposit()) && !m_model.OpenPaths().empty());
      break;
    // Select all, invert and clear all need lines, not a selection.
    default: event.Enable(m_model.Count() > 0); break;
  }
}

void COutputList::ShowContextMenu(const wxPoint& screenPoint) {
  std::unique_ptr<wxMenu> menu(LoadResPopupMenu(IDR_OUTPUT_POPUP));
  SetFocus();
  if (!menu) return;
  // PopupMenu takes client coordinates and does not take over the menu. The default position is a
  // marker, not a point, so it is passed on unconverted.
  PopupMenu(menu.get(), screenPoint == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(screenPoint));
}
