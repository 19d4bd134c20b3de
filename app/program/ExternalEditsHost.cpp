/*
 * Puts together the tools for external edits, all in the initializer list. The order of the
 * members matters: m_edits comes last because it is given the launcher, the prompts and the
 * folder.
 */
#include "app/program/ExternalEditsHost.h"

#include "app/external/wx/GioLauncher.h"
#include "app/external/wx/WxExternalPrompts.h"
#include "app/transfer/DesktopStaging.h"

namespace {
// Hands the base back so that the sweep can run inside m_folder's initializer, before this run's
// folder is set up there.
std::string SweptBase(std::string base)
{
    // Copies of runs that ended: external edits and files staged for a file manager.
    RemoveStaleTempFolders(base);
    RemoveStaleStagingFolders(base);
    return base;
}
}  // namespace

CExternalEditsHost::CExternalEditsHost(wxWindow* owner, std::unique_ptr<Launcher> launcher,
                                       std::unique_ptr<ExternalPrompts> prompts, std::string tempBase)
    : m_launcher(launcher ? std::move(launcher) : std::make_unique<CGioLauncher>(owner)),
      m_prompts(prompts ? std::move(prompts) : std::make_unique<CWxExternalPrompts>(owner)),
      m_folder(SweptBase(std::move(tempBase))),
      m_edits(*m_launcher, *m_prompts, m_folder)
{
}
