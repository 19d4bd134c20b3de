/*
 * Turns clipboard or drop data into the named byte blocks of a DropPayload. ReadClipboardPayload
 * tries the PasteFormats in order and stops at the first one it can read. AppendReceived, which
 * drops use as well, splits a bundle into its blocks and stores any other format as a single
 * block.
 */
#include "app/transfer/wx/ClipboardPayload.h"

#include "app/transfer/TransferBundle.h"
#include "app/transfer/TransferFormats.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace {

bool Read(const char* format, DropPayload& payload) {
  const wxDataFormat wanted{wxString::FromUTF8(format)};
  if (!wxTheClipboard->IsSupported(wanted)) return false;
  wxCustomDataObject data(wanted);
  if (!wxTheClipboard->GetData(data)) return false;
  AppendReceived(format, data.GetData(), data.GetSize(), payload);
  return true;
}

}  // namespace

std::vector<std::string> PasteFormats() {
  return {kFormatTransferBundle, kFormatGnomeCopiedFiles, kFormatUriList};
}

void AppendReceived(const std::string& format, const void* data, size_t size, DropPayload& payload) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (format == kFormatTransferBundle) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> formats;
    // A bundle that does not decode adds no blocks, yet Read still returns true, so no later
    // format is tried.
    if (DecodeTransferBundle({bytes, size}, formats)) {
      for (auto& f : formats) payload.formats.push_back(std::move(f));
    }
    return;
  }
  payload.formats.emplace_back(format, std::vector<uint8_t>(bytes, bytes + size));
}

bool ReadClipboardPayload(DropPayload& payload) {
  payload.formats.clear();
  // Holds the clipboard open across all the reads below and closes it on every return.
  wxClipboardLocker locker;
  if (!locker) return false;
  for (const std::string& format : PasteFormats()) {
    if (Read(format.c_str(), payload)) return true;
  }
  return Read(kFormatShellDescriptor, payload) && Read(kFormatShellContents, payload);
}
