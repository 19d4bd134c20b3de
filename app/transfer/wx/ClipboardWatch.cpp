#include "app/transfer/wx/ClipboardWatch.h"

#include "app/transfer/TransferFormats.h"

#include <wx/clipbrd.h>
#include <wx/time.h>

namespace {

constexpr long kIntervalMs = 300;

}  // namespace

CClipboardWatch::CClipboardWatch() {
  Bind(wxEVT_CLIPBOARD_CHANGED, [this](wxClipboardEvent& event) {
    asking_ = false;
    offers_ = false;
    // Tag and category items travel in a bundle too: only the deposit blocks and the file lists count.
    for (const char* format : {kFormatDepositDescriptor, kFormatShellDescriptor, kFormatGnomeCopiedFiles, kFormatUriList}) {
      if (event.SupportsFormat(wxDataFormat(wxString::FromUTF8(format)))) offers_ = true;
    }
  });
}

bool CClipboardWatch::OffersDeposits() {
  const wxLongLong now = wxGetLocalTimeMillis();
  if (!asking_ && now - askedAt_ >= kIntervalMs && wxTheClipboard) {
    askedAt_ = now;
    asking_ = wxTheClipboard->IsSupportedAsync(this);
  } else if (asking_ && now - askedAt_ >= 10 * kIntervalMs) {
    asking_ = false;  // an owner that never answered: ask again next time
  }
  return offers_;
}

void CClipboardWatch::Offered() {
  offers_ = true;
  askedAt_ = wxGetLocalTimeMillis();
}
