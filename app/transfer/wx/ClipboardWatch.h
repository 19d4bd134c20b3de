#pragma once
// Whether the clipboard offers deposits or files, as last seen. Enabling Paste asks this on every idle turn; a
// question to the clipboard's owner (perhaps another process) must never hold the window up, so the answer is
// fetched in the background, at most a few times a second.
#include <wx/event.h>
#include <wx/longlong.h>

class CClipboardWatch : public wxEvtHandler {
 public:
  CClipboardWatch();

  // The last answer; asks again when it is older than the interval.
  bool OffersDeposits();
  // This program has just put deposits there.
  void Offered();

 private:
  bool offers_ = false;
  bool asking_ = false;
  wxLongLong askedAt_ = 0;
};
