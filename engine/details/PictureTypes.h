#pragma once
// Which files the engine treats as pictures: the picture type (PictureFormat id) of a name's extension.
#include <string_view>

// The type for a file name or path by its extension, compared whole and without regard to letter case;
// 0 when the extension names no picture type.
int ImageTypeFromExtension(std::u16string_view name);
