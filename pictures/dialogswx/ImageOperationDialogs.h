#pragma once
// The six dialogs of the image operations on the library's templates, and the command handler that fills one
// from the operation parameters and the picture, runs it and writes back only on OK:
//   if (RunOperationDialog(ID_CXIMAGE_ROTATE, picture, GetImageOperationParams(), frame)) /* start op */;
#include <cstdint>

#include "imaging/ImageOperation.h"
#include "pictures/dialogs/ImageDialogRules.h"
#include "pictures/dialogswx/CxTargetButton.h"
#include "pictures/dialogswx/FieldValidator.h"
#include "platform/wx/ResourceDialog.h"

// Common to the six: icon buttons, number fields with validators, radios, checks and combo lists.
class CImageOperationDlg : public CResourceDialog {
 public:
  CImageOperationDlg(uint16_t templateId, wxWindow* parent);
  // Replaces the message box (the tests record what would show).
  void SetMessage(DialogMessage message) { m_message = std::move(message); }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  // The edits' validators, once the controls exist.
  virtual void AttachFields() {}
  // Radios, checks and combos from the members; and back before validation.
  virtual void InitControls() {}
  virtual void ReadControls() {}

  void Field(int controlId, CFieldValidator::Target target);
  void Field(int controlId, CFieldValidator::Target target, int64_t minValue, int64_t maxValue);
  FieldCheck CheckOf(int controlId) const;
  bool IsChecked(int controlId) const;
  void SetChecked(int controlId, bool checked);
  // The 0-based radio of the group that starts at `firstId`, -1 for none.
  int RadioIndex(int firstId) const;
  void SelectRadio(int firstId, int index);
  // Fills an empty combo list from the library's strings, then selects `index` (a bad one: the default).
  void InitCombo(int controlId, int index);
  int ComboIndex(int controlId) const;
  void Show(int controlId, int64_t value);

  DialogMessage m_message = ShowDialogMessage;
  CxTargetButton m_ok, m_cancel;
};

class DlgRotate : public CImageOperationDlg {
 public:
  explicit DlgRotate(wxWindow* parent = nullptr);
  int interpolation = 1;
  int overflow = 0;
  uint8_t keepSize = 1;
  float angle = 0;

 protected:
  void AttachFields() override;
  void InitControls() override;
  void ReadControls() override;
};

class DlgResample : public CImageOperationDlg {
 public:
  explicit DlgResample(wxWindow* parent = nullptr);
  ResampleFields fields;

 protected:
  void AttachFields() override;
  void InitControls() override;
  void ReadControls() override;

 private:
  void OnChangeWidth();
  void OnChangeHeight();
  void OnChangeFactor();
};

class DlgThreshold : public CImageOperationDlg {
 public:
  explicit DlgThreshold(wxWindow* parent = nullptr);
  uint8_t preserve = 0;
  uint8_t level = 128;
  uint8_t meanLevel = 0;
  int32_t optimalLevel = 0;
  int32_t optimalLevelWithMask = 0;

 protected:
  void AttachFields() override;
  void InitControls() override;
  void ReadControls() override;
};

class DlgExpand : public CImageOperationDlg {
 public:
  explicit DlgExpand(wxWindow* parent = nullptr);
  uint32_t backgroundColour = 0xFFFFFF;
  uint8_t bySides = 0, centerH = 1, centerV = 1, keepRatio = 0, imageBackground = 0;
  float aspect = 1;
  int32_t newWidth = 0, newHeight = 0, left = 0, right = 0, top = 0, bottom = 0;
  CxTargetButton& ColourButton() { return m_colour; }

 protected:
  void AttachFields() override;
  void InitControls() override;
  void ReadControls() override;
  void OnCommand(int controlId) override;

 private:
  void OnChangeWidth();
  void OnChangeHeight();
  void OnColor();
  CxTargetButton m_colour;
};

class DlgDecBpp : public CImageOperationDlg {
 public:
  explicit DlgDecBpp(wxWindow* parent = nullptr);
  uint8_t optimized = 1, bits = 4, errorDiffusion = 0, limit = 0;
  int32_t maxColors = 256;

 protected:
  void AttachFields() override;
  void InitControls() override;
  void ReadControls() override;
  void OnOK() override;
};

class DlgIncBpp : public CImageOperationDlg {
 public:
  explicit DlgIncBpp(wxWindow* parent = nullptr);
  uint8_t bits = 24;

 protected:
  void InitControls() override;
  void ReadControls() override;
};

// The dialog of an operation command (Rotate, Resample, Expand Canvas, Threshold, Decrease and Increase Bpp)
// over `picture`: true when the user pressed OK and the stored values may start the operation; otherwise
// `params` is unchanged (Cancel) or holds the typed values with the reason shown (a canvas or size refused).
bool RunOperationDialog(uint32_t command, const CPicture& picture, ImageOperationParams& params, wxWindow* parent,
                        const DialogMessage& message = ShowDialogMessage);
