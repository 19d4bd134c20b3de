#pragma once
// Size texts such as "4 GB" (the new-archive size setting and the archive space dialog).
#include <cstdint>
#include <string_view>

// A number of digits with at most one "." and an optional unit (B, K/KB, M/MB, G/GB, T/TB in powers of 1024,
// any case), blanks around either. "" gives 0. False, `bytes` untouched, for any other unit, a text without a
// number, and a size that does not fit 64 bits. The fraction of a byte is cut.
bool ParseSizeText(std::u16string_view text, uint64_t& bytes);
