// Turns an art recipe into an RGBA picture of a given size.
//
// A recipe is a list of layers joined by "+": "theme:NAME" (a picture of the icon theme, the nearest size
// scaled), "glyph:NAME" (a drawn picture), "badge:NAME" (a small sign in the bottom-right corner),
// "thumb:NAME" (a 320 x 240 kind picture) or "app" (the program's own picture).
#pragma once

#include <map>
#include <string>

#include "tools/makepictures/Image.h"

class IconTheme {
 public:
  // Indexes the theme's PNG files by name and size; false when the folder holds none.
  bool Open(const std::string& folder, std::string& error);
  // The picture of that name at side x side pixels, from the closest size the theme has.
  bool Load(const std::string& name, int side, Image& out, std::string& error);

 private:
  std::map<std::string, std::map<int, std::string>> files_;  // name -> size -> path
  std::map<std::pair<std::string, int>, Image> cache_;
};

bool RenderArt(IconTheme& theme, const std::string& recipe, int width, int height, Image& out, std::string& error);
