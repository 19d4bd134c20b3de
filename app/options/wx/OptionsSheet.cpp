/*
 * Runs the options sheet on a private copy of the values. COptionsSheet fills m_pages from the
 * settings, and each page edits its own part of it through a reference. OnOk makes the pages read
 * their controls and validate, and only when all accept does it end the modal loop with wxID_OK.
 * DoModal then copies m_pages into the settings and passes on the tab mode; on any other result
 * the copy is simply not used.
 */
#include "app/options/wx/OptionsSheet.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/radiobut.h>

#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {
// The lowest byte is red: 0x00FF8000 becomes red 0, green 128, blue 255. ToColorRef packs the
// bytes in the same order.
wxColour FromColorRef(uint32_t ref) { return wxColour(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF); }
uint32_t ToColorRef(const wxColour& c) { return uint32_t(c.Red()) | uint32_t(c.Green()) << 8 | uint32_t(c.Blue()) << 16; }

wxString PageTitle(const CResourcePage& page) { return ToWx(page.GetResource().dialogTemplate.title); }
}  // namespace

COptionsGenPage::COptionsGenPage(GeneralPageValues& values) : CResourcePage(IDD_OPTIONS_GENERAL), m_values(values) {}

// Serves both directions: it fills the controls from m_values and, when dx.IsSaving(), reads them
// back.
void COptionsGenPage::DoDataExchange(CDataExchange& dx) {
  DDX_Check(dx, IDC_OPT_HICOLOR_ICONS, m_values.hiColorIcons);
  DDX_Check(dx, IDC_OPT_OPEN_IN_NEW_WINDOW, m_values.openInNewWnd);
  wxString space = ToWx(m_values.newArchiveSpace);
  DDX_CBString(dx, IDC_OPT_NEW_SPACE, space);
  // A stored size that is no item of the list (the German list has none) is kept as it was.
  if (dx.IsSaving() && !space.empty()) m_values.newArchiveSpace = FromWx(space);
  DDX_Radio(dx, IDC_OPT_MDI_TABS_OFF, m_values.mdiTabs);
  DDX_Radio(dx, IDC_OPT_LOST_CLUSTER_OFF, m_values.checkLostCluster);
  wxString language = ToWx(m_values.uiLanguage);
  DDX_CBString(dx, IDC_OPT_UI_LANGUAGE, language);
  // As with the size above, an empty choice leaves the stored language alone.
  if (dx.IsSaving() && !language.empty()) m_values.uiLanguage = FromWx(language);
}

COptionsCxImagePage::COptionsCxImagePage(ImagePageValues& values) : CResourcePage(IDD_OPTIONS_IMAGE), m_values(values) {}

bool COptionsCxImagePage::OnInitDialog() {
  // Taken before any exchange can write to m_values, while the index is still the one derived from
  // the settings.
  m_noTiffButton = m_values.tiffCompression < 0;
  CResourcePage::OnInitDialog();
  // GTK always shows one button of a group checked; a click on any of them makes the choice real.
  for (int id = IDC_OPT_TIFF_AUTO; id <= IDC_OPT_TIFF_LZW; ++id)
    if (wxWindow* button = GetDlgItem(id))
      button->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_noTiffButton = false; });
  return true;
}

void COptionsCxImagePage::DoDataExchange(CDataExchange& dx) {
  ImagePageValues& v = m_values;
  DDX_Check(dx, IDC_OPT_JPEG_OPTIMIZE, v.jpegOptimize);
  DDX_Radio(dx, IDC_OPT_RAW_LIN, v.rawInterpolation);
  DDX_Radio(dx, IDC_OPT_SUBSAMPLING_411, v.jpegSubsampling);
  DDX_Radio(dx, IDC_OPT_JPEG_BASELINE, v.jpegProgressive);
  DDX_Radio(dx, IDC_OPT_PNG_PLAIN, v.pngInterlace);
  DDX_Radio(dx, IDC_OPT_GIF_LZW, v.gifCompression);
  DDX_Radio(dx, IDC_OPT_TIFF_AUTO, v.tiffCompression);
  // The exchange above may have read the button the toolkit shows as checked. Putting -1 back
  // makes TiffRadioToCode keep the stored code, so a code without a button, such as 6, survives
  // OK.
  if (dx.IsSaving() && m_noTiffButton) v.tiffCompression = -1;
  DDX_Text(dx, IDC_OPT_JPEG_QUALITY, v.jpegQuality);
  // Each range check comes straight after the exchange of its field, since it has to test the
  // value just read.
  DDV_MinMaxFloat(dx, IDC_OPT_JPEG_QUALITY, v.jpegQuality, 0, kMaxJpegQuality);
  int resolutionX = v.resolutionX;
  DDX_Text(dx, IDC_OPT_RES_X, resolutionX);
  DDV_MinMaxInt(dx, IDC_OPT_RES_X, resolutionX, 0, kMaxResolution);
  unsigned resolutionY = v.resolutionY;
  DDX_Text(dx, IDC_OPT_RES_Y, resolutionY);
  DDV_MinMaxUInt(dx, IDC_OPT_RES_Y, resolutionY, 0, unsigned(kMaxResolution));
  // The resolutions pass through locals of the types the exchange calls are given, so the fields
  // change only when saving.
  if (dx.IsSaving()) {
    v.resolutionX = resolutionX;
    v.resolutionY = resolutionY;
  }
}

COptionsCxImageBackgroundPage::COptionsCxImageBackgroundPage(BackgroundPageValues& values)
    : CResourcePage(IDD_OPTIONS_BACKGROUND), m_values(values) {}

bool COptionsCxImageBackgroundPage::OnInitDialog() {
  CResourcePage::OnInitDialog();
  if (wxWindow* button = GetDlgItem(IDC_OPT_BACKGROUND_COLOR_BUTTON)) {
    button->SetToolTip(LoadResString(IDS_COLOR_OTHER) + "...");
    // The dialog starts from the current colour, and cancelling it changes nothing. A chosen
    // colour goes straight into m_values, yet reaches the settings only if the whole sheet is
    // closed with OK.
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      wxColourData data;
      data.SetChooseFull(true);
      data.SetColour(FromColorRef(m_values.backgroundColor));
      wxColourDialog dialog(this, &data);
      dialog.SetTitle(LoadResString(IDS_COLOR_OTHER));
      if (dialog.ShowModal() == wxID_OK) {
        m_values.backgroundColor = ToColorRef(dialog.GetColourData().GetColour());
        ShowColour();
      }
    });
  }
  ShowColour();
  return true;
}

// Paints the button in the chosen colour. Its caption turns white below a luminance of 0.5 and
// black otherwise, so that it stays readable on dark and light colours alike.
void COptionsCxImageBackgroundPage::ShowColour() {
  if (wxWindow* button = GetDlgItem(IDC_OPT_BACKGROUND_COLOR_BUTTON)) {
    const wxColour colour = FromColorRef(m_values.backgroundColor);
    button->SetBackgroundColour(colour);
    button->SetForegroundColour(colour.GetLuminance() < 0.5 ? *wxWHITE : *wxBLACK);
    button->Refresh();
  }
}

// The colour is not exchanged here because the button's handler already keeps it in m_values.
void COptionsCxImageBackgroundPage::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, IDC_OPT_BACKGROUND_COLOR, m_values.backgroundType);
  DDX_Radio(dx, IDC_OPT_HATCH_HORIZONTAL, m_values.hatchStyle);
}

COptionsSheet::COptionsSheet(CAppSettings& settings, std::function<void(int)> applyMdiTabs, wxWindow* parent)
    : m_settings(settings), m_applyMdiTabs(std::move(applyMdiTabs)), m_pages(OptionsToPages(settings)) {
  // The style has to be set before Create, which builds the book control according to it.
  SetSheetStyle(wxPROPSHEET_LISTBOOK);
  Create(parent, wxID_ANY, LoadResString(IDS_OPTIONS));
  CreateButtons(wxOK | wxCANCEL);
  // Each page is bound to its own part of m_pages, which the initializer list has already filled.
  m_general = new COptionsGenPage(m_pages.general);
  m_image = new COptionsCxImagePage(m_pages.image);
  m_background = new COptionsCxImageBackgroundPage(m_pages.background);
  wxBookCtrlBase* book = GetBookCtrl();
  for (CResourcePage* page : std::initializer_list<CResourcePage*>{m_general, m_image, m_background}) {
    if (page->Create(book)) book->AddPage(page, PageTitle(*page));
    else delete page;
  }
  book->SetSelection(0);
  // Sizes the dialog to fit its pages, so it comes after they have been added.
  LayoutDialog();
  // OnOk does not skip the event, so the default OK handling does not close the sheet past a
  // refused value.
  Bind(wxEVT_BUTTON, &COptionsSheet::OnOk, this, wxID_OK);
}

void COptionsSheet::OnOk(wxCommandEvent&) {
  // Every page reads back and validates; a refused value keeps the sheet open on its page.
  wxBookCtrlBase* book = GetBookCtrl();
  for (size_t i = 0; i < book->GetPageCount(); ++i) {
    // The cast holds because the constructor adds only CResourcePage objects to the book.
    auto* page = static_cast<CResourcePage*>(book->GetPage(i));
    if (!page->UpdateData(true)) {
      // Pages before this one have already written their values to m_pages. That does no harm to
      // the settings, which are copied only after wxID_OK, and the next OK reads every page again.
      book->SetSelection(i);
      return;
    }
  }
  EndModal(wxID_OK);
}

// Changes the settings object in memory only; writing it to the store is left to the caller. The
// callback may be empty, and it runs after the copy so that it gets the new tab mode.
int COptionsSheet::DoModal() {
  if (ShowModal() != wxID_OK) return IDCANCEL;
  PagesToOptions(m_pages, m_settings);
  if (m_applyMdiTabs) m_applyMdiTabs(m_settings.m_nMdiTabStyle);
  return IDOK;
}
