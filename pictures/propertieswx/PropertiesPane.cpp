/*
 * Shows the model's rows in five property grids, one to a tab, and hands XMP edits back to the
 * model. Selecting a deposit refills all the grids, while a sidecar the model shows later refills
 * the XMP tab alone. The grids hold copies of the texts; the link back is the row's index in the
 * model, kept as client data of the grid item, so it still holds when the grid is sorted. After an
 * edit, accepted or refused, the grid is brought in line with the model's rows.
 */
#include "pictures/propertieswx/PropertiesPane.h"

#include <algorithm>
#include <vector>

#include <gtk/gtk.h>
#include <wx/notebook.h>
#include <wx/propgrid/manager.h>
#include <wx/propgrid/props.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "platform/ResourceToolbar.h"
#include "platform/wx/ResourceText.h"
#include "platform/wx/ToolbarBuilder.h"
#include "resources/resource.h"

namespace {
// In the order of PropertyTab, whose values serve as index here, in `grids_` and as page number.
constexpr uint32_t kTabLabels[kPropertyTabCount] = {IDS_FILE, IDS_EXIF, IDS_GPS, IDS_IPTC, IDS_XMP};
}  // namespace

CPropertiesPane::CPropertiesPane(wxWindow* parent, IPropertiesHost& host, bool hiColorIcons,
                                 std::unique_ptr<ISidecarParser> parser)
    : wxPanel(parent), model_(host, std::move(parser)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  toolbar_ = new wxToolBar(this, IDR_PROPERTIES_TOOLBAR, wxDefaultPosition, wxDefaultSize,
                           wxTB_HORIZONTAL | wxTB_FLAT);
  ToolbarLayout layout;
  if (LoadResToolbarLayout(IDR_PROPERTIES_TOOLBAR, layout)) {
    const std::vector<wxBitmap> images = LoadResToolbarImages(
        hiColorIcons ? IDB_PROPERTIES_TOOLBAR_HC : IDR_PROPERTIES_TOOLBAR, layout.buttonWidth);
    size_t next = 0;
    for (uint16_t command : layout.commands) {
      // A command of 0 makes no tool and takes no image, so `next` counts tools, not layout
      // entries: with commands 5, 0, 7 the second tool takes images[1].
      if (command == 0) continue;
      // A strip with too few images gives a blank picture of the button's size instead of a read
      // past the end.
      const wxBitmap image = next < images.size() ? images[next] : wxBitmap(layout.buttonWidth, layout.buttonHeight);
      ++next;
      // Sort switches the active grid between alphabetic and grouped order, so it shows which one is on.
      toolbar_->AddTool(command, wxEmptyString, image, wxNullBitmap, command == kIdSort ? wxITEM_CHECK : wxITEM_NORMAL,
                        LoadResToolTip(command));
    }
  }
  toolbar_->Realize();
  sizer->Add(toolbar_, 0, wxEXPAND);
  tabs_ = new wxNotebook(this, 3, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
  for (int t = 0; t < kPropertyTabCount; ++t) {
    grids_[t] = new wxPropertyGridManager(tabs_, 4 + t, wxDefaultPosition, wxDefaultSize,
                                          wxPG_SPLITTER_AUTO_CENTER | wxPG_BOLD_MODIFIED);
    // The description box comes once the grid has laid itself out: a grid made with it places the box by a
    // width it does not know yet, which the toolkit refuses.
    grids_[t]->SendSizeEvent();
    grids_[t]->SetWindowStyleFlag(grids_[t]->GetWindowStyleFlag() | wxPG_DESCRIPTION);
    // Pages are added in tab order, which lets ActiveGrid use the selected page number as an index
    // into `grids_`.
    tabs_->AddPage(grids_[t], LoadResString(kTabLabels[t]));
  }
  sizer->Add(tabs_, 1, wxEXPAND);
  SetSizer(sizer);
  model_.OnXmpShown([this] { FillTab(static_cast<int>(PropertyTab::kXmp)); });
  Bind(wxEVT_TOOL, &CPropertiesPane::OnExpandAll, this, kIdExpandAll);
  Bind(wxEVT_TOOL, &CPropertiesPane::OnSort, this, kIdSort);
  Bind(wxEVT_PG_CHANGED, &CPropertiesPane::OnChanged, this);
  Bind(wxEVT_SYS_COLOUR_CHANGED, &CPropertiesPane::OnSettingChange, this);
  // The toolkit tells its windows of a new theme but not of a new font setting.
  fontHandler_ = g_signal_connect(gtk_settings_get_default(), "notify::gtk-font-name", G_CALLBACK(OnFontSetting), this);
  SetGridFont(SettingsFont());
  // The sort state belongs to each grid but the toolbar has one button, so its check mark is set
  // anew when the page changes.
  tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    toolbar_->ToggleTool(kIdSort, ActiveGrid() && ActiveGrid()->GetGrid()->HasFlag(wxPG_AUTO_SORT));
    event.Skip();
  });
}

CPropertiesPane::~CPropertiesPane() {
  // The settings object outlives the pane; a handler left connected would be called with a deleted
  // pane.
  if (fontHandler_) g_signal_handler_disconnect(gtk_settings_get_default(), fontHandler_);
  // Done in the body, while the model still exists; the host must therefore outlive the pane.
  model_.WriteBack();
}

wxPropertyGridManager* CPropertiesPane::ActiveGrid() {
  const int page = tabs_->GetSelection();
  // Without a selected page GetSelection gives -1, hence the null that callers check for.
  return page >= 0 && page < kPropertyTabCount ? grids_[page] : nullptr;
}

void CPropertiesPane::SetFocus() {
  if (wxPropertyGridManager* grid = ActiveGrid()) grid->GetGrid()->SetFocus();
  else wxPanel::SetFocus();
}

void CPropertiesPane::SetGridFont(const wxFont& font) {
  // The manager and the grid inside it are separate windows, so both get the font.
  for (wxPropertyGridManager* grid : grids_) grid->SetFont(font), grid->GetGrid()->SetFont(font);
}

wxFont CPropertiesPane::SettingsFont() {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // GTK's menus have no font of their own but the desktop's font setting; read it fresh, as the toolkit keeps
  // the system font it read first.
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
  wxFont menu;
  // A missing or unreadable setting leaves the GUI font as it is.
  if (name && menu.SetNativeFontInfo(wxString::FromUTF8(name)) && menu.IsOk()) {
    font.SetFractionalPointSize(menu.GetFractionalPointSize());
    font.SetNumericWeight(menu.GetNumericWeight());
    font.SetStyle(menu.GetStyle());
  }
  // g_object_get hands out a copy of the string that the caller must free; g_free accepts null.
  g_free(name);
  return font;
}

void CPropertiesPane::OnSettingChange(wxSysColourChangedEvent& event) {
  event.Skip();
  SetGridFont(SettingsFont());
}

// Has the parameter order of GTK's notify signal: the settings object, the property, then the
// pointer given when connecting.
void CPropertiesPane::OnFontSetting(void*, void*, void* pane) {
  auto* self = static_cast<CPropertiesPane*>(pane);
  self->SetGridFont(SettingsFont());
  self->Refresh();
}

void CPropertiesPane::SelectDeposit(const std::u16string& path) {
  // Returns before the model is asked, so a hidden pane costs no work at the click.
  if (!IsShownOnScreen()) return;
  if (model_.SelectDeposit(path)) Fill();
}

void CPropertiesPane::Fill() {
  for (int t = 0; t < kPropertyTabCount; ++t) FillTab(t);
}

void CPropertiesPane::FillTab(int t) {
  wxPropertyGrid* grid = grids_[t]->GetGrid();
  grid->Freeze();
  grid->Clear();
  const PropertyRows& rows = model_.Rows(static_cast<PropertyTab>(t));
  wxPGProperty* group = nullptr;
  std::u16string caption;
  for (size_t k = 0; k < rows.size(); ++k) {
    const PropertyRow& row = rows[k];
    // Starts a category when the caption differs from the row before. Names come from the row
    // index, as labels can repeat: two groups of three rows give g0, r0, r1, r2, g3, r3, r4, r5.
    if (!group || row.group != caption) {
      caption = row.group;
      group = grid->Append(new wxPropertyCategory(ToWx(caption), wxString::Format("g%zu", k)));
    }
    wxPGProperty* item = grid->AppendIn(group, new wxStringProperty(ToWx(row.label), wxString::Format("r%zu", k), ToWx(row.value)));
    item->SetHelpString(ToWx(row.description));
    // The index itself is stored in the pointer. Categories get none and so read as 0, the same as
    // row 0, which is why the loops below also test IsCategory.
    item->SetClientData(reinterpret_cast<void*>(k));
    if (!row.editable) item->ChangeFlag(wxPG_PROP_READONLY, true);
  }
  grid->ExpandAll();
  // Values just filled in are not edits and must not appear bold.
  grid->ClearModifiedStatus();
  grid->Thaw();
}

void CPropertiesPane::OnExpandAll(wxCommandEvent&) {
  if (wxPropertyGridManager* grid = ActiveGrid()) grid->ExpandAll();
}

void CPropertiesPane::OnSort(wxCommandEvent&) {
  wxPropertyGridManager* grid = ActiveGrid();
  if (!grid) return;
  wxPropertyGrid* pg = grid->GetGrid();
  // The state after the toggle, so it has to be read before the style changes.
  const bool sorted = !pg->HasFlag(wxPG_AUTO_SORT);
  pg->ToggleWindowStyle(wxPG_AUTO_SORT);
  if (sorted) pg->Sort();
  else RefillKeepingMarks(tabs_->GetSelection());  // grouped order is the model's order
  toolbar_->ToggleTool(kIdSort, sorted);
}

void CPropertiesPane::RefillKeepingMarks(int t) {
  wxPropertyGrid* grid = grids_[t]->GetGrid();
  // The rows' names stay the same across a fill, so what the user opened, scrolled to and edited comes back.
  const wxString state = grid->SaveEditableState();
  // Filling the tab deletes the grid's items, so row indexes are remembered here and not the
  // items.
  std::vector<void*> edited;
  for (wxPropertyGridIterator it = grid->GetIterator(); !it.AtEnd(); ++it)
    if ((*it)->HasFlag(wxPG_PROP_MODIFIED) && !(*it)->IsCategory()) edited.push_back((*it)->GetClientData());
  FillTab(t);
  for (wxPropertyGridIterator it = grid->GetIterator(); !it.AtEnd(); ++it)
    if (!(*it)->IsCategory() && std::find(edited.begin(), edited.end(), (*it)->GetClientData()) != edited.end())
      (*it)->ChangeFlag(wxPG_PROP_MODIFIED, true);
  // Comes after the fill, since the saved state finds the items by their names.
  grid->RestoreEditableState(state);
  grid->Refresh();
}

void CPropertiesPane::OnChanged(wxPropertyGridEvent& event) {
  wxPGProperty* item = event.GetProperty();
  wxPropertyGridManager* xmp = grids_[static_cast<int>(PropertyTab::kXmp)];
  // The handler hears changes from all the tabs; the event may name the manager or its inner grid
  // as its source.
  if (!item || (event.GetEventObject() != xmp && event.GetEventObject() != xmp->GetGrid())) return;
  const size_t row = reinterpret_cast<size_t>(item->GetClientData());
  if (!model_.EditXmp(row, FromWx(item->GetValueAsString()))) {
    // Refused by the toolkit: show what the object holds.
    item->SetValueFromString(ToWx(model_.Rows(PropertyTab::kXmp)[row].value));
    return;
  }
  // Another row may stand for the same stored property: each shows what the object now holds.
  const PropertyRows& rows = model_.Rows(PropertyTab::kXmp);
  // For example, when the object holds only Photoshop's City, an edit of the IPTC city row also
  // changes the text of the Photoshop city row.
  for (wxPropertyGridIterator it = xmp->GetGrid()->GetIterator(); !it.AtEnd(); ++it) {
    wxPGProperty* other = *it;
    const size_t k = reinterpret_cast<size_t>(other->GetClientData());
    // The edited item is passed over, and the range test keeps an index beyond the present rows
    // from being used.
    if (other == item || other->IsCategory() || k >= rows.size()) continue;
    if (other->GetValueAsString() != ToWx(rows[k].value)) other->SetValueFromString(ToWx(rows[k].value));
  }
}
