// The archive commands of the program (New, Open, Close, the recent archives, Defragment and its report,
// Archive Space, Properties, the password change) and the worker operations behind the long ones.
#pragma once

class CPelioApp;

// Binds the handlers once per application object; they reach the current start's CArchiveLifecycle through
// the application, so later starts (tests start several) need no new binding.
void BindArchiveCommands(CPelioApp& app);
// Registers the worker operations of this start (defragment, archive space, password change).
void RegisterArchiveOperations(CPelioApp& app);
// Opens the archive named on the command line, once the window is up.
void OpenCommandLineArchive(CPelioApp& app);
