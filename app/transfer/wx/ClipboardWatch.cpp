#include "app/transfer/wx/ClipboardWatch.h"

#include "app/transfer/TransferFormats.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/time.h>

namespace {

constexpr long kIntervalMs = 300;

// Every live watch, on the UI thread only.
std::vector<CClipboardWatch*>& Watches() {
  static std::vector<CClipboardWatch*> watches;
  return watches;
}

}  // namespace

// Tag and category items travel in a bundle too: only the deposit blocks and the file lists count.
CClipboardWatch::CClipboardWatch()
    : CClipboardWatch({kFormatDepositDescriptor, kFormatShellDescriptor, kFormatGnomeCopiedFiles, kFormatUriList}) {}

CClipboardWatch::CClipboardWatch(std::vector<const char*> formats) : formats_(std::move(formats)) {
  Watches().push_back(this);
  Bind(wxEVT_CLIPBOARD_CHANGED, [this](wxClipboardEvent& event) {
    asking_ = false;
    offers_ = false;
    for (const char* format : formats_) {
      if (event.SupportsFormat(wxDataFormat(wxString::FromUTF8(format)))) offers_ = true;
    }
  });
}

bool CClipboardWatch::Offers() {
  const wxLongLong now = wxGetLocalTimeMillis();
  if (!asking_ && now - askedAt_ >= kIntervalMs && wxTheClipboard) {
    askedAt_ = now;
    asking_ = wxTheClipboard->IsSupportedAsync(this);
  } else if (asking_ && now - askedAt_ >= 10 * kIntervalMs) {
    asking_ = false;  // an owner that never answered: ask again next time
  }
  return offers_;
}

CClipboardWatch::~CClipboardWatch() { std::erase(Watches(), this); }

void CClipboardWatch::ThisProgramOffers(const std::vector<std::string>& formats) {
  // A background question still on its way would answer for the clipboard before this copy.
  for (CClipboardWatch* watch : Watches()) {
    watch->asking_ = false;
    watch->offers_ = false;
    for (const char* format : watch->formats_)
      if (std::find(formats.begin(), formats.end(), format) != formats.end()) watch->offers_ = true;
    watch->askedAt_ = wxGetLocalTimeMillis();
  }
}
