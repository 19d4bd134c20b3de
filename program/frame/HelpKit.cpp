/*
 * Opens the help book in wxWidgets' viewer and keeps the viewer for later calls, as long as the
 * path stays the same.
 */
#include "program/frame/HelpKit.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>

#include "app/shell/HelpCommand.h"
#include "platform/wx/LanguageStartup.h"

wxString GetHelpFilePath()
{
    return wxString::FromUTF8(GetProgramDataFolder()) + "/cofrix.htb";
}

void EnableHelpBookReading()
{
    // The book is a zip: the viewer reads its pages through the file system's archive handler.
    static const bool added = [] {
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
        return true;
    }();
    (void)added;
}

CHelpKit::CHelpKit() = default;
// Defined here, where wxHtmlHelpController is complete: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
CHelpKit::~CHelpKit() = default;

bool CHelpKit::ShowHelp(wxWindow* parent, const wxString& path, int command, uintptr_t data)
{
    if (!wxFileName::FileExists(path)) return false;
    EnableHelpBookReading();
    if (!m_controller || m_book != path) {
        m_controller = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, parent);
        if (!m_controller->AddBook(wxFileName(path))) {
            // With no controller left, the next call builds a new one whatever m_book holds.
            m_controller.reset();
            return false;
        }
        m_book = path;
    }
    if (command == kHelpShowContext) return m_controller->Display(int(data));
    return m_controller->DisplayContents();
}
