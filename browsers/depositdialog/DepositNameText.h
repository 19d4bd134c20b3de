#pragma once
// The name box's text: names typed or put there by a click, quoted when there are several.
#include <string>
#include <string_view>
#include <vector>

// The names of the box: the text split at double quotes, each part without its leading and trailing blanks,
// empty parts dropped. Blanks inside a name belong to it, so one unquoted name may hold blanks.
std::vector<std::u16string> ParseDepositNames(std::u16string_view text);

// `name` with "." and the first three characters of `defaultExtension` appended when its last element has no
// "."; unchanged without a default extension or when the name ends in a separator.
std::u16string WithDefaultExtension(std::u16string_view name, std::u16string_view defaultExtension);

// The box's text for names chosen in the list: one name as it is, several each in double quotes, separated by
// a blank.
std::u16string JoinDepositNames(const std::vector<std::u16string>& names);
