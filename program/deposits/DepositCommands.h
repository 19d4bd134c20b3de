#pragma once
// The program's import and extract: the worker operations and the Add Files / Add Folder commands. Delete
// (operation 6) is the editing's, on DeleteSelectedDeposits.
class CPelioApp;
struct WorkerContext;

// Registers operations 1 and 2 on the app's worker (at every start) and binds the add commands (once).
void BindDepositCommands(CPelioApp& app);
// After an archive was opened and checked, on the checks' worker: offers to make the missing item details
// again, written as it goes and stopped by a close between two items. False, with the failure's string id in
// ctx, when its writes did not reach the disk.
bool RestoreLostThumbnails(CPelioApp& app, WorkerContext& ctx);
