#pragma once
// The one rule for names that arrive from outside (a descriptor, a drop, a rename, a listing on its way to
// the disk): a single path component that cannot leave the folder it is placed in.
#include <string>
#include <string_view>
#include <vector>

// Not empty, not "." or "..", no "\", "/" or control character, under the name limit, and none of the
// reserved deposit names (compared as the archive compares names).
bool ValidateItemName(std::u16string_view name);

// Splits a relative name such as "a\b\c.jpg" into its components, each of which must pass ValidateItemName.
// An absolute name, an empty component or any invalid component refuses the whole name.
bool SplitRelativeName(std::u16string_view name, std::vector<std::u16string>& components);
