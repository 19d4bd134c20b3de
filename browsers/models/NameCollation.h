#pragma once
// Names in the user's collation order (letter case counts, after the letters themselves), as the top level of
// the folder tree and the lists sort them.
#include <string>
#include <string_view>

// Negative, zero or positive.
int CompareNamesCollated(std::u16string_view a, std::u16string_view b);
// Bytes that compare (as plain bytes) in the order CompareNamesCollated gives; for sorting many names.
std::string CollationKey(std::u16string_view name);
