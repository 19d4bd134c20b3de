#pragma once
#include <string>
#include <string_view>

// Key bytes of a typed password: Unicode normalisation form KC, then UTF-8. Empty for an empty password or
// when the text cannot be normalised.
std::string NormalizePassword(std::u16string_view password);
