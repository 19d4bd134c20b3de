// The archive's own open and save dialog as the program asks with it (File Open, Save As).
#pragma once

#include <cstdint>
#include <string>

class CPelioApp;
class wxDocTemplate;

// Shows the dialog for opening (`openDialog`) or saving with the title string `titleId`, the dialog's own option
// bits and `flags`, the type filter of `docTemplate` (or of every template of the program) with the all-files
// entry selected, and `fileName` as the name to start with. True when it ended with OK; `fileName` is then the
// chosen absolute archive path and the path leads the dialog's recent list. False, with `fileName` untouched, on
// Cancel, when no archive is open and while the archive worker runs. A title string the library lacks throws
// std::invalid_argument.
bool PromptDepositFileName(CPelioApp& app, std::u16string& fileName, uint32_t titleId, uint32_t flags,
                           bool openDialog, wxDocTemplate* docTemplate);
