#pragma once
// Controls the find dialogs share: the four match options and the date period with its check box.
#include "pictures/find/FindQuery.h"
#include "platform/wx/DataExchange.h"

class CResourceDialog;

// The check boxes 1088, 1081, 1082 and 1135, as the dialogs keep them (0/1).
struct FindOptionFlags {
  int useRegex = 0;
  int caseSensitive = 0;
  int wholeWord = 0;
  int dosWildcard = 0;

  void Exchange(CDataExchange& dx);
  MatchOptions Options() const;
};

// The period: check box 1134 and the date pickers 1090 (from) and 1092 (to).
struct FindPeriodControls {
  int usePeriod = 0;

  // Both pickers at 1 January 1970, disabled until the box is checked; the box's clicks then switch them.
  void Init(CResourceDialog& dialog);
  void Exchange(CDataExchange& dx) { DDX_Check(dx, 1134, usePeriod); }
  // The box was clicked: the pickers follow it.
  void OnUseDatePeriod(CResourceDialog& dialog);
  // The whole local days between the pickers' dates; unused when the box is clear.
  FindPeriod Read(const CResourceDialog& dialog) const;
};
