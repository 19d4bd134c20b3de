#pragma once
// Names in the user's collation order (letter case counts, after the letters themselves), as the top level of
// the folder tree and the lists sort them.
#include <string>
#include <string_view>

class AsciiCollation;
struct UCollator;

// Negative, zero or positive.
int CompareNamesCollated(std::u16string_view a, std::u16string_view b);
// Appends bytes that compare (as plain bytes) in the order CompareNamesCollated gives, up to names the
// collation calls equal: those compare by their units after the key. For sorting many names.
void AppendCollationKey(std::u16string_view name, std::string& out);
// The same by that collator.
void AppendCollationKey(const UCollator* collator, std::u16string_view name, std::string& out);
// Shorter keys in the same order, for a batch of names that are all plain ASCII (see AsciiCollation.h); null
// when the collation of this locale cannot make them.
const AsciiCollation* AsciiCollationKeys();
