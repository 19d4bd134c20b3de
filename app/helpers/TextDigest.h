#pragma once
#include <string>
#include <string_view>

// MD5 of the text's UTF-8 form as 32 lower-case hexadecimal characters (the clipboard selection id).
std::u16string Md5HexOfText(std::u16string_view text);
