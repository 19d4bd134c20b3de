#pragma once
// The type box's entries, split from a dialog filter.
#include <string>
#include <string_view>
#include <vector>

struct DepositFilterEntry {
  std::u16string text;     // what the type box shows
  std::u16string pattern;  // ";"-separated wildcard patterns
};

// Pairs of "text|pattern|text|pattern"; a text without its pattern at the end is dropped.
std::vector<DepositFilterEntry> SplitDepositFilter(std::u16string_view filter);

// Whether the list shows an entry under the type pattern: names that match one of the patterns (an empty
// pattern passes everything); read-only deposits are left out when `hideReadOnly` is set.
bool PassesDepositFilter(std::u16string_view name, uint8_t attributes, std::u16string_view pattern,
                         bool hideReadOnly);
