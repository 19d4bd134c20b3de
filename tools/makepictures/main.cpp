// makepictures: draws every bitmap, icon, cursor and toolbar layout of the language libraries at build time.
//
//   makepictures --theme /usr/share/icons/Tango --out DIR [--contact-sheet FILE]
//
// Writes DIR/bitmap-N.bmp, DIR/icon-N.ico, DIR/cursor-N.cur and DIR/toolbar-N.bin, named by resource number.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/makepictures/Art.h"
#include "tools/makepictures/Catalogue.h"
#include "tools/makepictures/ContactSheet.h"
#include "tools/makepictures/Glyphs.h"
#include "tools/makepictures/PictureFiles.h"

namespace {

// Lays the cells out left to right, each as tall as the whole bitmap, with x as the running left
// edge. The error text is set here only for a width mismatch; a failed recipe passes on what
// RenderArt reports.
bool MakeBitmap(IconTheme& theme, const BitmapSpec& bitmap, Image& out, std::string& error) {
  out = Image(bitmap.width, bitmap.height);
  int x = 0;
  for (const std::string& recipe : bitmap.cells) {
    Image cell;
    if (!RenderArt(theme, recipe, bitmap.cellWidth, bitmap.height, cell, error)) return false;
    BlendOver(out, cell, x, 0);
    x += bitmap.cellWidth;
  }
  // The cells must fill the strip exactly. With 16-pixel cells and a width of 48, three cells end
  // at x = 48 and pass, while two end at 32 and are refused.
  if (x != bitmap.width) {
    error = "bitmap " + std::to_string(bitmap.id) + " has cells for " + std::to_string(x) + " of its " +
            std::to_string(bitmap.width) + " pixels";
    return false;
  }
  return true;
}

// Opens the theme once and shares it between the bitmaps and icons. The first failure ends the
// run, and files written before it stay in outDir.
bool MakeAll(const std::string& themeDir, const std::string& outDir, std::string& error) {
  IconTheme theme;
  if (!theme.Open(themeDir, error)) return false;
  for (const BitmapSpec& bitmap : Bitmaps()) {
    Image art;
    if (!MakeBitmap(theme, bitmap, art, error)) return false;
    if (!WriteFile(outDir + "/bitmap-" + std::to_string(bitmap.id) + ".bmp", EncodeBmp(art, bitmap.bits, bitmap.backdrop), error))
      return false;
  }
  for (const IconSpec& icon : Icons()) {
    std::vector<IconFrame> frames;
    // The recipe is rendered afresh at each listed size, not scaled from one master picture, and
    // the frames keep the catalogue's order.
    for (const IconImage& image : icon.images) {
      IconFrame frame;
      frame.bits = image.bits;
      if (!RenderArt(theme, icon.art, image.size, image.size, frame.art, error)) return false;
      frames.push_back(std::move(frame));
    }
    if (!WriteFile(outDir + "/icon-" + std::to_string(icon.id) + ".ico", EncodeIco(frames), error)) return false;
  }
  for (const CursorSpec& cursor : Cursors()) {
    Image art(32, 32);
    // Adding 0.5 turns the hot spot's pixel index into the centre of that pixel, so hotX 7 becomes
    // 7.5. EncodeCur below gets the whole numbers.
    if (!DrawCursor(cursor.glyph, art, cursor.hotX + 0.5f, cursor.hotY + 0.5f)) {
      error = "no cursor picture \"" + cursor.glyph + "\"";
      return false;
    }
    if (!WriteFile(outDir + "/cursor-" + std::to_string(cursor.id) + ".cur", EncodeCur(art, cursor.hotX, cursor.hotY), error))
      return false;
  }
  for (const ToolbarSpec& toolbar : Toolbars())
    if (!WriteFile(outDir + "/toolbar-" + std::to_string(toolbar.id) + ".bin", EncodeToolbar(toolbar), error)) return false;
  return true;
}

// The resource script lines and header lines for the catalogue, so the committed script and header can be
// checked against (or regenerated from) the one table.
void PrintScript() {
  std::printf("// Pictures of the language library, drawn at build time; file names are found through the include path.\n\n");
  std::printf("// Toolbar layouts\n");
  for (const ToolbarSpec& t : Toolbars()) std::printf("%s 241 \"toolbar-%d.bin\"\n", t.symbol.c_str(), t.id);
  std::printf("\n// Bitmaps\n");
  for (const BitmapSpec& b : Bitmaps()) std::printf("%s BITMAP \"bitmap-%d.bmp\"\n", b.symbol.c_str(), b.id);
  std::printf("\n// Icons\n");
  for (const IconSpec& i : Icons()) std::printf("%s ICON \"icon-%d.ico\"\n", i.symbol.c_str(), i.id);
  std::printf("\n// Cursors\n");
  for (const CursorSpec& c : Cursors()) std::printf("%s CURSOR \"cursor-%d.cur\"\n", c.symbol.c_str(), c.id);
}

// Prints one define per symbol, with names padded to 40 columns so the numbers line up.
void PrintHeader() {
  auto line = [](const std::string& symbol, int id) {
    // The main frame's and the picture document's numbers are defined with the menus.
    if (symbol != "IDR_MAINFRAME" && symbol != "IDR_DOCUMENT_TYPE") std::printf("#define %-40s %d\n", symbol.c_str(), id);
  };
  for (const ToolbarSpec& t : Toolbars()) line(t.symbol, t.id);
  for (const BitmapSpec& b : Bitmaps())
    if (b.symbol.rfind("IDR_", 0) != 0) line(b.symbol, b.id);
  for (const IconSpec& i : Icons()) line(i.symbol, i.id);
  for (const CursorSpec& c : Cursors()) line(c.symbol, c.id);
}

}  // namespace

int main(int argc, char** argv) {
  std::string themeDir = "/usr/share/icons/Tango", outDir, sheet;
  // An option that takes a value is matched only when another argument follows, so a trailing
  // "--out" falls through to the usage message. The print options act as soon as they are met,
  // need no --out and leave later arguments unread.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 < argc && arg == "--theme") {
      themeDir = argv[++i];
    } else if (i + 1 < argc && arg == "--out") {
      outDir = argv[++i];
    } else if (arg == "--print-script") {
      PrintScript();
      return 0;
    } else if (arg == "--print-header") {
      PrintHeader();
      return 0;
    } else if (i + 1 < argc && arg == "--contact-sheet") {
      sheet = argv[++i];
    } else {
      std::fprintf(stderr, "usage: makepictures [--theme DIR] --out DIR [--contact-sheet FILE]\n");
      return 2;
    }
  }
  if (outDir.empty()) {
    std::fprintf(stderr, "makepictures: --out is required\n");
    return 2;
  }
  // An existing directory is fine, so builds can be repeated into the same place. Only the last
  // path component is created; the parent must already exist.
  if (::mkdir(outDir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "makepictures: cannot create %s: %s\n", outDir.c_str(), std::strerror(errno));
    return 1;
  }
  std::string error;
  // The order matters: the contact sheet is given outDir, so it runs only after MakeAll has filled
  // it, and it is skipped when no sheet path was given. Failures here exit with 1, bad command
  // lines with 2.
  if (!MakeAll(themeDir, outDir, error) || (!sheet.empty() && !WriteContactSheet(outDir, sheet, error))) {
    std::fprintf(stderr, "makepictures: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
