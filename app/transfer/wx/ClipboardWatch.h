#pragma once
// Whether the clipboard offers one of a set of formats (by default deposits or files), as last seen. Enabling
// Paste asks this on every idle turn; a question to the clipboard's owner (perhaps another process) must never
// hold the window up, so the answer is fetched in the background, at most a few times a second.
#include <wx/event.h>
#include <wx/longlong.h>

#include <string>
#include <vector>

class CClipboardWatch : public wxEvtHandler {
 public:
  CClipboardWatch();
  explicit CClipboardWatch(std::vector<const char*> formats);
  ~CClipboardWatch() override;

  // The last answer; asks again when it is older than the interval.
  bool Offers();
  // This program has just put these formats there: every watch knows at once, without asking the clipboard.
  static void ThisProgramOffers(const std::vector<std::string>& formats);

 private:
  std::vector<const char*> formats_;
  bool offers_ = false;
  bool asking_ = false;
  wxLongLong askedAt_ = 0;
};
