#pragma once
// The Options command's sheet: the General, Image and Background pages built from the library's templates.
// The settings change only when the sheet closes with OK; the tabbed-document mode is handed to the frame
// at once, everything else takes effect at the next start.
//
//   COptionsSheet sheet(settings, [&](int tabs) { frame->EnableMdiTabs(tabs); });
//   sheet.DoModal();
#include <functional>

#include <wx/propdlg.h>

#include "app/options/OptionsPages.h"
#include "platform/wx/ResourceDialog.h"

class COptionsGenPage : public CResourcePage {
 public:
  explicit COptionsGenPage(GeneralPageValues& values);

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  GeneralPageValues& m_values;
};

class COptionsCxImagePage : public CResourcePage {
 public:
  explicit COptionsCxImagePage(ImagePageValues& values);

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  bool OnInitDialog() override;

 private:
  ImagePageValues& m_values;
  bool m_noTiffButton = false;  // the stored code has no button and none was clicked
};

class COptionsCxImageBackgroundPage : public CResourcePage {
 public:
  explicit COptionsCxImageBackgroundPage(BackgroundPageValues& values);

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  bool OnInitDialog() override;

 private:
  void ShowColour();
  BackgroundPageValues& m_values;
};

class COptionsSheet : public wxPropertySheetDialog {
 public:
  COptionsSheet(CAppSettings& settings, std::function<void(int)> applyMdiTabs, wxWindow* parent = nullptr);

  // IDOK after the pages were copied back into the settings; IDCANCEL with nothing changed.
  int DoModal();

  COptionsGenPage* GeneralPage() const { return m_general; }
  COptionsCxImagePage* ImagePage() const { return m_image; }
  COptionsCxImageBackgroundPage* BackgroundPage() const { return m_background; }

 private:
  void OnOk(wxCommandEvent& event);

  CAppSettings& m_settings;
  std::function<void(int)> m_applyMdiTabs;
  OptionsPages m_pages;
  COptionsGenPage* m_general = nullptr;
  COptionsCxImagePage* m_image = nullptr;
  COptionsCxImageBackgroundPage* m_background = nullptr;
};
