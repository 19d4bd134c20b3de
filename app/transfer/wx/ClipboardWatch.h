#pragma once
// Whether the clipboard offers one of a set of formats (by default deposits or files), as last seen. Enabling
// Paste asks this on every idle turn; a question to the clipboard's owner (perhaps another process) must never
// hold the window up, so the answer is fetched in the background, at most a few times a second.
//
// The toolkit takes one background question at a time, so every watch reads one shared sighting of the
// clipboard: a watch made late (a pane's first context menu) knows at once what the others have seen.
#include <string>
#include <vector>

class wxDataObject;

class CClipboardWatch {
 public:
  CClipboardWatch();
  explicit CClipboardWatch(std::vector<const char*> formats);

  // The last answer; asks again when it is older than the interval.
  bool Offers();
  // This program has just put these formats there: every watch knows at once, without asking the clipboard.
  static void ThisProgramOffers(const std::vector<std::string>& formats);
  // Puts data of this program's own (text, a picture) on the open clipboard, which takes it, and tells every
  // watch what the clipboard now holds: a watch must not go on offering an earlier copy's deposits.
  static bool PutOnClipboard(wxDataObject* data);

 private:
  std::vector<const char*> formats_;
};
