#pragma once
// The deposit lists' six logical columns and which of them the settings show, in display order. Sorting and
// column clicks work on logical columns, so a hidden column never shifts what another column sorts by.
#include <array>
#include <cstdint>
#include <vector>

enum class ListColumn : int { kName = 0, kSize = 1, kType = 2, kModified = 3, kCreated = 4, kAttributes = 5 };
inline constexpr int kListColumnKinds = 6;

// String ids of the column titles, by logical column.
inline constexpr std::array<uint32_t, kListColumnKinds> kListColumnTitles = {102, 142, 563, 108, 429, 308};

struct ShownColumn {
  ListColumn column;
  int format;  // 0 left, 1 right, 2 centre
  int width;   // pixels
};

// The shown columns in logical order. The name always comes first, even when the settings hide it: every row
// is named by it.
std::vector<ShownColumn> ShownListColumns(const std::array<int32_t, kListColumnKinds>& enable,
                                          const std::array<int32_t, kListColumnKinds>& format,
                                          const std::array<int32_t, kListColumnKinds>& width);
