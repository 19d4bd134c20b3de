/*
 * Runs the modal dialogs for rotating, resampling, canvas size, threshold and colour depth.
 * RunOperationDialog copies the stored parameters into dialog members, shows the dialog and copies
 * them back after OK. The common base sets the order: validators are attached, the edits filled,
 * then the other controls set; OK reads those controls first and then validates and stores the
 * edits. Edits that depend on each other follow through text events, which works because
 * programmatic updates send none.
 */
#include "pictures/dialogswx/ImageOperationDialogs.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "imaging/PictureGeometry.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

// The radio buttons of the group that starts at `first`, in template order.
std::vector<wxRadioButton*> RadioGroup(wxWindow* first) {
  std::vector<wxRadioButton*> group;
  if (first == nullptr) return group;
  wxWindowList& children = first->GetParent()->GetChildren();
  // The group is found by walking the siblings in order from `first`. Other controls between the
  // buttons are skipped, so a label or edit inside the group does not end it.
  for (auto it = children.Find(first); it; it = it->GetNext()) {
    auto* radio = dynamic_cast<wxRadioButton*>(it->GetData());
    if (radio == nullptr) continue;
    // The first button normally carries wxRB_GROUP itself, so the flag ends the walk only once the
    // group has a member.
    if (!group.empty() && radio->HasFlag(wxRB_GROUP)) break;
    group.push_back(radio);
  }
  return group;
}

// The red byte is lowest: colour (1, 2, 3) becomes 0x030201, and FromColourRef turns it back,
// ignoring the top byte.
uint32_t ColourRef(const wxColour& c) { return uint32_t(c.Red()) | uint32_t(c.Green()) << 8 | uint32_t(c.Blue()) << 16; }
wxColour FromColourRef(uint32_t c) { return wxColour(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)); }

}  // namespace

// ---- common ----

CImageOperationDlg::CImageOperationDlg(uint16_t templateId, wxWindow* parent) : CResourceDialog(templateId, parent) {}

bool CImageOperationDlg::OnInitDialog() {
  CResourceDialog::OnInitDialog();
  if (m_ok.AttachTo(*this, IDOK)) m_ok.SetIcon(IDI_BUTTON_OK);
  if (m_cancel.AttachTo(*this, IDCANCEL)) m_cancel.SetIcon(IDI_BUTTON_CANCEL);
  // The validators must be in place before the transfer, since they do the filling. InitControls
  // comes last so that it can replace a value just transferred, as DlgDecBpp does with its colour
  // count.
  AttachFields();
  TransferDataToWindow();
  InitControls();
  return true;
}

void CImageOperationDlg::OnOK() {
  // The other controls are read even if an edit is then refused. In that case the dialog stays
  // open, and the next OK reads them again.
  ReadControls();
  if (Validate() && TransferDataFromWindow()) EndDialog(IDOK);
}

void CImageOperationDlg::Field(int controlId, CFieldValidator::Target target) {
  // SetValidator stores a clone, so the temporary may go. The clone keeps pointers to the member
  // and to m_message, so a later change of the callback takes effect too.
  if (wxWindow* edit = GetDlgItem(controlId)) edit->SetValidator(CFieldValidator(target, &m_message));
}

void CImageOperationDlg::Field(int controlId, CFieldValidator::Target target, int64_t minValue, int64_t maxValue) {
  if (wxWindow* edit = GetDlgItem(controlId)) edit->SetValidator(CFieldValidator(target, &m_message).Range(minValue, maxValue));
}

FieldCheck CImageOperationDlg::CheckOf(int controlId) const {
  wxWindow* edit = GetDlgItem(controlId);
  auto* validator = edit != nullptr ? dynamic_cast<CFieldValidator*>(edit->GetValidator()) : nullptr;
  // Uses the same check as OK but shows no message, which lets the change handlers test a
  // half-typed number on each keystroke.
  return validator != nullptr ? validator->Check() : FieldCheck{};
}

bool CImageOperationDlg::IsChecked(int controlId) const {
  auto* check = dynamic_cast<wxCheckBox*>(GetDlgItem(controlId));
  // A check box is tried first, then a radio button; a missing control counts as unchecked.
  if (check != nullptr) return check->GetValue();
  auto* radio = dynamic_cast<wxRadioButton*>(GetDlgItem(controlId));
  return radio != nullptr && radio->GetValue();
}

void CImageOperationDlg::SetChecked(int controlId, bool checked) {
  if (auto* check = dynamic_cast<wxCheckBox*>(GetDlgItem(controlId))) check->SetValue(checked);
  // A radio button can be set here but not cleared: `checked` false leaves it alone, because a
  // group changes by setting another of its buttons.
  if (auto* radio = dynamic_cast<wxRadioButton*>(GetDlgItem(controlId)); radio && checked) radio->SetValue(true);
}

int CImageOperationDlg::RadioIndex(int firstId) const {
  const std::vector<wxRadioButton*> group = RadioGroup(GetDlgItem(firstId));
  // Stays -1 when the group is missing or has no button set. With the second of three buttons set
  // the result is 1.
  int index = -1;
  for (size_t i = 0; i < group.size(); ++i)
    if (group[i]->GetValue()) index = int(i);
  return index;
}

void CImageOperationDlg::SelectRadio(int firstId, int index) {
  const std::vector<wxRadioButton*> group = RadioGroup(GetDlgItem(firstId));
  // An index outside the group, such as the -1 of RadioIndex, changes nothing.
  if (index >= 0 && size_t(index) < group.size()) group[size_t(index)]->SetValue(true);
}

void CImageOperationDlg::InitCombo(int controlId, int index) {
  auto* choice = dynamic_cast<wxChoice*>(GetDlgItem(controlId));
  // The list depends on the template as well as the control, so the same control id may have
  // different lists in two dialogs.
  const ComboList* list = FindComboList(GetTemplateId(), controlId);
  if (choice == nullptr || list == nullptr) return;
  // The German library carries no initialisation data for these lists.
  if (choice->GetCount() == 0)
    for (uint32_t id : ComboStringIds(*list)) choice->Append(LoadResString(id));
  // The clamp guards against a stored index that does not fit the list.
  choice->SetSelection(ClampComboIndex(*list, index));
}

int CImageOperationDlg::ComboIndex(int controlId) const {
  auto* choice = dynamic_cast<wxChoice*>(GetDlgItem(controlId));
  const ComboList* list = FindComboList(GetTemplateId(), controlId);
  if (choice == nullptr || list == nullptr) return 0;
  // GetSelection gives -1 when nothing is selected, so the clamp is needed on the way back as
  // well.
  return ClampComboIndex(*list, choice->GetSelection());
}

void CImageOperationDlg::Show(int controlId, int64_t value) {
  // ChangeValue is essential here. SetValue would send a text event, and the width and height
  // handlers would then set each other off, or undo the choice of the factor mode.
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(controlId))) edit->ChangeValue(wxString::Format("%lld", (long long)value));
}

// ---- Rotate ----

DlgRotate::DlgRotate(wxWindow* parent) : CImageOperationDlg(IDD_ROTATE, parent) {}

// The angle is the one value of this dialog that goes through a validator; the lists and the check
// box are handled by InitControls and ReadControls.
void DlgRotate::AttachFields() { Field(IDC_ROTATE_ANGLE, &angle); }

void DlgRotate::InitControls() {
  InitCombo(IDC_ROTATE_INTERPOLATION, interpolation);
  InitCombo(IDC_ROTATE_OVERFLOW, overflow);
  SetChecked(IDC_ROTATE_KEEP_SIZE, keepSize != 0);
}

void DlgRotate::ReadControls() {
  interpolation = ComboIndex(IDC_ROTATE_INTERPOLATION);
  overflow = ComboIndex(IDC_ROTATE_OVERFLOW);
  keepSize = IsChecked(IDC_ROTATE_KEEP_SIZE);
}

// ---- Resample ----

DlgResample::DlgResample(wxWindow* parent) : CImageOperationDlg(IDD_RESAMPLE, parent) {}

void DlgResample::AttachFields() {
  Field(IDC_RESAMPLE_FACTOR, &fields.factor);
  Field(IDC_RESAMPLE_WIDTH, &fields.newWidth);
  Field(IDC_RESAMPLE_HEIGHT, &fields.newHeight);
  // The handlers are bound before the edits are first filled, but that filling sends no event, so
  // they start with the user's first change.
  auto bindText = [this](int id, void (DlgResample::*handler)()) {
    if (wxWindow* edit = GetDlgItem(id)) edit->Bind(wxEVT_TEXT, [this, handler](wxCommandEvent&) { (this->*handler)(); });
  };
  bindText(IDC_RESAMPLE_WIDTH, &DlgResample::OnChangeWidth);
  bindText(IDC_RESAMPLE_HEIGHT, &DlgResample::OnChangeHeight);
  bindText(IDC_RESAMPLE_FACTOR, &DlgResample::OnChangeFactor);
  // Ticking the box fits the height to the present width. Clearing it changes no number, but
  // either way OnChangeWidth selects the size mode.
  if (wxWindow* keep = GetDlgItem(IDC_RESAMPLE_KEEP_RATIO))
    keep->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnChangeWidth(); });
}

void DlgResample::InitControls() {
  // The first button of the group is the factor mode, the second the explicit size. ReadControls
  // uses the same order.
  SelectRadio(IDC_RESAMPLE_BY_FACTOR, fields.byFactor != 0 ? 0 : 1);
  InitCombo(IDC_RESAMPLE_INTERPOLATION, fields.interpolation);
  SetChecked(IDC_RESAMPLE_KEEP_RATIO, fields.keepRatio != 0);
}

void DlgResample::ReadControls() {
  fields.interpolation = uint8_t(ComboIndex(IDC_RESAMPLE_INTERPOLATION));
  const int mode = RadioIndex(IDC_RESAMPLE_BY_FACTOR);
  // With no button set the former mode is kept.
  if (mode >= 0) fields.byFactor = mode == 0;
  fields.keepRatio = IsChecked(IDC_RESAMPLE_KEEP_RATIO);
}

void DlgResample::OnChangeWidth() {
  if (IsChecked(IDC_RESAMPLE_KEEP_RATIO)) {
    const FieldCheck width = CheckOf(IDC_RESAMPLE_WIDTH);
    // A width that fails its check leaves the height alone, so the other field does not jump while
    // a number is being typed.
    if (width.ok) Show(IDC_RESAMPLE_HEIGHT, ResampleHeightForWidth(uint32_t(width.value), fields.aspect));
  }
  // Typing a size means the user wants the size mode, whether or not the ratio is kept.
  SelectRadio(IDC_RESAMPLE_BY_FACTOR, 1);
}

void DlgResample::OnChangeHeight() {
  if (IsChecked(IDC_RESAMPLE_KEEP_RATIO)) {
    const FieldCheck height = CheckOf(IDC_RESAMPLE_HEIGHT);
    if (height.ok) Show(IDC_RESAMPLE_WIDTH, ResampleWidthForHeight(uint32_t(height.value), fields.aspect));
  }
  SelectRadio(IDC_RESAMPLE_BY_FACTOR, 1);
}

void DlgResample::OnChangeFactor() {
  const std::string text = GetDlgItemText(IDC_RESAMPLE_FACTOR).utf8_string();
  const FieldCheck factor = CheckOf(IDC_RESAMPLE_FACTOR);
  // The text must be finished as well as valid, so a factor still being typed can leave both sizes
  // as they are.
  if (FactorTextIsFinished(text) && factor.ok) {
    int32_t width = 0, height = 0;
    // The sizes come from the picture's own width and height, not from the edits, so successive
    // factors do not multiply.
    ResampleSizeFromFactor(float(factor.value), fields.pictureWidth, fields.pictureHeight, width, height);
    Show(IDC_RESAMPLE_WIDTH, width);
    Show(IDC_RESAMPLE_HEIGHT, height);
  }
  // Show sent no events for the two sizes, so their handlers have not selected the size mode, and
  // the factor mode chosen here stands.
  SelectRadio(IDC_RESAMPLE_BY_FACTOR, 0);
}

// ---- Threshold ----

DlgThreshold::DlgThreshold(wxWindow* parent) : CImageOperationDlg(IDD_THRESHOLD, parent) {}

void DlgThreshold::AttachFields() {
  // The level gets an explicit range of 0 to 255. The other three fields receive computed values
  // that RunOperationDialog does not store afterwards.
  Field(IDC_THRESHOLD_LEVEL, &level, 0, 255);
  Field(IDC_THRESHOLD_MEAN, &meanLevel);
  Field(IDC_THRESHOLD_OPTIMAL, &optimalLevel);
  Field(IDC_THRESHOLD_MASK, &optimalLevelWithMask);
}

void DlgThreshold::InitControls() { SetChecked(IDC_THRESHOLD_PRESERVE, preserve != 0); }
void DlgThreshold::ReadControls() { preserve = IsChecked(IDC_THRESHOLD_PRESERVE); }

// ---- Expand Canvas ----

DlgExpand::DlgExpand(wxWindow* parent) : CImageOperationDlg(IDD_EXPAND_CANVAS, parent) {}

void DlgExpand::AttachFields() {
  Field(IDC_EXPAND_WIDTH, &newWidth);
  Field(IDC_EXPAND_HEIGHT, &newHeight);
  Field(IDC_EXPAND_LEFT, &left);
  Field(IDC_EXPAND_RIGHT, &right);
  Field(IDC_EXPAND_TOP, &top);
  Field(IDC_EXPAND_BOTTOM, &bottom);
  auto bind = [this](int id, const wxEventTypeTag<wxCommandEvent>& type, std::function<void()> handler) {
    // The inner lambda holds its own copy of `handler`, since the parameter is gone by the time an
    // event arrives.
    if (wxWindow* control = GetDlgItem(id)) control->Bind(type, [handler](wxCommandEvent&) { handler(); });
  };
  bind(IDC_EXPAND_WIDTH, wxEVT_TEXT, [this] { OnChangeWidth(); });
  bind(IDC_EXPAND_KEEP_RATIO, wxEVT_CHECKBOX, [this] { OnChangeWidth(); });
  bind(IDC_EXPAND_HEIGHT, wxEVT_TEXT, [this] { OnChangeHeight(); });
  // Typing a border size selects the second button, by sides, while the centring boxes select the
  // first, by size. OK then follows the mode the user touched last.
  for (int side : {IDC_EXPAND_LEFT, IDC_EXPAND_RIGHT, IDC_EXPAND_TOP, IDC_EXPAND_BOTTOM})
    bind(side, wxEVT_TEXT, [this] { SelectRadio(IDC_EXPAND_BY_SIZE, 1); });
  for (int centre : {IDC_EXPAND_CENTER_H, IDC_EXPAND_CENTER_V})
    bind(centre, wxEVT_CHECKBOX, [this] { SelectRadio(IDC_EXPAND_BY_SIZE, 0); });
}

void DlgExpand::InitControls() {
  SelectRadio(IDC_EXPAND_BY_SIZE, bySides != 0 ? 1 : 0);
  // Setting a check box from code sends no event, so these calls neither change the mode selected
  // above nor recalculate the height.
  SetChecked(IDC_EXPAND_CENTER_H, centerH != 0);
  SetChecked(IDC_EXPAND_CENTER_V, centerV != 0);
  SetChecked(IDC_EXPAND_KEEP_RATIO, keepRatio != 0);
  SetChecked(IDC_EXPAND_IMAGE_BACKGROUND, imageBackground != 0);
  if (m_colour.AttachTo(*this, IDC_EXPAND_COLOR)) {
    m_colour.SetFaceColour(FromColourRef(backgroundColour));
    m_colour.SetToolTipText(LoadResString(IDS_EXPAND_COLOR_TIP));
  }
}

void DlgExpand::ReadControls() {
  // Only the second button means by sides; no selection counts as by size.
  bySides = RadioIndex(IDC_EXPAND_BY_SIZE) == 1;
  centerH = IsChecked(IDC_EXPAND_CENTER_H);
  centerV = IsChecked(IDC_EXPAND_CENTER_V);
  keepRatio = IsChecked(IDC_EXPAND_KEEP_RATIO);
  imageBackground = IsChecked(IDC_EXPAND_IMAGE_BACKGROUND);
}

void DlgExpand::OnCommand(int controlId) {
  // The colour button opens its picker and leaves the dialog open; other ids take the common path.
  if (controlId == IDC_EXPAND_COLOR) OnColor();
  else CImageOperationDlg::OnCommand(controlId);
}

void DlgExpand::OnChangeWidth() {
  if (IsChecked(IDC_EXPAND_KEEP_RATIO)) {
    const FieldCheck width = CheckOf(IDC_EXPAND_WIDTH);
    // Show does not trigger OnChangeHeight, so the computed height is not turned back into a
    // width, and the number the user is typing stays as typed.
    if (width.ok) Show(IDC_EXPAND_HEIGHT, ExpandHeightForWidth(int32_t(width.value), aspect));
  }
  SelectRadio(IDC_EXPAND_BY_SIZE, 0);
}

void DlgExpand::OnChangeHeight() {
  if (IsChecked(IDC_EXPAND_KEEP_RATIO)) {
    const FieldCheck height = CheckOf(IDC_EXPAND_HEIGHT);
    // The mirror case of OnChangeWidth: here the height leads and the width follows.
    if (height.ok) Show(IDC_EXPAND_WIDTH, ExpandWidthForHeight(int32_t(height.value), aspect));
  }
  SelectRadio(IDC_EXPAND_BY_SIZE, 0);
}

void DlgExpand::OnColor() {
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(FromColourRef(backgroundColour));
  wxColourDialog dialog(this, &data);
  if (dialog.ShowModal() != wxID_OK) return;
  // The colour goes into the member at once, but reaches the stored parameters only if the dialog
  // itself ends with OK.
  backgroundColour = ColourRef(dialog.GetColourData().GetColour());
  m_colour.SetFaceColour(FromColourRef(backgroundColour));
  Refresh();
}

// ---- Decrease Bpp ----

DlgDecBpp::DlgDecBpp(wxWindow* parent) : CImageOperationDlg(IDD_DECREASE_BPP, parent) {}

void DlgDecBpp::AttachFields() { Field(IDC_DECBPP_MAX_COLORS, &maxColors, 2, 256); }

void DlgDecBpp::InitControls() {
  // DecBppRadioIndex and the DecBppBitsAt of ReadControls must stay each other's inverse, or OK
  // would alter a depth the user had not touched.
  SelectRadio(IDC_DECBPP_1, DecBppRadioIndex(bits));
  SelectRadio(IDC_DECBPP_STANDARD, optimized != 0 ? 1 : 0);
  SetChecked(IDC_DECBPP_DIFFUSION, errorDiffusion != 0);
  SetChecked(IDC_DECBPP_LIMIT, limit != 0);
  // Without a limit the edit shows 256, the upper end of its range, instead of the stored number
  // that the transfer has just put there.
  if (limit == 0) {
    maxColors = 256;
    Show(IDC_DECBPP_MAX_COLORS, maxColors);
  }
}

void DlgDecBpp::ReadControls() {
  bits = DecBppBitsAt(RadioIndex(IDC_DECBPP_1));
  optimized = RadioIndex(IDC_DECBPP_STANDARD) == 1;
  errorDiffusion = IsChecked(IDC_DECBPP_DIFFUSION);
  limit = IsChecked(IDC_DECBPP_LIMIT);
}

// Takes the place of the common OK path, so the validator does not decide here whether the dialog
// closes. DecBppOkRule gets the depth, the limit flag, the checked text and the former number, and
// returns the number to keep and whether to close.
void DlgDecBpp::OnOK() {
  ReadControls();
  const FieldCheck typed = CheckOf(IDC_DECBPP_MAX_COLORS);
  const DecBppOk ok = DecBppOkRule(bits, limit != 0, typed, maxColors);
  // The typed text is reported before Show overwrites it with the number of the rule.
  if (!typed.ok) ShowFieldMessage(m_message, typed, this);
  maxColors = ok.maxColors;
  Show(IDC_DECBPP_MAX_COLORS, maxColors);
  if (ok.closes) {
    EndDialog(IDOK);
    return;
  }
  // The check runs on the number now in the edit, not on what was typed, and supplies the message
  // with the limits 2 and 256.
  ShowFieldMessage(m_message, CheckField(std::to_string(maxColors), FieldKind::kInt, true, 2, 256), this);
  if (wxWindow* edit = GetDlgItem(IDC_DECBPP_MAX_COLORS)) edit->SetFocus();
}

// ---- Increase Bpp ----

DlgIncBpp::DlgIncBpp(wxWindow* parent) : CImageOperationDlg(IDD_INCREASE_BPP, parent) {}
// The depth maps to a button here and back in ReadControls, so the two mapping functions must
// agree on the button order.
void DlgIncBpp::InitControls() { SelectRadio(IDC_INCBPP_4, IncBppRadioIndex(bits)); }
void DlgIncBpp::ReadControls() { bits = IncBppBitsAt(RadioIndex(IDC_INCBPP_4)); }

// ---- the command handler ----

namespace {

// The four inserts are width, height, the longest side and the largest pixel count; their order
// has to match the placeholders of the string. The sizes are 64-bit so that a refused sum can be
// shown in full.
void SizeRefused(const DialogMessage& message, int64_t width, int64_t height, wxWindow* parent) {
  message(IDS_NEW_SIZE_OUT_OF_RANGE,
          {NumberArg(width), NumberArg(height), NumberArg(int64_t(kMaxPictureSide)), NumberArg(int64_t(CPicture::kMaxPixels))},
          parent);
}

}  // namespace

bool RunOperationDialog(uint32_t command, const CPicture& picture, ImageOperationParams& params, wxWindow* parent,
                        const DialogMessage& message) {
  // An invalid picture or an unknown command gives false without a dialog. Cancel gives false too
  // and leaves `params` as it was.
  if (!picture.IsValid()) return false;
  const uint32_t W = picture.GetWidth(), H = picture.GetHeight();
  switch (command) {
    case ID_CXIMAGE_ROTATE: {
      DlgRotate dialog(parent);
      dialog.SetMessage(message);
      dialog.interpolation = params.rotateInterpolation, dialog.overflow = params.rotateOverflow;
      dialog.keepSize = params.rotateKeepSize, dialog.angle = params.rotateAngle;
      if (dialog.DoModal() != IDOK) return false;
      params.rotateInterpolation = dialog.interpolation, params.rotateOverflow = dialog.overflow;
      params.rotateKeepSize = dialog.keepSize, params.rotateAngle = dialog.angle;
      return true;
    }
    case ID_CXIMAGE_RESAMPLE: {
      DlgResample dialog(parent);
      dialog.SetMessage(message);
      dialog.fields = ResampleFieldsFor(params, W, H);
      if (dialog.DoModal() != IDOK) return false;
      // The fields are stored first because the size check reads `params`. A refused size
      // therefore stays stored although the result is false.
      StoreResampleFields(dialog.fields, params);
      if (ResampleStartProblem(params) == 0) return true;
      SizeRefused(message, params.resampleWidth, params.resampleHeight, parent);
      return false;
    }
    case ID_CXIMAGE_CANVASSIZE: {
      DlgExpand dialog(parent);
      dialog.SetMessage(message);
      dialog.backgroundColour = params.expandColor, dialog.bySides = params.expandBySides;
      dialog.centerH = params.expandCenterH, dialog.centerV = params.expandCenterV;
      dialog.keepRatio = params.expandKeepRatio, dialog.imageBackground = params.expandUseImageBackground;
      // The casts matter: 800 by 600 gives about 1.333, while integer division would give 1.
      dialog.aspect = float(W) / float(H);
      ExpandFieldSizes(params, W, H, dialog.newWidth, dialog.newHeight);
      dialog.left = params.expandLeft, dialog.right = params.expandRight;
      dialog.top = params.expandTop, dialog.bottom = params.expandBottom;
      if (dialog.DoModal() != IDOK) return false;
      params.expandColor = dialog.backgroundColour, params.expandBySides = dialog.bySides;
      params.expandCenterH = dialog.centerH, params.expandCenterV = dialog.centerV;
      params.expandKeepRatio = dialog.keepRatio, params.expandUseImageBackground = dialog.imageBackground;
      params.expandWidth = dialog.newWidth, params.expandHeight = dialog.newHeight;
      params.expandLeft = dialog.left, params.expandRight = dialog.right;
      params.expandTop = dialog.top, params.expandBottom = dialog.bottom;
      // As with resampling, the check needs the stored values, so `params` keeps them even when
      // the canvas is refused.
      const uint32_t problem = ExpandStartProblem(params, W, H);
      if (problem == 0) return true;
      if (problem == IDS_CANVAS_TOO_SMALL) {
        message(problem, {}, parent);
      } else {
        CanvasSides sides;
        ComputeCanvasSides(params, W, H, sides);
        // The message names the resulting canvas, not the typed fields: a picture 800 wide with 50
        // added left and 30 right is reported as 880. Adding in 64 bits keeps the sum right when
        // it leaves the 32-bit range.
        SizeRefused(message, int64_t(W) + sides.left + sides.right, int64_t(H) + sides.top + sides.bottom, parent);
      }
      return false;
    }
    case ID_CXIMAGE_THRESHOLD: {
      ThresholdValues values;
      // The values are computed before the dialog exists, so a failure shows the message and opens
      // nothing.
      if (!ComputeThresholdValues(picture, values)) {
        message(IDS_CANNOT_CREATE_CONTRAST_MASK, {}, parent);
        return false;
      }
      DlgThreshold dialog(parent);
      dialog.SetMessage(message);
      dialog.preserve = params.thresholdPreserve, dialog.level = params.thresholdLevel;
      // The cut to 255 must come before the narrowing, since 256 as a byte would become 0.
      dialog.meanLevel = uint8_t(std::min<uint32_t>(values.meanLightness, 255));
      dialog.optimalLevel = values.optimalLevel, dialog.optimalLevelWithMask = values.optimalLevelWithMask;
      if (dialog.DoModal() != IDOK) return false;
      // The mean and the two optimal levels are recomputed for each opening, so only the user's
      // own choices are stored.
      params.thresholdPreserve = dialog.preserve, params.thresholdLevel = dialog.level;
      return true;
    }
    case ID_CXIMAGE_DECREASEBPP: {
      DlgDecBpp dialog(parent);
      dialog.SetMessage(message);
      dialog.optimized = params.decreasePalette, dialog.bits = params.decreaseBits;
      dialog.errorDiffusion = params.decreaseErrorDiffusion, dialog.limit = params.decreaseLimitColors;
      dialog.maxColors = params.decreaseMaxColors;
      if (dialog.DoModal() != IDOK) return false;
      params.decreasePalette = dialog.optimized, params.decreaseBits = dialog.bits;
      params.decreaseErrorDiffusion = dialog.errorDiffusion, params.decreaseLimitColors = dialog.limit;
      // This is the number DecBppOkRule settled on, which can differ from the typed one.
      params.decreaseMaxColors = dialog.maxColors;
      return true;
    }
    case ID_CXIMAGE_INCREASEBPP: {
      DlgIncBpp dialog(parent);
      dialog.SetMessage(message);
      dialog.bits = params.increaseBits;
      if (dialog.DoModal() != IDOK) return false;
      params.increaseBits = dialog.bits;
      return true;
    }
    default: return false;
  }
}
