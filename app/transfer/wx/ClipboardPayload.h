#pragma once
// Reading what a paste or a drop offers into plain bytes, on the UI thread, so that the worker never touches
// the clipboard or a data object.
#include "app/worker/DropRequest.h"

#include <string>
#include <vector>

class wxDataObjectComposite;
class wxDropTarget;

// The formats a paste of deposits reads, best first: a transfer of this program (blocks and contents in one),
// the desktop's file lists, virtual files.
std::vector<std::string> PasteFormats();

// Reads the clipboard: the program's bundle unpacked, else the file lists, else the virtual-file block and its
// contents. False when the clipboard cannot be opened or offers none of them.
bool ReadClipboardPayload(DropPayload& payload);

// The bytes a drop target received, with the bundle unpacked.
void AppendReceived(const std::string& format, const void* data, size_t size, DropPayload& payload);
