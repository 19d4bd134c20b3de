#pragma once
#include <string_view>

// True for an address the program may hand to the web browser: "https://" (any case) and a host, with no
// blank or control character anywhere. Other schemes ("http:", "file:", "javascript:", ...) are refused.
bool IsBrowsableAddress(std::u16string_view url);
