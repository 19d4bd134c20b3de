/*
 * Receives drags over a view and hands their data on as a DropPayload. While a drag hovers,
 * OnDragOver filters it by the formats its source lists, then asks the hover callback about the
 * point. OnDrop repeats the format and hover checks, and only when it agrees does the toolkit call
 * OnData, which reads the data and passes it to the drop callback.
 */
#include "app/transfer/wx/TransferDropTarget.h"

#include "app/transfer/TransferFormats.h"
#include "app/transfer/wx/ClipboardPayload.h"
#include "app/transfer/wx/TransferDataObject.h"

#include <algorithm>
#include <utility>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

// The drop target base class takes ownership of the composite, and the composite owns the objects
// added to it.
wxDataObjectComposite* MakeReceiver() {
  auto* composite = new wxDataObjectComposite;
  for (const std::string& format : PasteFormats()) {
    composite->Add(new wxCustomDataObject(wxDataFormat(wxString::FromUTF8(format))));
  }
  return composite;
}

// Everything but a move becomes a copy, so a suggested link is answered as a copy too.
wxDragResult Answer(wxDragResult def) { return def == wxDragMove ? wxDragMove : wxDragCopy; }

}  // namespace

uint32_t DropEffectOf(wxDragResult result) { return result == wxDragMove ? kDropEffectMove : kDropEffectCopy; }

TransferDropTarget::TransferDropTarget(Hover hover, Drop drop, std::function<void()> leave)
    : TransferDropTarget({}, std::move(hover), std::move(drop), std::move(leave)) {}

TransferDropTarget::TransferDropTarget(std::vector<std::string> formats, Hover hover, Drop drop,
                                       std::function<void()> leave)
    : wxDropTarget(MakeReceiver()),
      hover_(std::move(hover)),
      drop_(std::move(drop)),
      leave_(std::move(leave)),
      required_(std::move(formats)) {}

bool TransferDropTarget::DragOffersAny(const std::vector<std::string>& formats) const {
  if (formats.empty()) return true;
#ifdef __WXGTK__
  // The drag's own list of targets: the receiver reads our drags as one bundle, which every drag offers.
  if (m_dragContext == nullptr) return false;
  for (GList* target = gdk_drag_context_list_targets(m_dragContext); target != nullptr; target = target->next) {
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(target->data));
    const bool wanted = name != nullptr && std::find(formats.begin(), formats.end(), name) != formats.end();
    // gdk_atom_name returns a new string, so it is freed on each pass, before the early return.
    g_free(name);
    if (wanted) return true;
  }
  return false;
#else
  // Without GTK the drag's formats are not examined: every drag passes the required list, and any
  // non-empty movesRefused_ refuses all moves.
  return true;
#endif
}

void TransferDropTarget::OnLeave() {
  if (leave_) leave_();
}

wxDragResult TransferDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult def) { return OnDragOver(x, y, def); }

wxDragResult TransferDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult def) {
  // A drag of what this target cannot take is refused while it hovers, not failed at the drop.
  if (!DragOffersAny(required_) || MoveRefused(def)) return wxDragNone;
  return hover_(x, y) ? Answer(def) : wxDragNone;
}

bool TransferDropTarget::OnDrop(wxCoord x, wxCoord y) { return DragOffersAny(required_) && hover_(x, y); }

wxDragResult TransferDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult def) {
  // Runs first so that the highlight goes away on the early returns below as well.
  OnLeave();
  // The refusal is tested before GetData, so a refused move transfers no data.
  if (MoveRefused(def) || !GetData()) return wxDragNone;
  auto* composite = static_cast<wxDataObjectComposite*>(GetDataObject());
  const wxDataFormat format = composite->GetReceivedFormat();
  auto* received = static_cast<wxCustomDataObject*>(composite->GetObject(format));
  if (received == nullptr) return wxDragNone;
  DropPayload payload;
  AppendReceived(FormatName(format), received->GetData(), received->GetSize(), payload);
  // The payload keeps the real effect: a Shift drop carries kDropEffectMove here although the
  // source is answered wxDragCopy below.
  payload.effect = DropEffectOf(Answer(def));
  drop_(x, y, std::move(payload));
  return wxDragCopy;
}
