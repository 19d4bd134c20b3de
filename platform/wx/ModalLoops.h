#pragma once
// The program's modal loops (dialogs, message boxes, the desktop's choosers), so that an end that cannot wait
// for the user (a session's SIGTERM) can end every open one unanswered and keep new ones from opening. Each
// caller then sees the answer its box gives to Escape and unwinds to the main loop. UI thread only.

// Watches every modal dialog from now on; called once at start-up, before the first dialog.
void WatchModalLoops();
// Ends each open modal loop with its unanswered result, now and from here on: a dialog asked for later
// returns that result at once without showing.
void EndModalLoops();
// True once EndModalLoops was called.
bool ModalLoopsEnding();
// Tests: dialogs show again after an EndModalLoops.
void ResumeModalLoops();
// True while a modal dialog or a modal window of the toolkit is still up, or a loop other than the main one
// runs (the stack has not unwound yet).
bool InsideModalLoop();
