#pragma once
// The properties pane's window: a toolbar (expand all, sort) over five tabs of property grids with their
// description boxes, showing the rows model of the clicked deposit. XMP rows edit in place.
#include <string>

#include <wx/panel.h>

#include "pictures/properties/PropertiesModel.h"

class wxNotebook;
class wxPropertyGridManager;
class wxPropertyGridEvent;
class wxToolBar;
class wxSysColourChangedEvent;

class CPropertiesPane : public wxPanel {
 public:
  // The toolbar takes the high-colour strip when `hiColorIcons` is set; the model parses sidecars with
  // `parser` (at the click without one).
  CPropertiesPane(wxWindow* parent, IPropertiesHost& host, bool hiColorIcons = true,
                  std::unique_ptr<ISidecarParser> parser = nullptr);
  ~CPropertiesPane() override;

  // Shows the deposit; a hidden pane, a folder or a path without item details changes nothing.
  void SelectDeposit(const std::u16string& path);
  // Before the archive closes: pending XMP edits are written, the deposit forgotten and its rows taken away.
  void ArchiveClosing() {
    model_.ArchiveClosing();
    Fill();
  }
  // The focus the pane is given goes to the active tab's grid.
  void SetFocus() override;
  void SetGridFont(const wxFont& font);
  // The grids' font as the desktop's settings make it: the GUI font with the menu font's size, weight and style.
  static wxFont SettingsFont();
  CPropertiesModel& Model() { return model_; }
  wxPropertyGridManager* Grid(PropertyTab tab) { return grids_[static_cast<int>(tab)]; }

  static constexpr int kIdExpandAll = 33134, kIdSort = 33135;

 private:
  void Fill();
  void FillTab(int tab);
  // Fills one tab again with its open groups, scroll position, selection and the bold marks of its edits.
  void RefillKeepingMarks(int tab);
  wxPropertyGridManager* ActiveGrid();
  void OnExpandAll(wxCommandEvent&);
  void OnSort(wxCommandEvent&);
  void OnChanged(wxPropertyGridEvent& event);
  void OnSettingChange(wxSysColourChangedEvent& event);
  static void OnFontSetting(void* settings, void* property, void* pane);

  CPropertiesModel model_;
  wxToolBar* toolbar_ = nullptr;
  wxNotebook* tabs_ = nullptr;
  wxPropertyGridManager* grids_[kPropertyTabCount] = {};
  unsigned long fontHandler_ = 0;
};
