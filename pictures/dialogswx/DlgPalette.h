#pragma once
// The Palette dialog on its template: the picture's palette as a grid of cells in the etched frame, the
// readout of the entry under the pointer, a double-click that edits a colour (or its alpha) with the colour
// dialog, *.pal files loaded and saved, and the load option for a changed palette.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/PaletteFile.h"
#include "pictures/dialogswx/CxTargetButton.h"
#include "pictures/dialogswx/FieldValidator.h"
#include "platform/wx/ResourceDialog.h"

// Asks for a palette file name ("*.pal"); false when the user cancelled.
using PaletteFilePrompt = std::function<bool(bool open, std::string& path)>;
bool PromptPaletteFileName(wxWindow* parent, bool open, std::string& path);
// Picks a colour (red in the low byte) starting from `colour`; false when cancelled.
using ColourPrompt = std::function<bool(uint32_t& colour)>;

class DlgPalette : public CResourceDialog {
 public:
  explicit DlgPalette(wxWindow* parent = nullptr);

  int selected = -1;
  int loadOption = 1;
  int modified = 0;
  PaletteGrid grid;
  std::vector<RgbQuad> palette;  // the entries in use; the count never changes
  int editAlpha = 0;

  void SetMessage(DialogMessage message) { m_message = std::move(message); }
  void SetFilePrompt(PaletteFilePrompt prompt) { m_filePrompt = std::move(prompt); }
  void SetColourPrompt(ColourPrompt prompt) { m_colourPrompt = std::move(prompt); }

  // Dialog client coordinates, as the grid has them.
  void OnMouseMove(int x, int y);
  void OnLButtonDblClk(int x, int y);
  void OnLoad();
  void OnSave();
  wxString ReadoutText() const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int controlId) override;

 private:
  void PaintGrid(wxWindow* frame);
  void RepaintGrid();

  DialogMessage m_message = ShowDialogMessage;
  PaletteFilePrompt m_filePrompt;
  ColourPrompt m_colourPrompt;
  CxTargetButton m_ok, m_cancel, m_load, m_save;
};

// The palette command's dialog over a copy of the picture's palette: true when OK was pressed on a changed
// palette; the caller then applies `palette` with `loadOption` as one undoable step.
struct PaletteDialogResult {
  std::vector<RgbQuad> palette;
  int loadOption = 1;
};
bool RunPaletteDialog(const CPicture& picture, wxWindow* parent, PaletteDialogResult& result);
