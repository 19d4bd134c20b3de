/*
 * Shows a modal property sheet with one page of texts and an icon for a selection. Paths are first
 * gathered into entries, which then go the same way as entries handed in directly: the texts are
 * built and copied to the page, and the page is created inside the sheet. A stage that fails ends
 * the call with nothing shown.
 */
#include "browsers/views/DepositProperties.h"

#include <wx/artprov.h>
#include <wx/bookctrl.h>
#include <wx/propdlg.h>

#include "app/shell/ShellContext.h"
#include "browsers/models/DepositPropertyEntries.h"
#include "browsers/views/DepositPropGenDlg.h"
#include "browsers/views/ListPictureDecoder.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "platform/wx/ResourceText.h"

namespace {

constexpr int kPropertiesIconSize = 32;

// The entry's own stored icon; else the desktop's folder or file icon.
wxBitmap EntryIcon(ArchiveFileSystem& fs, const PropertyTexts& texts)
{
    std::vector<uint8_t> bytes;
    // The root and entries marked 0x1000000 skip the stored picture; one that cannot be read or
    // decoded falls through to the desktop's icon.
    if (texts.iconAttributes != 0x1000000 && texts.iconPath != u"\\" && fs.GetItemPicture(texts.iconPath, true, bytes)) {
        wxBitmap icon = DecodeListPicture(bytes, fs.thumbnailFormat, kPropertiesIconSize, kPropertiesIconSize);
        if (icon.IsOk()) return icon;
    }
    return wxArtProvider::GetBitmap(texts.iconAttributes == 0x10 || texts.iconAttributes == 0x1000000 ? wxART_FOLDER : wxART_NORMAL_FILE, wxART_OTHER,
                                    wxSize(kPropertiesIconSize, kPropertiesIconSize));
}

}  // namespace

void ShowDepositProperties(ShellContext& app, const std::vector<std::u16string>& paths, const std::u16string& location,
                           wxWindow* parent)
{
    ArchiveFileSystem& fs = app.GetArchive();
    if (paths.empty() || !fs.IsOpen()) return;
    std::vector<PropertyEntry> entries;
    if (!GatherDepositPropertyEntries(fs, paths, entries)) return;
    ShowItemProperties(app, PropertySelection::kDeposits, entries, location.empty() ? fs.currentFolder : location,
                       parent);
}

void ShowItemProperties(ShellContext& app, PropertySelection selection, const std::vector<PropertyEntry>& entries,
                        const std::u16string& location, wxWindow* parent)
{
    ArchiveFileSystem& fs = app.GetArchive();
    PropertyTexts texts;
    if (!fs.IsOpen() || !BuildPropertyTexts(selection, entries, location, texts)) return;
    wxPropertySheetDialog sheet(parent, wxID_ANY, ToWx(texts.title));
    sheet.CreateButtons(wxOK | wxCANCEL);
    auto* page = new CDepositPropGenDlg;
    page->m_strName = ToWx(texts.name);
    page->m_strType = ToWx(texts.type);
    page->m_strLocation = ToWx(texts.location);
    page->m_strSize = ToWx(texts.size);
    page->m_strCreated = ToWx(texts.created);
    page->m_strModified = ToWx(texts.modified);
    page->m_strAccessed = ToWx(texts.accessed);
    page->m_strAttributes = ToWx(texts.attributes);
    if (texts.showIcon) page->m_icon = EntryIcon(fs, texts);
    if (!page->Create(sheet.GetBookCtrl())) {
        // The page has not been added to the book yet, so it is still this function's to free.
        delete page;
        return;
    }
    sheet.GetBookCtrl()->AddPage(page, ToWx(page->GetResource().dialogTemplate.title));
    sheet.LayoutDialog();
    // The sheet lives on the stack and the call blocks until it closes; the page, a child window,
    // is destroyed with it.
    sheet.ShowModal();
}
