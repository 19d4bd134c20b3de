/*
 * Presents a TransferSource to the toolkit as a data object whose format names are fetched once,
 * at construction, and whose bytes are rendered on request. GetDataSize and GetDataHere share one
 * cached rendering through Rendered, and GetDataHere drops it after copying. What a target sets is
 * passed straight on to the source.
 */
#include "app/transfer/wx/TransferDataObject.h"

#include <cstring>
#include <utility>

std::string FormatName(const wxDataFormat& format) { return format.GetId().ToStdString(); }

TransferDataObject::TransferDataObject(std::shared_ptr<TransferSource> source)
    : source_(std::move(source)), formats_(source_->Formats()) {}

wxDataFormat TransferDataObject::GetPreferredFormat(Direction) const {
  return formats_.empty() ? wxDataFormat() : wxDataFormat(wxString::FromUTF8(formats_.front()));
}

size_t TransferDataObject::GetFormatCount(Direction dir) const { return dir == Get ? formats_.size() : 0; }

void TransferDataObject::GetAllFormats(wxDataFormat* formats, Direction dir) const {
  if (dir != Get) return;
  for (size_t i = 0; i < formats_.size(); ++i) formats[i] = wxDataFormat(wxString::FromUTF8(formats_[i]));
}

const std::vector<uint8_t>* TransferDataObject::Rendered(const wxDataFormat& format) const {
  const std::string name = FormatName(format);
  // The outcome is cached with the name, so a failed rendering is not tried again until another
  // format is asked for.
  if (name != renderedFormat_) {
    renderedFormat_ = name;
    renderedOk_ = source_->Render(name, rendered_);
  }
  return renderedOk_ ? &rendered_ : nullptr;
}

size_t TransferDataObject::GetDataSize(const wxDataFormat& format) const {
  const std::vector<uint8_t>* bytes = Rendered(format);
  // A failed rendering and an empty one both give 0 here; only GetDataHere tells them apart, by
  // returning false.
  return bytes ? bytes->size() : 0;
}

bool TransferDataObject::GetDataHere(const wxDataFormat& format, void* buf) const {
  const std::vector<uint8_t>* bytes = Rendered(format);
  if (!bytes) return false;
  if (!bytes->empty()) std::memcpy(buf, bytes->data(), bytes->size());
  // The next request renders afresh (a deposit may have changed); the copy is not kept.
  renderedFormat_.clear();
  // Swapping with an empty vector frees the memory, where clear() would keep the capacity of a
  // large deposit.
  std::vector<uint8_t>().swap(rendered_);
  return true;
}

bool TransferDataObject::SetData(const wxDataFormat& format, size_t len, const void* buf) {
  source_->SetData(FormatName(format), {static_cast<const uint8_t*>(buf), len});
  return true;
}
