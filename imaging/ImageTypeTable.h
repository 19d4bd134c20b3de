#pragma once
// The picture types the program knows, in the order the file dialogs list them, and the lookups by name.
#include <cstdint>
#include <string>
#include <string_view>

struct ImageTypeInfo {
  int32_t type;         // PictureFormat id, -1 in the empty first row
  int32_t readable;     // 0/1
  int32_t writable;     // 0/1
  std::u16string_view description;
  std::u16string_view extensions;  // "*.jpg;*.jpeg"
};

inline constexpr size_t kImageTypeCount = 19;
extern const ImageTypeInfo ImageTypeTable[kImageTypeCount];

// The readable flag of the first row whose extension list holds the path's extension as a whole entry, without
// regard to letter case; 0 without an extension or when no row lists it.
int GetImageTypeFromPath(std::u16string_view path);

// A file-dialog filter: for each readable row its description, NUL, its extension list, NUL.
std::u16string BuildImageFileFilter();

// The first extension of the format's row with its dot (".jpg", ".wbmp"); empty when the format has no row.
std::u16string GetImageTypeExtension(int format);

// The format (PictureFormat id) that a path's extension names, compared whole and without regard to letter
// case; 0 when it names none. Only the last path component counts.
int GetPictureFormatFromPath(std::u16string_view path);
