#pragma once
// One hit of a search, as the find dialogs make it and the output pane keeps it.
#include <string>

struct FindResult {
  std::u16string folderPath;   // the folder holding the deposit, with one trailing "\"; empty for a line naming none
  std::u16string depositName;  // within that folder
  std::u16string shownText;    // the line as the list shows it

  // The deposit's archive path: nothing goes between folder and name.
  std::u16string FullPath() const { return folderPath + depositName; }
};
