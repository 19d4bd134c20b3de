#pragma once
// Palette files (".pal"): read in the JASC-PAL text form and the RIFF "PAL data" form, written in the RIFF
// form. Entries are RgbQuad; the RIFF flags byte carries the alpha both ways, JASC leaves alpha alone.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Picture.h"

struct PaletteReadResult {
  bool loaded = false;
  // String id of the message to show: IDS_TOO_MUCH_COLORS or IDS_UNKNOWN_CONTENTS when nothing was loaded,
  // IDS_COLOR_COUNT_MISMATCH as a warning beside a load; 0 for none.
  uint32_t messageId = 0;
  // Why the file could not be read (open or read error); empty otherwise.
  std::string error;
};

// Loads into `palette` (whose size is the picture's entry count and never changes): a file with more entries
// fills only the palette, one with fewer changes only its own entries. On failure the palette is unchanged.
PaletteReadResult ParsePaletteFile(const std::vector<uint8_t>& data, std::vector<RgbQuad>& palette);
PaletteReadResult ReadPaletteFile(const std::string& path, std::vector<RgbQuad>& palette);

// The RIFF form of at most 256 entries.
std::vector<uint8_t> BuildRiffPalette(const std::vector<RgbQuad>& palette);
// False with the reason in `error` when the file cannot be created or written completely.
bool WritePaletteFile(const std::string& path, const std::vector<RgbQuad>& palette, std::string& error);

// The palette dialog's grid of cells: entry i lies in column i % columns, row i / columns.
struct PaletteGrid {
  int gap = 1;
  int cellHeight = 11;
  int cellWidth = 11;
  int top = 14;
  int left = 14;
  int columns = 16;

  struct Rect {
    int left, top, right, bottom;  // right and bottom exclusive
  };
  Rect CellRect(int index) const;
  // The entry under a client point (the gap pixels belong to the cell before them), -1 for none.
  int HitTest(int x, int y, int entryCount) const;
};
