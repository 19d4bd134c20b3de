/*
 * Paints a recipe by stacking its layers in order on a square, then fitting that square to the
 * cell. Open has to run before a theme layer is drawn, because it builds the index that Load
 * searches. Load keeps each scaled picture under its name and side, so a repeated request reads no
 * file. RenderArt stops at the first layer that fails.
 */
#include "tools/makepictures/Art.h"

#include <dirent.h>

#include <cstdlib>
#include <vector>

#include "tools/makepictures/Glyphs.h"
#include "tools/makepictures/PngFile.h"

namespace {

// A path that cannot be opened as a folder, such as a plain file, gives an empty list, so the
// nested loops in Open pass over it.
std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  return names;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

bool AllClear(const Image& img, int row) {
  for (int x = 0; x < img.width; ++x)
    if (img.At(x, row).a != 0) return false;
  return true;
}

// Square art drawn for a non-square cell: toolbar cells one row short lose an empty row rather than be scaled.
Image FitCell(const Image& square, int width, int height) {
  if (square.width == width && square.height == height) return square;
  // A 16 x 15 cell starts as 16 x 16 art. The bottom row goes if its alpha is zero throughout,
  // otherwise the top row on the same terms; with ink in both, FitCentred takes over.
  if (square.width == width && square.height == height + 1) {
    if (AllClear(square, square.height - 1)) return Crop(square, 0, 0, width, height);
    if (AllClear(square, 0)) return Crop(square, 0, 1, width, height);
  }
  return FitCentred(square, width, height);
}

}  // namespace

bool IconTheme::Open(const std::string& folder, std::string& error) {
  for (const std::string& sizeDir : ListDir(folder)) {
    int side = std::atoi(sizeDir.c_str());
    // Only exact NxN names count: "48x48" passes, "scalable" gives 0, and "48x48@2" reads as 48
    // but fails the comparison.
    if (side <= 0 || sizeDir != std::to_string(side) + "x" + std::to_string(side)) continue;
    for (const std::string& context : ListDir(folder + "/" + sizeDir))
      for (const std::string& file : ListDir(folder + "/" + sizeDir + "/" + context)) {
        if (file.size() < 5 || file.compare(file.size() - 4, 4, ".png") != 0) continue;
        // The context folder is not part of the key, so if two contexts hold one name at the same
        // size, emplace keeps the first found.
        files_[file.substr(0, file.size() - 4)].emplace(side, folder + "/" + sizeDir + "/" + context + "/" + file);
      }
  }
  if (files_.empty()) {
    error = "no icon theme pictures under " + folder;
    return false;
  }
  return true;
}

bool IconTheme::Load(const std::string& name, int side, Image& out, std::string& error) {
  auto cached = cache_.find({name, side});
  if (cached != cache_.end()) {
    out = cached->second;
    return true;
  }
  auto it = files_.find(name);
  if (it == files_.end() || it->second.empty()) {
    error = "the icon theme has no picture \"" + name + "\"";
    return false;
  }
  // Prefer the exact size, then the smallest larger one (shrinking keeps detail), then the largest.
  auto pick = it->second.lower_bound(side);
  // With sizes 16, 22 and 48, a request for 24 picks 48, and one for 64 reaches the end and steps
  // back to 48. The empty check above keeps that step valid.
  if (pick == it->second.end()) --pick;
  Image src;
  if (!ReadPng(pick->second, src, error)) return false;
  if (src.width != pick->first || src.height != pick->first) src = FitCentred(src, pick->first, pick->first);
  out = Resize(src, side, side);
  cache_[{name, side}] = out;
  return true;
}

bool RenderArt(IconTheme& theme, const std::string& recipe, int width, int height, Image& out, std::string& error) {
  if (recipe.empty()) {
    error = "no picture given";
    return false;
  }
  // Tested before the split, so a "+" in a thumbnail recipe belongs to its name.
  if (recipe.rfind("thumb:", 0) == 0) {
    out = Image(width, height);
    if (DrawThumbnail(recipe.substr(6), out)) return true;
    error = "no thumbnail \"" + recipe + "\"";
    return false;
  }
  if (recipe == "app") {
    // The program's picture: a lockable archive box. At odd sizes it sits centred with a small margin.
    int side = std::min(width, height);
    // A 26 x 26 cell gets 24-pixel art, placed one pixel in from each side.
    int art = side == 26 ? 24 : side;
    Image img;
    if (!RenderArt(theme, "theme:package-x-generic+badge:lock", art, art, img, error)) return false;
    out = Image(width, height);
    BlendOver(out, img, (width - art) / 2, (height - art) / 2);
    return true;
  }
  int side = std::max(width, height);
  Image img(side, side);
  for (const std::string& layer : Split(recipe, '+')) {
    size_t colon = layer.find(':');
    std::string kind = layer.substr(0, colon), name = colon == std::string::npos ? "" : layer.substr(colon + 1);
    if (kind == "theme") {
      Image pic;
      if (!theme.Load(name, side, pic, error)) return false;
      BlendOver(img, pic, 0, 0);
    } else if (kind == "glyph") {
      if (!DrawGlyph(name, img)) {
        error = "no glyph \"" + name + "\"";
        return false;
      }
    } else if (kind == "badge") {
      if (!DrawBadge(name, img)) {
        error = "no badge \"" + name + "\"";
        return false;
      }
    } else {
      error = "unknown picture layer \"" + layer + "\"";
      return false;
    }
  }
  out = FitCell(img, width, height);
  return true;
}
