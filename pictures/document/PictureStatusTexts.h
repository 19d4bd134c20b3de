#pragma once
// The picture's texts in the main frame's status bar: pane 2 the time of the last load, save or operation,
// pane 3 the type, pane 4 the size.
#include <string>

class CPicture;

struct PictureStatusTexts {
  std::u16string time;  // "Time (s): 0.125"
  std::u16string type;  // "JPG", empty for a type without a row
  std::u16string size;  // "(640x480x24)"
};

PictureStatusTexts MakePictureStatusTexts(const CPicture& picture, float elapsedSeconds);
