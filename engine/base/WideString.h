#pragma once
// engine/base/: what every other layer uses: wide strings and the archive's name order, paths as a
// user or the disk gives them, the per-thread last error and archive times. It includes nothing of the engine.

// Helpers over archive names and paths (UTF-16 code units, as stored in the archive).
// Archive paths use "\" as separator; disk paths may use "\" or "/", and the cutting helpers accept both.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Removes trailing characters that occur in `set`, but never the first character of a non-empty string.
void TrimRight(std::u16string& text, const char16_t* set);

// Copy without trailing "\" and "/"; a text of separators only keeps its first character.
std::u16string StripTrailingSeparators(std::u16string_view text);

// One UTF-16 unit lower-cased with a fixed, locale-independent mapping (surrogates map to themselves).
char16_t LowerUnit(char16_t unit);

// Copy with every unit lower-cased by LowerUnit; the length never changes.
std::u16string ToLower(std::u16string_view text);

// The archive's name order: units lower-cased one by one and compared as unsigned numbers, the shorter text first
// when one is a prefix of the other. Gives -1, 0 or 1, the same on every machine and in every locale.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
int CompareNoCaseZ(std::u16string_view a, const char16_t* text);

// Ordering for name-keyed containers (folder children, item details, tags, categories).
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const { return CompareNoCase(a, b) < 0; }
};

// Value of a position that points at no further segment.
inline constexpr size_t kNoPosition = static_cast<size_t>(-1);

// The next segment of a path at or after `position`; `position` moves to the start of the following segment or
// becomes kNoPosition when none follows. No segment left gives "" and kNoPosition.
std::u16string PathSegment(std::u16string_view text, size_t& position);

// From the last "." to the end (dot included), "" when there is none. The whole text is searched.
std::u16string FileExtension(std::u16string_view text);

// The part after the last "\" or "/", the whole text when it has neither.
std::u16string FileNamePart(std::u16string_view text);

// The part up to and including the last "\" or "/", "" when it has neither.
std::u16string DirectoryPart(std::u16string_view text);

// Copy ending in exactly one "\" (trailing "\" and "/" replaced).
std::u16string WithTrailingSeparator(std::u16string_view text);

// "512 B" up to 1023 bytes, else e.g. "1.50 KB (1,536 Bytes)" with `decimals` digits after the point.
std::u16string FormatByteSize(uint64_t bytes, uint32_t decimals);

// Decimal digits grouped in threes by ",".
std::u16string GroupThousands(uint64_t count);

// Conversions between archive names and UTF-8 (disk paths, keys). Unpaired surrogates become U+FFFD and
// malformed UTF-8 sequences become U+FFFD, so every input converts.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
