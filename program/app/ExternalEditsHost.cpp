/*
 * Sets up what opening deposits in other programs needs, and deals with copies that ended runs
 * left behind. Construction sweeps the temp base, records the stale copies still worth asking
 * about, and only then creates this run's private folder and the edit records. OfferStaleCopies
 * later puts that recorded list to the user and acts on the answer.
 */
#include "program/app/ExternalEditsHost.h"

#include <ctime>

#include "app/dialogs/UserPrompt.h"
#include "app/external/wx/GioLauncher.h"
#include "app/external/wx/WxExternalPrompts.h"
#include "app/transfer/DesktopStaging.h"
#include "engine/base/WideString.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {
constexpr size_t kListedCopies = 20;

// Returns its argument so that the sweep can run inside the initializer of m_base, ahead of the
// search for stale copies.
std::string SweptBase(const std::string& base)
{
    // Copies staged for a file manager by runs that ended; copies of external edits wait for the user.
    RemoveStaleTempFolders(base);
    RemoveStaleStagingFolders(base);
    return base;
}

// The copies left behind that may hold changes: those already home go unasked, and so do their folders.
std::vector<StaleCopy> OfferedStaleCopies(const std::string& base)
{
    const std::vector<StaleCopy> found = FindStaleCopies(base);
    std::vector<StaleCopy> offered = DropCopiesAtHome(found);
    // Fewer offered than found means some copies were dropped, so their folders may now be empty
    // and are swept again.
    if (offered.size() != found.size()) RemoveStaleTempFolders(base);
    return offered;
}

wxString ListOf(const std::vector<std::string>& paths)
{
    wxString text;
    for (const std::string& path : paths) text += wxString::FromUTF8(path) + "\n";
    return text;
}

wxString CopyLine(const StaleCopy& copy)
{
    char when[32] = "";
    const std::time_t t = std::time_t(copy.modified);
    struct tm local {};
    // If the time cannot be converted, the text stays empty and the line shows just path and size.
    if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    return wxString::FromUTF8(copy.path) + "  (" + ToWx(FormatByteSize(copy.size, 0)) + ", " + when + ")\n";
}

// The folder as typed: "~" and relative paths are under the home folder.
std::string AbsoluteFolder(const wxString& typed)
{
    // With HOME at /home/u, "~/Saved" and "Saved" both become /home/u/Saved; an absolute path or
    // an empty entry is returned as it is.
    std::string folder = typed.Strip(wxString::both).utf8_string();
    const char* home = getenv("HOME");
    const std::string homeFolder = home && *home == '/' ? home : "";
    if (folder == "~") return homeFolder;
    if (folder.rfind("~/", 0) == 0) return homeFolder + folder.substr(1);
    if (!folder.empty() && folder[0] != '/') return homeFolder + "/" + folder;
    return folder;
}
}  // namespace

// The initializers run in the order the class declares its members, and that order matters: stale
// copies are searched before m_folder exists, so this run's folder is not among them, and m_edits
// comes last because it is built from the launcher, the prompts and the folder. tempBase is moved
// from only at its last use.
CExternalEditsHost::CExternalEditsHost(wxWindow* owner, std::unique_ptr<Launcher> launcher,
                                       std::unique_ptr<ExternalPrompts> prompts, std::string tempBase)
    : m_base(SweptBase(tempBase)),
      m_staleCopies(OfferedStaleCopies(m_base)),
      m_launcher(launcher ? std::move(launcher) : std::make_unique<CGioLauncher>(owner)),
      m_prompts(prompts ? std::move(prompts) : std::make_unique<CWxExternalPrompts>(owner)),
      m_folder(std::move(tempBase)),
      m_edits(*m_launcher, *m_prompts, m_folder)
{
}

void CExternalEditsHost::OfferStaleCopies(IUserPrompt& prompt, const std::string& defaultFolder)
{
    if (m_staleCopies.empty()) return;
    wxString list;
    // The message stays bounded: of 25 copies, 20 are listed and the closing line gives the
    // remaining 5.
    for (size_t i = 0; i < m_staleCopies.size() && i < kListedCopies; ++i) list += CopyLine(m_staleCopies[i]);
    if (m_staleCopies.size() > kListedCopies)
        list += FormatResString(IDS_STALE_COPIES_MORE, {WxArg(wxString::Format("%zu", m_staleCopies.size() - kListedCopies))}) + "\n";
    const int answer = prompt.ResMessage(IDS_STALE_COPIES_FOUND, mb::kYesNoCancel | mb::kIconExclamation, {WxArg(list)});
    std::vector<std::string> failed;
    if (answer == IDYES) {
        wxString typed = wxString::FromUTF8(defaultFolder);
        if (prompt.AskText(LoadResString(IDS_STALE_COPIES_FOLDER_TITLE), LoadResString(IDS_STALE_COPIES_FOLDER_PROMPT),
                           0, typed) != IDOK)
            return;  // undecided: asked again at the next start
        const std::string folder = AbsoluteFolder(typed);
        // What comes back are the paths that could not be moved; an empty list means every copy
        // reached the folder.
        failed = MoveStaleCopies(m_staleCopies, folder);
        if (failed.empty())
            prompt.ResMessage(IDS_STALE_COPIES_MOVED, mb::kIconInformation, {WxArg(wxString::FromUTF8(folder))});
        else
            prompt.ResMessage(IDS_STALE_COPIES_NOT_MOVED, mb::kIconExclamation,
                              {WxArg(ListOf(failed)), WxArg(wxString::FromUTF8(folder))});
    } else if (answer == IDNO) {
        failed = DeleteStaleCopies(m_staleCopies);
        if (!failed.empty()) prompt.ResMessage(IDS_STALE_COPIES_NOT_DELETED, mb::kIconExclamation, {WxArg(ListOf(failed))});
    } else {
        // Neither yes nor no: the list and the files stay, so the question can come again.
        return;
    }
    // Reached after a move or a deletion, even a partly failed one: failures have been reported,
    // and a further call in this run asks nothing.
    m_staleCopies.clear();
    RemoveStaleTempFolders(m_base);
}
