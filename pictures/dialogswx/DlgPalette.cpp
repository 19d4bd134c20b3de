/*
 * Edits a copy of the picture's palette, at most 256 entries, and hands it back when OK is pressed
 * on a changed one. RunPaletteDialog fills `palette` before the dialog opens; a double-click on a
 * cell or a loaded file then writes into it, sets `modified` and repaints the grid. The file and
 * colour questions go through callbacks that can be replaced, so the handlers do not depend on the
 * real pickers. Pointer positions are shifted from frame to dialog coordinates before the hit
 * test, and painting shifts the cells the other way.
 */
#include "pictures/dialogswx/DlgPalette.h"

#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

bool PromptPaletteFileName(wxWindow* parent, bool open, std::string& path) {
  const long flags = open ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
  wxFileDialog dialog(parent, LoadResString(open ? IDS_PALETTE_OPEN_TITLE : IDS_PALETTE_SAVE_TITLE), wxString(),
                      wxString(), "*.pal|*.pal|*.*|*.*", flags);
  if (dialog.ShowModal() != wxID_OK) return false;
  wxString chosen = dialog.GetPath();
  // With the "*.pal" filter, index 0, "sky" becomes "sky.pal". The test runs on a lower-case copy,
  // so "SKY.PAL" stays as it is, and under "*.*" the name is kept as chosen.
  if (!open && dialog.GetFilterIndex() == 0 && !chosen.Lower().EndsWith(".pal")) chosen += ".pal";
  path = chosen.utf8_string();
  return true;
}

namespace {

bool PickColour(wxWindow* parent, uint32_t& colour) {
  wxColourData data;
  data.SetChooseFull(true);
  // Red sits in the low byte: 0x00FF8000 is red 0x00, green 0x80, blue 0xFF. The packing after the
  // dialog closes must use the same order.
  data.SetColour(wxColour(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)));
  wxColourDialog dialog(parent, &data);
  if (dialog.ShowModal() != wxID_OK) return false;
  const wxColour c = dialog.GetColourData().GetColour();
  colour = uint32_t(c.Red()) | uint32_t(c.Green()) << 8 | uint32_t(c.Blue()) << 16;
  return true;
}

}  // namespace

DlgPalette::DlgPalette(wxWindow* parent) : CResourceDialog(IDD_PALETTE, parent) {
  m_filePrompt = [this](bool open, std::string& path) { return PromptPaletteFileName(this, open, path); };
  m_colourPrompt = [this](uint32_t& colour) { return PickColour(this, colour); };
}

bool DlgPalette::OnInitDialog() {
  CResourceDialog::OnInitDialog();
  if (m_ok.AttachTo(*this, IDOK)) m_ok.SetIcon(IDI_BUTTON_OK);
  if (m_cancel.AttachTo(*this, IDCANCEL)) m_cancel.SetIcon(IDI_BUTTON_CANCEL);
  if (m_load.AttachTo(*this, IDC_PALETTE_LOAD)) m_load.SetIcon(IDI_BUTTON_LOAD_SAVE);
  if (m_save.AttachTo(*this, IDC_PALETTE_SAVE)) m_save.SetIcon(IDI_BUTTON_LOAD_SAVE);
  // Every opening starts with this radio button and the matching loadOption 1. `palette` is not
  // reset here, because the caller has filled it already.
  if (auto* keep = dynamic_cast<wxRadioButton*>(GetDlgItem(IDC_PALETTE_KEEP_INDEXES))) keep->SetValue(true);
  grid = PaletteGrid{};
  loadOption = 1, modified = 0, selected = -1;
  if (auto* alpha = dynamic_cast<wxCheckBox*>(GetDlgItem(IDC_PALETTE_EDIT_ALPHA)))
    alpha->Bind(wxEVT_CHECKBOX, [this, alpha](wxCommandEvent&) {
      // The flag switches both what the cells show and what a double-click edits.
      editAlpha = alpha->GetValue();
      RepaintGrid();
    });
  // The grid lies in the etched frame, which takes its paint and pointer events; its coordinates are the
  // dialog's.
  if (wxWindow* frame = GetDlgItem(IDC_PALETTE_FRAME)) {
    frame->Bind(wxEVT_PAINT, [this, frame](wxPaintEvent&) { PaintGrid(frame); });
    frame->Bind(wxEVT_MOTION, [this, frame](wxMouseEvent& e) {
      // A pointer at (5, 7) in a frame placed at (10, 20) is (15, 27) for the grid.
      const wxPoint p = e.GetPosition() + frame->GetPosition();
      OnMouseMove(p.x, p.y);
    });
    frame->Bind(wxEVT_LEFT_DCLICK, [this, frame](wxMouseEvent& e) {
      const wxPoint p = e.GetPosition() + frame->GetPosition();
      OnLButtonDblClk(p.x, p.y);
      e.Skip();
    });
  }
  return true;
}

void DlgPalette::PaintGrid(wxWindow* frame) {
  // A paint handler has to create its wxPaintDC even when there is no cell to draw, or the window
  // stays marked as needing paint.
  wxPaintDC dc(frame);
  const wxPoint origin = frame->GetPosition();
  for (int i = 0; i < int(palette.size()); ++i) {
    const RgbQuad& e = palette[size_t(i)];
    const PaletteGrid::Rect r = grid.CellRect(i);
    // Alpha shows as a grey level: 128 is painted as (128, 128, 128).
    const wxColour fill = editAlpha ? wxColour(e.alpha, e.alpha, e.alpha) : wxColour(e.red, e.green, e.blue);
    const bool heavy = i == selected;
    dc.SetPen(wxPen(wxSystemSettings::GetColour(heavy ? wxSYS_COLOUR_3DDKSHADOW : wxSYS_COLOUR_BTNSHADOW), heavy ? 2 : 1));
    dc.SetBrush(wxBrush(fill));
    // The cell is in dialog coordinates and the drawing in frame coordinates, so a cell at 15 in a
    // frame at 10 is drawn at 5.
    dc.DrawRectangle(r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top);
  }
}

void DlgPalette::RepaintGrid() {
  if (wxWindow* frame = GetDlgItem(IDC_PALETTE_FRAME)) frame->Refresh(false);
}

wxString DlgPalette::ReadoutText() const { return GetDlgItemText(IDC_PALETTE_ENTRY); }

void DlgPalette::OnMouseMove(int x, int y) {
  const int index = grid.HitTest(x, y, int(palette.size()));
  // Off the cells the readout keeps the last entry it showed.
  if (index < 0) return;
  if (wxWindow* readout = GetDlgItem(IDC_PALETTE_ENTRY)) {
    // SetLabelText takes an ampersand literally, where SetLabel would make it a mnemonic.
    if (auto* label = dynamic_cast<wxStaticText*>(readout)) label->SetLabelText(PaletteReadout(index, palette[size_t(index)]));
    readout->Refresh();
  }
}

void DlgPalette::OnLButtonDblClk(int x, int y) {
  const int index = grid.HitTest(x, y, int(palette.size()));
  if (index < 0) return;
  RgbQuad& entry = palette[size_t(index)];
  uint32_t colour = PaletteEntryColor(entry, editAlpha != 0);
  // Cancelling leaves the entry, `modified` and `selected` as they were. After a pick the palette
  // counts as modified even if the same colour was chosen.
  if (!m_colourPrompt(colour)) return;
  ApplyPickedColor(entry, editAlpha != 0, colour);
  modified = 1;
  selected = index;
  RepaintGrid();
}

void DlgPalette::OnLoad() {
  std::string path;
  if (!m_filePrompt(true, path)) return;
  const PaletteReadResult result = ReadPaletteFile(path, palette);
  if (!result.error.empty()) {
    m_message(IDS_PALETTE_READ_FAILED, {MessageArg(FromWx(wxString::FromUTF8(result.error)))}, this);
    return;
  }
  // This message alone does not mean failure: `loaded` decides whether the palette counts as
  // changed.
  if (result.messageId != 0) m_message(result.messageId, {}, this);
  if (!result.loaded) return;
  modified = 1;
  RepaintGrid();
}

void DlgPalette::OnSave() {
  std::string path, error;
  if (!m_filePrompt(false, path)) return;
  // Saving leaves `modified` alone, so OK after a mere save still reports no change.
  if (!WritePaletteFile(path, palette, error))
    m_message(IDS_PALETTE_SAVE_FAILED, {MessageArg(FromWx(wxString::FromUTF8(error)))}, this);
}

void DlgPalette::OnCommand(int controlId) {
  if (controlId == IDC_PALETTE_LOAD) OnLoad();
  else if (controlId == IDC_PALETTE_SAVE) OnSave();
  else CResourceDialog::OnCommand(controlId);
}

void DlgPalette::OnOK() {
  // The position in this list gives the option number: keep indexes 1, nearest 2, dither 3. With
  // no button set, loadOption keeps its value.
  const int options[] = {IDC_PALETTE_KEEP_INDEXES, IDC_PALETTE_NEAREST, IDC_PALETTE_DITHER};
  for (int i = 0; i < 3; ++i)
    if (auto* radio = dynamic_cast<wxRadioButton*>(GetDlgItem(options[i])); radio && radio->GetValue()) loadOption = i + 1;
  CResourceDialog::OnOK();
}

bool RunPaletteDialog(const CPicture& picture, wxWindow* parent, PaletteDialogResult& result) {
  DlgPalette dialog(parent);
  dialog.palette = picture.Palette();
  if (dialog.palette.size() > 256) dialog.palette.resize(256);
  // OK on an unchanged palette ends like Cancel and leaves `result` untouched, so choosing another
  // load option alone has no effect.
  if (dialog.DoModal() != IDOK || dialog.modified == 0) return false;
  result.palette = std::move(dialog.palette);
  result.loadOption = dialog.loadOption;
  return true;
}
