// Pastes and drops of tag and category items: the data is read on the UI thread and the worker pastes it
// (operations 8 and 9); the views refuse before the worker starts when there is no current tag or category.
#pragma once

#include <functional>
#include <string>

#include <wx/defs.h>
#include <vector>

#include "app/shell/UpdateHint.h"
#include "app/worker/DropRequest.h"

class ShellContext;
class wxWindow;

// The formats a tag paste (operation 8) and a category paste (operation 9) take.
const std::vector<const char*>& ItemPasteFormats(int op);
// Whether the clipboard offers one of the operation's formats.
bool ClipboardOffersItems(int op);
// The clipboard's bytes of the operation's formats; empty when it offers none.
DropPayload ReadClipboardItems(int op);
// Starts the worker on `payload` into `target` (a tag or category path). A paste that cannot start says why
// and does nothing else: the worker is busy, the target is empty (107 or 110), or the payload holds nothing
// the operation takes. `after` is broadcast when the paste has ended.
void StartItemPaste(ShellContext& app, int op, std::u16string target, DropPayload payload, UpdateHint after);
// Drops onto `window` paste into the target `targetAt` names for the point ("" for none: the current tag or
// category), as operation `op`.
void AttachItemDropTarget(ShellContext& app, wxWindow& window, int op, std::function<std::u16string(wxCoord, wxCoord)> targetAt,
                          UpdateHint after);
