#include "app/transfer/wx/TransferDropTarget.h"

#include "app/transfer/TransferFormats.h"
#include "app/transfer/wx/ClipboardPayload.h"
#include "app/transfer/wx/TransferDataObject.h"

#include <utility>

namespace {

wxDataObjectComposite* MakeReceiver() {
  auto* composite = new wxDataObjectComposite;
  for (const std::string& format : PasteFormats()) {
    composite->Add(new wxCustomDataObject(wxDataFormat(wxString::FromUTF8(format))));
  }
  return composite;
}

wxDragResult Answer(wxDragResult def) { return def == wxDragMove ? wxDragMove : wxDragCopy; }

}  // namespace

uint32_t DropEffectOf(wxDragResult result) { return result == wxDragMove ? kDropEffectMove : kDropEffectCopy; }

TransferDropTarget::TransferDropTarget(Hover hover, Drop drop, std::function<void()> leave)
    : wxDropTarget(MakeReceiver()), hover_(std::move(hover)), drop_(std::move(drop)), leave_(std::move(leave)) {}

void TransferDropTarget::OnLeave() {
  if (leave_) leave_();
}

wxDragResult TransferDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult def) { return OnDragOver(x, y, def); }

wxDragResult TransferDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult def) {
  return hover_(x, y) ? Answer(def) : wxDragNone;
}

bool TransferDropTarget::OnDrop(wxCoord x, wxCoord y) { return hover_(x, y); }

wxDragResult TransferDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult def) {
  OnLeave();
  if (!GetData()) return wxDragNone;
  auto* composite = static_cast<wxDataObjectComposite*>(GetDataObject());
  const wxDataFormat format = composite->GetReceivedFormat();
  auto* received = static_cast<wxCustomDataObject*>(composite->GetObject(format));
  if (received == nullptr) return wxDragNone;
  DropPayload payload;
  AppendReceived(FormatName(format), received->GetData(), received->GetSize(), payload);
  payload.effect = DropEffectOf(Answer(def));
  drop_(x, y, std::move(payload));
  return wxDragCopy;
}
