#pragma once
// A view's drop target for deposits and disk files. The data is read in OnData on the UI thread and handed
// over as plain bytes; OnData returns at once and always answers copy, because the paste has not been written
// yet: a source that moved on that answer could lose what the paste then fails to write. The paste reports a
// move to a source of this program itself, after every item was written.
#include "app/worker/DropRequest.h"

#include <wx/dnd.h>

#include <functional>
#include <string>
#include <vector>

class TransferDropTarget : public wxDropTarget {
 public:
  // `hover` tells whether a drop at the point has a target (and may highlight it); `drop` takes the payload.
  using Hover = std::function<bool(wxCoord x, wxCoord y)>;
  using Drop = std::function<void(wxCoord x, wxCoord y, DropPayload payload)>;

  // `leave` runs when a drag leaves the window or ends over it (to take a highlight away).
  TransferDropTarget(Hover hover, Drop drop, std::function<void()> leave = {});
  // Takes only drags whose source offers one of `formats`; any other drag is refused while it hovers.
  TransferDropTarget(std::vector<std::string> formats, Hover hover, Drop drop, std::function<void()> leave = {});

  // A move (Shift) of a drag that offers one of `formats` is refused while it hovers and at the drop: the
  // tag and category panes take deposits only as references, and a move would ask their source to go.
  void RefuseMovesOf(std::vector<std::string> formats) { movesRefused_ = std::move(formats); }

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
  bool OnDrop(wxCoord x, wxCoord y) override;
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;
  void OnLeave() override;

 private:
  Hover hover_;
  Drop drop_;
  std::function<void()> leave_;
  std::vector<std::string> required_;  // empty: every drag the receiver can read
  std::vector<std::string> movesRefused_;
  // Whether the drag under way offers one of `formats` (true for an empty list).
  bool DragOffersAny(const std::vector<std::string>& formats) const;
  bool MoveRefused(wxDragResult def) const { return def == wxDragMove && !movesRefused_.empty() && DragOffersAny(movesRefused_); }
};

// Shift moves, Ctrl or nothing copies, as GTK suggests them.
uint32_t DropEffectOf(wxDragResult result);
