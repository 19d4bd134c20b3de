#pragma once
// Large writes into the page cache go in pieces: on the machines measured, single writes of a megabyte or more
// took about twice as long as the same bytes in pieces of 128 KiB.
#include <cstdint>

inline constexpr uint64_t kPageCacheWritePiece = 128 << 10;
