#pragma once
// The program's import and extract: the worker operations and the Add Files / Add Folder commands. Delete
// (operation 6) is the editing's, on DeleteSelectedDeposits.
class CPelioApp;

// Registers operations 1 and 2 on the app's worker (at every start) and binds the add commands (once).
void BindDepositCommands(CPelioApp& app);
// After an archive was opened and checked, on the UI thread: offers to make the missing item details again.
void RestoreLostThumbnails(CPelioApp& app);
