#include "browsers/models/ListColumnLayout.h"

#include <algorithm>

std::vector<ShownColumn> ShownListColumns(const std::array<int32_t, kListColumnKinds>& enable,
                                          const std::array<int32_t, kListColumnKinds>& format,
                                          const std::array<int32_t, kListColumnKinds>& width) {
  std::vector<ShownColumn> shown;
  for (int i = 0; i < kListColumnKinds; ++i) {
    if (i != 0 && enable[i] == 0) continue;
    // A stored width of nothing or of more than a screen would make the column useless.
    shown.push_back({ListColumn(i), std::clamp(format[i], 0, 2), std::clamp(width[i], 16, 4000)});
  }
  return shown;
}
