// Every picture the language libraries carry: numbers, symbols, sizes, depths and what each picture shows.
#pragma once

#include <string>
#include <vector>

// How the transparent parts of a bitmap are written.
enum class Backdrop {
  kMaskColour,  // toolbar strips and button images: the class library's mask colour, RGB(192, 192, 192)
  kMagenta,     // tree image lists: RGB(255, 0, 255)
  kAlpha,       // 32-bit pictures: straight alpha
  kWhite,       // opaque small pictures shown in lists
  kCanvas,      // opaque thumbnails on the list's canvas colour, RGB(240, 240, 240)
};

struct BitmapSpec {
  int id;
  std::string symbol;
  int width, height, bits;
  Backdrop backdrop;
  int cellWidth;                   // images sit side by side, each cellWidth x height
  std::vector<std::string> cells;  // one art recipe per image (see Art.h)
};

struct IconImage {
  int size, bits;
};

struct IconSpec {
  int id;
  std::string symbol;
  std::string art;
  std::vector<IconImage> images;
};

struct CursorSpec {
  int id;
  std::string symbol;
  std::string glyph;
  int hotX, hotY;
};

struct ToolbarSpec {
  int id;
  std::string symbol;
  int buttonWidth, buttonHeight;
  std::vector<int> buttons;  // command numbers, 0 for a separator
};

const std::vector<ToolbarSpec>& Toolbars();
const std::vector<BitmapSpec>& Bitmaps();
const std::vector<IconSpec>& Icons();
const std::vector<CursorSpec>& Cursors();

// The art recipe that shows a command on toolbars and ribbon strips; empty when the table has none.
std::string CommandArt(int command);

inline constexpr int kMaskGrey = 192;
