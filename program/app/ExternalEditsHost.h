// What the program needs to open deposits in other programs: this run's private folder, the launcher, the
// questions and the records of the copies. Tests hand in their own launcher and questions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/external/ExternalEdits.h"
#include "app/external/StaleCopies.h"

class IUserPrompt;
class wxWindow;

class CExternalEditsHost {
public:
    // Folders left by runs that ended (or crashed) are removed first when they hold no copy; the copies they
    // hold wait for OfferStaleCopies. Null tools mean the desktop's own.
    CExternalEditsHost(wxWindow* owner, std::unique_ptr<Launcher> launcher, std::unique_ptr<ExternalPrompts> prompts,
                       std::string tempBase = TempFolderBase());
    CExternalEdits& Edits() { return m_edits; }
    const std::string& TempPath() const { return m_folder.Path(); }

    // Asks what becomes of the copies that ended runs left: kept in a folder the user names (`defaultFolder`
    // offered), deleted, or left for the next start. Nothing is deleted unasked.
    void OfferStaleCopies(IUserPrompt& prompt, const std::string& defaultFolder = DefaultRecoveryFolder());
    const std::vector<StaleCopy>& StaleCopies() const { return m_staleCopies; }

private:
    std::string m_base;
    std::vector<StaleCopy> m_staleCopies;
    std::unique_ptr<Launcher> m_launcher;
    std::unique_ptr<ExternalPrompts> m_prompts;
    CPrivateTempFolder m_folder;
    CExternalEdits m_edits;
};
