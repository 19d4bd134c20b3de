#pragma once
// The one rule for names that arrive from outside (a descriptor, a drop, a rename, a listing on its way to
// the disk): a single path component that cannot leave the folder it is placed in.
#include <string>
#include <string_view>
#include <vector>

// Not empty, not "." or "..", no "\", "/" or control character, under the name limit, and none of the
// reserved deposit names (compared as the archive compares names).
bool ValidateItemName(std::u16string_view name);
// Why ValidateItemName refuses `name`, in words for a report; null when it passes.
const char* ItemNameProblem(std::u16string_view name);

// One of the reserved deposit names, in any letter case: the engine's own item details, tags and categories.
bool IsReservedItemName(std::u16string_view name);

// A name as a listing may hold it: one that passes ValidateItemName, or a reserved deposit name. A listed entry
// failing this is kept but never taken to the disk.
bool IsListedNameSound(std::u16string_view name);

// Splits a relative name such as "a\b\c.jpg" into its components, each of which must pass ValidateItemName.
// An absolute name, an empty component or any invalid component refuses the whole name.
bool SplitRelativeName(std::u16string_view name, std::vector<std::u16string>& components);

// True when `text` is valid UTF-8 throughout.
bool IsUtf8Text(const std::string& text);
// A name or path (UTF-8 bytes from the disk or the archive) as a report prints it: bytes that are not valid
// UTF-8, and control characters, appear as \xNN.
std::string PrintableName(const std::string& text);
