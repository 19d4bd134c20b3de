// What the panes and the picture windows reach of the running application: the open archive, the worker, the
// questions, the broadcast to the views, the settings and the editing. The application object implements it
// and makes itself the current one at start-up, so nothing below the program includes the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/shell/ViewBroadcast.h"

class ArchiveFileSystem;
class CAppSettings;
class CDepositEditing;
class CPicture;
class IUserPrompt;
class WorkerHost;
class wxDocument;
class wxEvtHandler;
class wxWindow;

class ShellContext {
public:
    virtual bool IsArchiveOpen() const = 0;
    // The one archive file system; valid while the application exists, open or not.
    virtual ArchiveFileSystem& GetArchive() = 0;
    virtual WorkerHost& Worker() = 0;
    virtual IUserPrompt& Prompt() = 0;
    virtual CAppSettings& Settings() = 0;
    virtual CDepositEditing& Editing() = 0;
    virtual CViewBroadcast& Broadcast() = 0;
    // With no archive open, the user makes one as New Archive does, and the title and the views show it; true
    // when one is open afterwards. UI thread, never beside a worker.
    virtual bool CreateNewArchive() = 0;
    virtual void BroadcastUpdate(IArchiveView* sender, UpdateHint hint, bool listsOnly = false) = 0;
    // A picture deposit as a picture document; anything else opens in its external program (null then).
    virtual wxDocument* OpenDeposit(const std::u16string& archivePath) = 0;
    // A single click on a list row: the properties pane shows that deposit (nothing for anything else).
    virtual void ShowInPropertiesPane(const std::u16string& archivePath) = 0;
    // A rename succeeded: the views and the properties pane follow the item to its new path.
    virtual void ItemRenamed(const std::u16string& from, const std::u16string& to) = 0;
    // A move wrote the item at another path (its old one goes next): the properties pane follows it there.
    virtual void ItemMoved(const std::u16string& from, const std::u16string& to) = 0;
    // Before a rename or a move: the properties pane's pending XMP edit goes into its sidecar now, so that the
    // sidecar goes with its deposit. False when it could not be written (the edit stays pending).
    virtual bool WritePropertiesEdit() = 0;
    // A bitmap of the language library as a picture; null when the library lacks it.
    virtual std::unique_ptr<CPicture> LoadBitmapImage(uint16_t bitmapId, bool withAlpha) = 0;
    // Where the application's commands are handled (menu events, CallAfter).
    virtual wxEvtHandler& Commands() = 0;
    // The main window, the owner of the boxes; null before it exists and after it closed.
    virtual wxWindow* MainWindow() const = 0;

protected:
    ~ShellContext() = default;
};

// The running application; only valid between its start-up and its end.
ShellContext& GetShellContext();
// Null once the application is gone.
void SetShellContext(ShellContext* context);
