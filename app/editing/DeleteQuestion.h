#pragma once
// The question before a delete names what goes: the item's name when it is one, the count when there are more.
#include <string>
#include <vector>

class IUserPrompt;

// True when the user answers Yes; false for No and for an empty list (nothing is asked then).
bool ConfirmDeleteOf(IUserPrompt& prompt, const std::vector<std::u16string>& names);
