// The About box's acknowledgements: one list entry per line of the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits at CR, LF and CR LF (one break). Empty lines between breaks are kept; a text ending with a
// break gives no empty last entry.
std::vector<std::u16string> SplitAcknowledgementLines(std::u16string_view text);
