#include "app/transfer/wx/ClipboardWatch.h"

#include "app/transfer/TransferFormats.h"

#include <algorithm>
#include <memory>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/longlong.h>
#include <wx/time.h>

namespace {

constexpr long kIntervalMs = 300;

// What the clipboard was last seen to hold, on the UI thread only.
class ClipboardSighting : public wxEvtHandler {
 public:
  ClipboardSighting() {
    Bind(wxEVT_CLIPBOARD_CHANGED, [this](wxClipboardEvent& event) {
      asking_ = false;
      // Asked before this program's copy: it would describe the clipboard as it was before.
      if (std::exchange(dropNextAnswer_, false)) return;
      answer_.reset(static_cast<wxClipboardEvent*>(event.Clone()));
      ours_.clear();
    });
  }

  void Refresh() {
    const wxLongLong now = wxGetLocalTimeMillis();
    if (!asking_ && now - askedAt_ >= kIntervalMs && wxTheClipboard) {
      askedAt_ = now;
      asking_ = wxTheClipboard->IsSupportedAsync(this);
    } else if (asking_ && now - askedAt_ >= 10 * kIntervalMs) {
      asking_ = false;  // an owner that never answered: ask again next time
    }
  }

  bool Supports(const char* format) const {
    if (!ours_.empty()) return std::find(ours_.begin(), ours_.end(), format) != ours_.end();
    return answer_ && answer_->SupportsFormat(wxDataFormat(wxString::FromUTF8(format)));
  }

  void ThisProgramOffers(const std::vector<std::string>& formats) {
    ours_ = formats;
    if (ours_.empty()) ours_.emplace_back();  // offers nothing: still not the last answer's formats
    answer_.reset();
    // The toolkit answers a question still on its way even though this copy has replaced what it asked about.
    if (asking_) dropNextAnswer_ = true;
    askedAt_ = wxGetLocalTimeMillis();
  }

 private:
  std::unique_ptr<wxClipboardEvent> answer_;
  std::vector<std::string> ours_;  // this program's copy, until the next answer
  bool asking_ = false;
  bool dropNextAnswer_ = false;
  wxLongLong askedAt_ = 0;
};

// Lives as long as the program: the toolkit's clipboard may still hold it as the receiver of an answer.
ClipboardSighting& Sighting() {
  static ClipboardSighting* const sighting = new ClipboardSighting;
  return *sighting;
}

}  // namespace

// Tag and category items travel in a bundle too: only the deposit blocks and the file lists count.
CClipboardWatch::CClipboardWatch()
    : CClipboardWatch({kFormatDepositDescriptor, kFormatShellDescriptor, kFormatGnomeCopiedFiles, kFormatUriList}) {}

CClipboardWatch::CClipboardWatch(std::vector<const char*> formats) : formats_(std::move(formats)) {}

bool CClipboardWatch::Offers() {
  ClipboardSighting& sighting = Sighting();
  sighting.Refresh();
  return std::any_of(formats_.begin(), formats_.end(), [&](const char* format) { return sighting.Supports(format); });
}

void CClipboardWatch::ThisProgramOffers(const std::vector<std::string>& formats) { Sighting().ThisProgramOffers(formats); }

bool CClipboardWatch::PutOnClipboard(wxDataObject* data) {
  std::vector<wxDataFormat> all(data->GetFormatCount(wxDataObject::Get));
  data->GetAllFormats(all.data(), wxDataObject::Get);
  std::vector<std::string> formats;
  for (const wxDataFormat& format : all) formats.push_back(format.GetId().utf8_string());
  // A refused copy leaves the clipboard without this program's data: it offers nothing until the next answer.
  const bool put = wxTheClipboard->SetData(data);
  ThisProgramOffers(put ? formats : std::vector<std::string>{});
  return put;
}
