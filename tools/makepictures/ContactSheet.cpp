/*
 * Reads the catalogued bitmaps, icons and cursors back from disk, decodes them and lays them out
 * on one wide sheet that is saved as a PNG. WriteContactSheet walks the three tables in turn and
 * hands pictures to Sheet, which fills rows from left to right and grows downwards on demand.
 * Reading stops at the first file that can't be read or decoded, and then no sheet is written.
 */
#include "tools/makepictures/ContactSheet.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tools/makepictures/Catalogue.h"
#include "tools/makepictures/PictureFiles.h"
#include "tools/makepictures/PngFile.h"

namespace {

constexpr int kSheetWidth = 1500;
constexpr int kGap = 10;

// 3 x 5 pixel digits and a few letters for the labels.
const char* GlyphRows(char ch) {
  switch (ch) {
    case '0': return "111101101101111";
    case '1': return "010110010010111";
    case '2': return "111001111100111";
    case '3': return "111001111001111";
    case '4': return "101101111001001";
    case '5': return "111100111001111";
    case '6': return "111100111101111";
    case '7': return "111001001001001";
    case '8': return "111101111101111";
    case '9': return "111101111001111";
    case 'x': return "000101010101000";
    case 'b': return "100100111101111";
    case 'i': return "010000010010010";
    case 'c': return "000111100100111";
    case 't': return "010111010010011";
    // Blank, but still 15 characters long, because Text indexes rows[0] to rows[14] whatever the
    // character.
    default: return "000000000000000";
  }
}

struct Sheet {
  Image img{kSheetWidth, 1};
  int x = kGap, y = kGap, rowHeight = 0;

  // Growing replaces img with a taller white copy, so a reference taken from At must not be kept
  // across this call.
  void EnsureHeight(int h) {
    if (h <= img.height) return;
    Image bigger(img.width, h, {255, 255, 255, 255});
    BlendOver(bigger, img, 0, 0);
    img = std::move(bigger);
  }
  // A character takes 3 columns of ink and 1 of space, so at scale 2 the third one starts at px +
  // 16. Characters that would cross the right edge are left out.
  void Text(const std::string& s, int px, int py, int scale) {
    EnsureHeight(py + 5 * scale + 1);
    for (size_t i = 0; i < s.size(); ++i) {
      const char* rows = GlyphRows(s[i]);
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
          if (rows[r * 3 + c] == '1' && px + (static_cast<int>(i) * 4 + 3) * scale < img.width)
            for (int dy = 0; dy < scale; ++dy)
              for (int dx = 0; dx < scale; ++dx) img.At(px + static_cast<int>(i) * 4 * scale + c * scale + dx, py + r * scale + dy) = {0, 0, 0, 255};
    }
  }
  // Places a picture (enlarged when small) over a checkerboard, so transparency shows, with its label above.
  void Place(const Image& pic, const std::string& label, int hotX = -1, int hotY = -1) {
    // A strip 320 wide and 16 high is doubled to 640; one 800 wide would need 1600, more than the
    // 1480 available, and stays at 1.
    int scale = pic.height <= 48 && pic.width * 2 <= kSheetWidth - 2 * kGap ? 2 : 1;
    int w = pic.width * scale, h = pic.height * scale;
    // 4 columns at label scale 2. A label of six characters needs 48 pixels, so it, not a doubled
    // 16-pixel icon (32), sets the cell width.
    int labelWidth = static_cast<int>(label.size()) * 8;
    int cellW = std::max(w, labelWidth);
    if (x + cellW > kSheetWidth - kGap) NewRow();
    int top = y + 12;
    EnsureHeight(top + h + kGap);
    Text(label, x, y, 2);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        bool dark = ((i / 4) + (j / 4)) % 2;
        img.At(x + i, top + j) = dark ? Rgba{204, 204, 204, 255} : Rgba{250, 250, 250, 255};
      }
    Image big(w, h);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) big.At(i, j) = pic.At(i / scale, j / scale);
    BlendOver(img, big, x, top);
    // Painted after the blend, or the picture would cover the mark.
    if (hotX >= 0) img.At(x + hotX * scale, top + hotY * scale) = {255, 0, 0, 255};
    x += cellW + kGap;
    rowHeight = std::max(rowHeight, h + 12);
  }
  void NewRow() {
    // An empty row is not closed, so calls in succession add no blank band.
    if (x == kGap) return;
    y += rowHeight + kGap;
    x = kGap;
    rowHeight = 0;
  }
};

// Success guarantees at least one image, which lets the cursor loop take images[0] unchecked.
bool ReadGroupFile(const std::string& path, std::vector<Image>& images, std::vector<int>& bits, std::string& error) {
  Bytes file;
  if (!ReadFile(path, file, error)) return false;
  if (DecodeIcoOrCur(file, images, bits) && !images.empty()) return true;
  error = "unreadable " + path;
  return false;
}

}  // namespace

bool WriteContactSheet(const std::string& outDir, const std::string& sheetPath, std::string& error) {
  Sheet sheet;
  std::vector<const BitmapSpec*> order;
  for (const BitmapSpec& b : Bitmaps()) order.push_back(&b);
  // Strips and small pictures first, the large thumbnails after them.
  std::stable_partition(order.begin(), order.end(), [](const BitmapSpec* b) { return b->height < 64; });
  for (const BitmapSpec* b : order) {
    Bytes file;
    Image img;
    int bits = 0;
    std::string path = outDir + "/bitmap-" + std::to_string(b->id) + ".bmp";
    if (!ReadFile(path, file, error)) return false;
    if (!DecodeBmp(file, b->backdrop, img, bits)) {
      error = "unreadable " + path;
      return false;
    }
    sheet.Place(img, std::to_string(b->id) + "b" + std::to_string(bits));
  }
  sheet.NewRow();
  for (const IconSpec& ic : Icons()) {
    std::vector<Image> images;
    std::vector<int> bits;
    if (!ReadGroupFile(outDir + "/icon-" + std::to_string(ic.id) + ".ico", images, bits, error)) return false;
    // Only the first image of an icon carries the number; the rest show just their bit depth.
    for (size_t i = 0; i < images.size(); ++i)
      sheet.Place(images[i], (i == 0 ? std::to_string(ic.id) + "i" : std::string()) + std::to_string(bits[i]));
  }
  sheet.NewRow();
  for (const CursorSpec& cu : Cursors()) {
    std::vector<Image> images;
    std::vector<int> bits;
    if (!ReadGroupFile(outDir + "/cursor-" + std::to_string(cu.id) + ".cur", images, bits, error)) return false;
    sheet.Place(images[0], std::to_string(cu.id) + "c", cu.hotX, cu.hotY);
  }
  sheet.NewRow();
  sheet.EnsureHeight(sheet.y + kGap);
  return WritePng(sheetPath, sheet.img, error);
}
