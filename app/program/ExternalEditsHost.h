// What the program needs to open deposits in other programs: this run's private folder, the launcher, the
// questions and the records of the copies. Tests hand in their own launcher and questions.
#pragma once

#include <memory>
#include <string>

#include "app/external/ExternalEdits.h"

class wxWindow;

class CExternalEditsHost {
public:
    // Folders left by runs that ended (or crashed) are removed first; null tools mean the desktop's own.
    CExternalEditsHost(wxWindow* owner, std::unique_ptr<Launcher> launcher, std::unique_ptr<ExternalPrompts> prompts,
                       std::string tempBase = TempFolderBase());
    CExternalEdits& Edits() { return m_edits; }
    const std::string& TempPath() const { return m_folder.Path(); }

private:
    std::unique_ptr<Launcher> m_launcher;
    std::unique_ptr<ExternalPrompts> m_prompts;
    CPrivateTempFolder m_folder;
    CExternalEdits m_edits;
};
