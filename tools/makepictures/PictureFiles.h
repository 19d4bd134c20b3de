// The Windows picture file formats the resource compiler takes: BMP, ICO and CUR, and the raw toolbar layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/makepictures/Catalogue.h"
#include "tools/makepictures/Image.h"

using Bytes = std::vector<uint8_t>;

// An uncompressed bitmap file of 4, 8, 24 or 32 bits per pixel, bottom-up, from RGBA art.
Bytes EncodeBmp(const Image& art, int bits, Backdrop backdrop);

struct IconFrame {
  Image art;  // size x size RGBA
  int bits;   // 4, 8 or 32
};
Bytes EncodeIco(const std::vector<IconFrame>& frames);
// A monochrome cursor: opaque dark pixels black, opaque light pixels white, the rest transparent.
Bytes EncodeCur(const Image& art, int hotX, int hotY);
// The class library's toolbar layout: version 1, button width, height, count, then the command numbers.
Bytes EncodeToolbar(const ToolbarSpec& toolbar);

bool WriteFile(const std::string& path, const Bytes& data, std::string& error);
bool ReadFile(const std::string& path, Bytes& data, std::string& error);

// Readers for the contact sheet: they show a file the way the program will, transparency included.
// The input is treated as untrusted; false on anything malformed.
bool DecodeBmp(const Bytes& file, Backdrop backdrop, Image& out, int& bits);
bool DecodeIcoOrCur(const Bytes& file, std::vector<Image>& images, std::vector<int>& bits);
