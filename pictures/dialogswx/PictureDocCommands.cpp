/*
 * Translates between the command table and one CPelioDoc: the document's state is gathered into
 * plain structs for the enable and view rules, and what they decide goes back through the
 * document's setters. Commands that need no worker are carried out here or passed to the document,
 * and the views learn of changes made here through a hint. The picture pointer is fetched anew for
 * each command, because undo, crop and finished operations replace the picture object.
 */
#include "pictures/dialogswx/PictureDocCommands.h"

#include <wx/utils.h>

#include "imaging/DecreaseBpp.h"
#include "imaging/ImageTypeTable.h"
#include "pictures/dialogswx/DlgPalette.h"
#include "pictures/dialogswx/ImageOperationDialogs.h"
#include "pictures/document/PelioDoc.h"
#include "resources/resource.h"

CPictureDocCommands::CPictureDocCommands(CPelioDoc& doc, wxWindow* parent, std::function<void(uint32_t)> notifyViews,
                                         DialogMessage message)
    : m_doc(doc), m_parent(parent), m_notifyViews(std::move(notifyViews)), m_message(std::move(message)) {}

ImageDocumentState CPictureDocCommands::CommandState() const {
  ImageDocumentState s;
  const CPicture* picture = m_doc.GetPicture();
  s.hasPicture = picture != nullptr && picture->IsValid();
  s.operationRunning = m_doc.IsBusy();
  s.zoom = m_doc.GetZoom();
  s.viewMode = int(m_doc.GetViewMode());
  s.tool = int(m_doc.GetTool());
  s.smooth = m_doc.IsSmooth();
  s.playingAnimation = m_doc.IsPlayingAnimation();
  s.undoLevel = m_doc.GetUndoLevel();
  s.redoAtLevel = m_doc.CanRedo();
  // Everything below reads through the picture pointer, which may be null here; without a valid
  // picture those fields keep their defaults.
  if (!s.hasPicture) return s;
  s.hasSelection = picture->SelectionMask() != nullptr;
  s.paletteColors = picture->IsIndexed() ? uint32_t(picture->Palette().size()) : 0;
  s.hasFrames = picture->GetFrameCount() > 0 && picture->Frames()[0].IsValid();
  // The deposit's path, not the picture's own type, decides whether the format is writable. Format
  // 0 matches no row, so writableType then keeps its default.
  const int format = GetPictureFormatFromPath(m_doc.GetDepositPath());
  for (const ImageTypeInfo& row : ImageTypeTable)
    if (row.type == format && format != 0) s.writableType = row.writable != 0;
  return s;
}

// The call needs the leading :: because this member hides the global function. The dialog writes
// into the same GetImageOperationParams() that CPelioDoc::StartImageOperation reads, so the values
// need not be passed along.
bool CPictureDocCommands::RunOperationDialog(const PictureCommand& command) {
  const CPicture* picture = m_doc.GetPicture();
  return picture != nullptr && ::RunOperationDialog(command.id, *picture, GetImageOperationParams(), m_parent, m_message);
}

void CPictureDocCommands::StartImageOperation(uint32_t operation) { m_doc.StartImageOperation(operation); }

void CPictureDocCommands::ShowFrameAt(uint32_t index) {
  CPicture* picture = m_doc.GetPicture();
  ShowFrame(*picture, index);
  m_notifyViews(kHintPictureLoaded);
}

void CPictureDocCommands::RunOnUiThread(const PictureCommand& command) {
  CPicture* picture = m_doc.GetPicture();
  switch (command.id) {
    case ID_CXIMAGE_CROP: m_doc.OnCrop(); break;
    case ID_CXIMAGE_REMOVESELECTION:
      m_doc.SetSelection(PictureViewSelection{}, SelectionMaskChange::kClear, PictureBox{});
      m_notifyViews(0);
      break;
    case ID_VIEW_PALETTE: {
      PaletteDialogResult result;
      // Cancel leaves before SubmitUndo, so it makes no undo step. After OK the undo copy must be
      // taken before ApplyPalette changes the picture in place.
      if (!RunPaletteDialog(*picture, m_parent, result)) break;
      m_doc.SubmitUndo();
      ApplyPalette(*m_doc.GetPicture(), result.palette, result.loadOption);
      m_doc.SetModifiedFlag(true);
      m_notifyViews(kHintContentChanged);
      break;
    }
    case ID_COLORS_COUNTCOLORS: {
      wxBusyCursor wait;
      uint32_t count = 0;
      m_doc.RunTimed([&] { count = CountColors(*picture); });
      m_message(IDS_COLOR_COUNT, {NumberArg(count)}, m_parent);
      break;
    }
    case ID_VIEW_PREVIOUSFRAME: ShowFrameAt(PreviousFrameIndex(picture->GetCurrentFrame(), picture->GetFrameCount())); break;
    case ID_VIEW_NEXTFRAME: ShowFrameAt(NextFrameIndex(picture->GetCurrentFrame(), picture->GetFrameCount())); break;
    case ID_VIEW_PLAYANIMATION: m_doc.SetPlayAnimation(!m_doc.IsPlayingAnimation()); break;
    case ID_EDIT_UNDO: m_doc.OnEditUndo(); break;
    case ID_EDIT_REDO: m_doc.OnEditRedo(); break;
    case ID_FILE_SAVE: m_doc.DoFileSave(); break;
    case ID_FILE_SAVE_AS: m_doc.OnFileSaveAs(); break;
    default: break;  // copy and properties belong to the window, which has the clipboard and the sheet
  }
}

// Works out the next settings before touching the document, so a command that ApplyViewCommand
// turns down changes nothing. The views are told after all setters have run and so read the new
// values; a hint of 0 sends no notification.
void CPictureDocCommands::ApplyView(const PictureCommand& command) {
  ViewChange current;
  current.zoom = m_doc.GetZoom();
  current.viewMode = int(m_doc.GetViewMode());
  current.tool = int(m_doc.GetTool());
  current.smooth = m_doc.IsSmooth();
  current.zoomWindow = m_doc.IsZoomWindow();
  ViewChange next;
  if (!ApplyViewCommand(command.id, current, next)) return;
  m_doc.SetZoom(next.zoom);
  m_doc.SetViewMode(PictureViewMode(next.viewMode));
  m_doc.SetTool(PictureTool(next.tool));
  m_doc.SetSmooth(next.smooth);
  m_doc.SetZoomWindow(next.zoomWindow);
  if (next.hint != 0) m_notifyViews(next.hint);
  // After the views, whose layout reports any zoom it settled on itself.
  if (!next.statusZoom.empty()) m_doc.SetStatusText(2, next.statusZoom);
}
