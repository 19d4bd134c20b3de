// Reading the icon theme's PNG files and writing the contact sheet.
#pragma once

#include <string>

#include "tools/makepictures/Image.h"

// Any PNG colour type and depth becomes 8-bit RGBA; false (and an empty image) when the file is unreadable.
bool ReadPng(const std::string& path, Image& out, std::string& error);
bool WritePng(const std::string& path, const Image& img, std::string& error);
